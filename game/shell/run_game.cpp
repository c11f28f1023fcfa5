// The game's set-up, its event loop and its end. The set-up asks every area for its part
// (TGameSetup), then registers in a fixed order: the areas' own start (string tables, data,
// library), the constants, the four set-up functions, the window classes, the cursor, sound.
// The loop reacts to the close button, activation changes and the full-screen switch before the
// window manager sees each event. When the main script cannot run, or its coroutine dies of an
// error, the game shows the error (through the script's LuaErrorMessage when it has one) and
// ends at the next key, click or close with a non-zero status: the flow that answered the
// player is gone. Short of memory (an allocation that failed in the loop, a script's memory
// error, one a script caught too, a note from a callback), the game ends at once, in order: the
// reserve let go, the log told, sound stopped, the scripts' garbage collected, the closing save
// and the preferences written where that can still be done, the player told in a message box
// whether the game was saved (or, with no game under way, that nothing was lost), exit status
// 1. Every step of that end is itself guarded: a step that runs out again is logged and the end
// goes on.
#include "game/shell/run_game.h"

#include <new>

#include "core/base/file.h"
#include "core/base/log.h"
#include "core/base/out_of_memory.h"
#include "core/base/string_table.h"
#include "core/base/platform_services.h"
#include "core/base/prefs.h"
#include "core/base/settings.h"
#include "core/base/whole_file.h"
#include "core/graphics/texture.h"
#include "core/script/lua_bindings.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "game/shell/game_setup.h"
#include "game/shell/sound_bridge.h"
#include "game/shell/user_manager.h"
#include "platform/test_control.h"

// The game's areas, in the order they fill in the set-up.
static void (*const kAreas[])(TGameSetup&) = {
    &ProvideShell,
    &ProvideGameLibrary,
    &ProvideWorldWindows,
    &ProvideScoreWindows,
    &ProvideEditors,
    &ProvideChocolate,
    &ProvideCoffee,
    &ProvideRewards,
};

const char* const kGameWindowClassKeys[] = {
    "BitmapTint",      "QRNWindow",   "CharWindow",     "ChocolateFactory", "CoffeeFactory", "CratesGame",
    "CreditsWindow",   "CurveEditor", "DookieDropper",  "FireworksWindow",  "MapWindow",     "PortWindow",
    "RecipeCreator",   "RecipeDesigner", "Rectangle",   "Rollover",         "SignEditor",    "SlotMachine",
    "TightText",       "OptionsWindow", "HiscoreWindow", "SubmitWindow",    nullptr};

TWindowFactory TGameSetup::GetWindowClass(const char* key) const {
  auto it = mClasses.find(TStr(key));
  return it == mClasses.end() ? nullptr : it->second;
}

namespace {

const char* const kMainScript = "ui/mainloop.lua";

TGameSetup gSetup;      // the running game's hooks; main thread only
int gExitStatus = 0;    // main thread only
bool gFailed = false;   // the main script failed: the next key, click or close ends the game
bool gShortOfMemoryTold = false;  // the log has said the game ends short of memory; main thread only

void Nothing() {}
void NoMood(TStr, float) {}
void NoTransition(TLuaTable*) {}

void Call(void (*hook)()) {
  if (hook) hook();
}

// The error screen for a script that has no LuaErrorMessage (or whose own one failed).
const char kErrorScreen[] = R"lua(
local text = string.gsub(gMainScriptError or "", "([<\\])", "\\%1")
PushModal("mainscripterror")
MakeDialog {
  QRNWindow { name = "errorscreen", x = 0, y = 0, w = kMax, h = kMax, color = Color(59, 35, 20),
    Text { name = "errortitle", x = 40, y = 160, w = 720, h = 40, padding = kHAlignCenter,
      font = { "__DEFAULT", 28, Color(245, 230, 200) } },
    Text { name = "errortext", x = 60, y = 230, w = 680, h = 200, font = { "__DEFAULT", 16, Color(245, 230, 200) } },
    Text { name = "errorhint", x = 40, y = 480, w = 720, h = 24, padding = kHAlignCenter,
      font = { "__DEFAULT", 16, Color(224, 180, 58) } },
  },
}
SetLabel("errortitle", "The game has stopped")
SetLabel("errortext", text)
SetLabel("errorhint", "Press a key or click to close it.")
)lua";

bool IsGlobalFunction(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_gettable(L, LUA_GLOBALSINDEX);
  bool function = lua_isfunction(L, -1);
  lua_pop(L, 1);
  return function;
}

void ShowFailure(TWindowScript* script, TStr message) {
  gFailed = true;
  gExitStatus = 1;
  LogError("The main script %s failed: %s", kMainScript, message.c_str());
  TStr text = TStr(kMainScript) + ": " + message;
  lua_State* L = script->GetState();
  if (IsGlobalFunction(L, "LuaErrorMessage")) {
    lua_pushstring(L, "LuaErrorMessage");
    lua_gettable(L, LUA_GLOBALSINDEX);
    PushLuaString(L, text);
    if (script->RunFunction(1, 0) == 0) return;
    lua_pop(L, 1);  // its own error: the plain screen instead
  }
  script->SetGlobalString("gMainScriptError", text);
  script->DoLuaString(kErrorScreen);
}

