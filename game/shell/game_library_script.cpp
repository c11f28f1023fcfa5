// The game library's script functions, in the order the scripts have always met them.
#include "core/script/lua_bindings.h"
#include "core/windows/window_manager.h"
#include "game/shell/game_library.h"
#include "game/shell/qrn_string_file.h"
#include "game/shell/save_failures.h"
#include "game/shell/save_files.h"

void RegisterGameLibrary() {
  TWindowManager* manager = TWindowManager::Get();
  lua_State* L = manager ? manager->GetScriptState() : nullptr;
  // Without a window manager or its script state, nothing is bound.
  if (!L) return;
  // Each call makes the native function a global of that name in the manager's script state. The
  // bindings convert the script's arguments and results as declared in game_library.h.
  RegisterLuaFunction(L, "Date", &Date);
  RegisterLuaFunction(L, "DayOfYear", &DayOfYear);
  RegisterLuaFunction(L, "Dollars", &Dollars);
  RegisterLuaFunction(L, "Mod", &Mod);
  RegisterLuaFunction(L, "SetLayeredLabel", &SetLayeredLabel);
  RegisterLuaFunction(L, "SetAlpha", &SetAlpha);
  RegisterLuaFunction(L, "RandRange", &RandRange);
  RegisterLuaFunction(L, "Floor", &Floor);
  RegisterLuaFunction(L, "Pow", &Pow);
  RegisterLuaFunction(L, "FillWindow", &FillWindow);
  RegisterLuaFunction(L, "IsTextFieldFull", &IsTextFieldFull);
  // This is the only script name that differs from its native name: scripts call SetWindowPos.
  RegisterLuaFunction(L, "SetWindowPos", &SetWindowPosition);
  // From here on, save-file, configuration, logging and save-failure functions come from
  // save_files.h and save_failures.h. They share this registration, so they exist exactly when the
  // library does.
  RegisterLuaFunction(L, "LoadGameString", &LoadGameString);
  RegisterLuaFunction(L, "SaveGameString", &SaveGameString);
  RegisterLuaFunction(L, "PlayersFileMissing", &PlayersFileMissing);
  RegisterLuaFunction(L, "CheckConfig", &CheckConfig);
  RegisterLuaFunction(L, "LogScore", &LogScore);
  RegisterLuaFunction(L, "WriteToFile", &WriteToFile);
  RegisterLuaFunction(L, "ReadFromFile", &ReadFromFile);
  RegisterLuaFunction(L, "NextSaveFileName", &NextSaveFileName);
  RegisterLuaFunction(L, "CurrentTime", &CurrentTime);
  RegisterLuaFunction(L, "LoadUserGameString", &LoadUserGameString);
  // CountedLabel comes from qrn_string_file.h.
  RegisterLuaFunction(L, "CountedLabel", &CountedLabel);
  RegisterLuaFunction(L, "FileTrouble", &FileTrouble);
  RegisterLuaFunction(L, "KeepAside", &KeepAside);
  RegisterLuaFunction(L, "KeepCopy", &KeepCopy);
  RegisterLuaFunction(L, "LogNote", &LogNote);
  RegisterLuaFunction(L, "TrimBlanks", &TrimBlanks);
  RegisterLuaFunction(L, "TakeSaveFailure", &TakeSaveFailure);
  RegisterLuaFunction(L, "FailedSaveFiles", &FailedSaveFiles);
  RegisterLuaFunction(L, "ForgetGameSaveFailure", &ForgetGameSaveFailure);
  RegisterLuaFunction(L, "NewGameKey", &NewGameKey);
  RegisterLuaFunction(L, "LineBeforeKeys", &LineBeforeKeys);
  RegisterLuaFunction(L, "SaveFailurePlace", &SaveFailurePlace);
  RegisterLuaFunction(L, "HasScoreLine", &HasScoreLine);
  // TextHeight lets a script measure a label before it builds the dialog that shows it.
  RegisterLuaFunction(L, "TextHeight", &TextHeight);
  RegisterLuaFunction(L, "SaveFilePath", &SaveFilePath);
}
