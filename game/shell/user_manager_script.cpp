// The user manager's script functions, bound to the manager while it lives.
#include "game/shell/user_manager.h"

// Each script name is bound to the member of the same name on this manager, so a script call runs
// on this instance. The bindings are kept in mGlobals, which the manager owns, so they last
// exactly as long as the manager does. Creating a second manager rebinds every name to the new
// one.
void UserManager::RegisterScriptFunctions() {
  mGlobals.Bind("ToggleFullScreen", this, &UserManager::ToggleFullScreen);
  mGlobals.Bind("ToggleSoundMute", this, &UserManager::ToggleSoundMute);
  mGlobals.Bind("SetCurrentGameMode", this, &UserManager::SetCurrentGameMode);
  mGlobals.Bind("GetNumUsers", this, &UserManager::GetNumUsers);
  mGlobals.Bind("CreateNewUser", this, &UserManager::CreateNewUser);
  mGlobals.Bind("SetCurrentUser", this, &UserManager::SetCurrentUser);
  mGlobals.Bind("ChangeCurrentUserName", this, &UserManager::ChangeCurrentUserName);
  mGlobals.Bind("DeleteUser", this, &UserManager::DeleteUser);
  mGlobals.Bind("TakeDeletedSave", this, &UserManager::TakeDeletedSave);
  mGlobals.Bind("IsNameInUse", this, &UserManager::IsNameInUse);
  mGlobals.Bind("QuitToMainMenu", this, &UserManager::QuitToMainMenu);
  mGlobals.Bind("GetCurrentUser", this, &UserManager::GetCurrentUser);
  mGlobals.Bind("GetCurrentUserName", this, &UserManager::GetCurrentUserName);
  mGlobals.Bind("GetUserName", this, &UserManager::GetUserName);
  mGlobals.Bind("GetUnreadablePrefs", this, &UserManager::GetUnreadablePrefs);
  mGlobals.Bind("GetPrefsTrouble", this, &UserManager::GetPrefsTrouble);
  mGlobals.Bind("GetPrefsCopy", this, &UserManager::GetPrefsCopy);
}