// The main script's coroutine died since the last look.
// Short of memory, the end says so instead (and the error screen would need memory of its own).
void CheckMainFlow(TWindowScript* script) {
  if (!gFailed && !IsOutOfMemory() && script->HasCoroutineFailed()) ShowFailure(script, script->GetLastError());
}

void RegisterSetupFunctions(lua_State* L) {
  RegisterLuaFunction(L, "SetMood", gSetup.setMood ? gSetup.setMood : &NoMood);
  RegisterLuaFunction(L, "GrabLedger", gSetup.grabLedger ? gSetup.grabLedger : &Nothing);
  RegisterLuaFunction(L, "ReleaseLedger", gSetup.releaseLedger ? gSetup.releaseLedger : &Nothing);
  RegisterLuaFunction(L, "Transition", gSetup.transition ? gSetup.transition : &NoTransition);
}

void RegisterWindowClasses(TWindowManager* manager) {
  for (const char* const* key = kGameWindowClassKeys; *key; key++) {
    TWindowFactory factory = gSetup.GetWindowClass(*key);
    // Until its own class exists, a key makes a plain window that does nothing.
    manager->RegisterWindowClass(*key, factory ? factory : &TWindow::GetFactory);
  }
}

// A close request when the scripts cannot answer it ends the game.
bool CanAskQuit(TWindowScript* script) {
  if (IsGlobalFunction(script->GetState(), "AskQuit")) return true;
  LogError("The scripts define no AskQuit; closing the window ends the game");
  return false;
}

void HandleGameEvent(TPlatform* platform, TWindowScript* script, const TPlatformEvent& event) {
  switch (event.type) {
    case kEventCloseRequest:
      if (script && CanAskQuit(script))
        script->DoLuaString("AskQuit()");
      else
        platform->PostQuit(0);
      break;
    case kEventActivation:
      Call(gSetup.notifyMapActivation);
      Call(gSetup.notifyPortActivation);
      Call(gSetup.setLedgerActive);
      Call(gSetup.pauseChocolateFactory);
      Call(gSetup.pauseCoffeeFactory);
      if (event.param)
        ResumeSoundsActive();
      else
        PauseSoundsInactive();
      break;
    case kEventFullScreenToggle:
      UserManager::RecordFullScreen();
      break;
    default:
      break;
  }
}

// After a failure only the error screen answers: any key, click or close ends the game.
bool EndsFailedGame(const TPlatformEvent& event) {
  return event.type == kEventCloseRequest || event.type == kEventKeyDown || event.type == kEventLeftUp;
}

void EventLoop(TPlatform* platform, TWindowScript* script) {
  TPlatformWindowManager* windows = platform->GetWindowManager();
  for (;;) {
    if (IsOutOfMemory()) break;
    TPlatformEvent event;
    platform->GetEvent(&event);
    if (event.type == kEventQuit) break;
    if (gFailed) {
      if (EndsFailedGame(event)) {
        platform->PostQuit(gExitStatus);
        continue;
      }
    } else {
      HandleGameEvent(platform, script, event);
    }
    if (windows) windows->HandleEvent(event);
    if (script) CheckMainFlow(script);
  }
}

// Runs one step of the game's end; a step that runs out of memory is noted and the end goes on.
template <class Step>
void Guarded(Step step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory("the game's end");
  }
}

// The first time the shortage is seen: room made for the end, and the log told (once).
void BeginShortOfMemoryEnd() {
  if (!IsOutOfMemory() || gShortOfMemoryTold) return;
  gShortOfMemoryTold = true;
  ReleaseMemoryReserve();
  gExitStatus = 1;
  LogError("Out of memory (in %s): the game ends", OutOfMemoryPlace());
}

// The closing save of the player's game, as at every end.
enum class ClosingSave { kNoGame, kSaved, kNotSaved };
ClosingSave SaveOnTheWayOut(TWindowScript* script) {
  if (!script) return ClosingSave::kNoGame;
  ClosingSave result = ClosingSave::kNotSaved;
  Guarded([&] {
    script->DoLuaString(
        "gClosingSave = 0 if Player and Player.saveName then gClosingSave = Player:SaveGame() and 1 or 2 end");
    double saved = script->GetGlobalNumber("gClosingSave");
    result = saved == 0 ? ClosingSave::kNoGame : saved == 1 ? ClosingSave::kSaved : ClosingSave::kNotSaved;
  });
  return result;
}

// The player told why the game ends, in the game's own message box; the texts are the string
// table's, with these where it cannot give them.
void TellShortOfMemory(ClosingSave saved) {
  const char* label = saved == ClosingSave::kSaved      ? "outofmemory_saved"
                      : saved == ClosingSave::kNotSaved ? "outofmemory_notsaved"
                                                        : "outofmemory";
  const char* text = saved == ClosingSave::kSaved
                         ? "The game ran out of memory and has to close. Your game has been saved."
                     : saved == ClosingSave::kNotSaved
                         ? "The game ran out of memory and has to close. Your game could not be saved: it is as it was last saved."
                         : "The game ran out of memory and has to close. Nothing was lost: your saved games are as they were.";
  TPlatform* platform = TPlatform::GetInstance();
  TStr title, words;
  Guarded([&] {
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    if (strings && strings->HasLabel("windowtitle")) title = strings->GetString("windowtitle");
    if (strings && strings->HasLabel(label)) words = strings->GetString(label);
  });
  Guarded([&] {
    MessageBoxA(platform ? platform->GetMainWindow() : nullptr, words.IsEmpty() ? text : words.c_str(),
                title.IsEmpty() ? "Quillomer Lorvane" : title.c_str(), MB_OK | MB_ICONERROR);
  });
}

void EndGame(TWindowScript* script) {
  BeginShortOfMemoryEnd();
  Guarded(&SoundShutdown);
  BeginShortOfMemoryEnd();
  if (IsOutOfMemory() && script) {
    // A script that caught its memory error left what filled its memory for a collection that
    // has not come: the closing save needs that room.
    Guarded([&] { lua_setgcthreshold(script->GetState(), 0); });
  }
  ClosingSave saved = SaveOnTheWayOut(script);
  BeginShortOfMemoryEnd();
  if (IsOutOfMemory()) {
    // At a plain end the preferences are written as the profiles go; here nothing is left to
    // chance.
    Guarded([] {
      if (TPrefs* prefs = UserManager::Get() ? UserManager::Get()->GetPrefs() : nullptr) prefs->Save();
    });
  }
  for (auto it = gSetup.finish.rbegin(); it != gSetup.finish.rend(); ++it) Guarded(*it);
  BeginShortOfMemoryEnd();
  if (IsOutOfMemory()) {
    if (saved == ClosingSave::kSaved) LogPrintf("The game was saved before the end");
    TellShortOfMemory(saved);
  }
}

}  // namespace

int GetGameExitStatus() { return gExitStatus; }

void SetGameCursor(const char* name, int hotX, int hotY) {
  TPlatform* platform = TPlatform::GetInstance();
  if (!platform) return;
  TStr key(name);
  std::shared_ptr<TTexture> cursor = gSetup.getCursorTexture ? gSetup.getCursorTexture(key) : TTexture::GetSimple(key);
  platform->SetMouseCursor(cursor, hotX, hotY, false);
}

namespace {

// Why the main script cannot be read, if it cannot. The file map lacks whatever lay in a folder
// that could not be listed (too many files open as the game started): the disk tells whether the
// file is missing.
TFileTrouble MainScriptTrouble() {
  if (FileExists(kMainScript)) return FindFileTrouble(kMainScript);
  return FindDiskFileTrouble(FindRealPath(TStr(""), TStr("assets/") + kMainScript));
}

// The game's set-up, its main script and its loop, up to the quit event (or memory's end).
void SetUpAndPlay(TWindowScript*& script) {
  for (auto provide : kAreas) provide(gSetup);
  for (auto start : gSetup.start) start();

  TPlatform* platform = TPlatform::GetInstance();
  TWindowManager* manager = TWindowManager::Get();
  script = manager ? manager->GetScript() : nullptr;
  if (script) {
    script->SetGlobalNumber("kScreenWidth", 800);
    script->SetGlobalNumber("kScreenHeight", 600);
    script->SetGlobalNumber("kGameWidth", 800);
    script->SetGlobalNumber("kGameHeight", 600);
    script->SetGlobalNumber("kGameScale", 1);
    script->SetGlobalString("gVersionString", TStr("ver ") + GetSetting("version", TStr()));
    RegisterSetupFunctions(script->GetState());
    RegisterWindowClasses(manager);
  }
  for (auto after : gSetup.afterClasses) after();
  SetGameCursor("cursor/cursor", 1, 1);
  SoundInit();
  UserManager::ApplyVolumes();

  if (script) {
    TestControl::PassStartPoint("script");
    TFileTrouble trouble = MainScriptTrouble();
    if (trouble == TFileTrouble::kMissing) {
      LogError("The main script %s is missing", kMainScript);
      ShowFailure(script, "the file is missing.");
    } else if (trouble != TFileTrouble::kNone) {
      ShowFailure(script, TStr("the file cannot be read (") + FileTroubleWords(trouble) + ").");
    } else if (!script->RunScript(kMainScript)) {
      if (!IsOutOfMemory()) ShowFailure(script, script->GetLastError());
    } else {
      CheckMainFlow(script);
    }
  }
  EventLoop(platform, script);
}

}  // namespace

void RunGame() {
  gSetup = TGameSetup();
  gFailed = false;
  gShortOfMemoryTold = false;
  gExitStatus = 0;
  TWindowScript* script = nullptr;
  // Short of memory already (the game's start): straight to the end.
  if (!IsOutOfMemory()) {
    try {
      SetUpAndPlay(script);
    } catch (const std::bad_alloc&) {
      NoteOutOfMemory("the game's loop");
    }
  }
  EndGame(script);
}
