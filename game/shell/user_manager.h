// UserManager: the player profiles. It owns the enciphered preferences store, in which the
// profiles (name and sound settings each), the current user and the machine-wide full-screen
// choice live, and the high-score client, which it keeps told of the player's name and the game
// mode. Scripts manage profiles through its script functions (user_manager_script.cpp).
// Every write saves the preferences at once.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/str.h"
#include "game/shell/script_globals.h"

class TKsHiscores;
class TPrefs;

class UserManager {
 public:
  // Replaces any manager: registers the script functions, opens the preferences and the
  // high-score client, tells the client the game mode and makes the stored user current.
  static void Create();
  // Null before Create and after Destroy.
  static UserManager* Get() { return sInstance; }
  // Saves the preferences (the store saves itself as it goes) and drops everything.
  static void Destroy();

  // The display mode of the stored choice ("fullscreen", 1 when never stored), then the volumes.
  static void ApplyDisplayMode();
  // The current user's levels and sound-off switch reach the sound bridge.
  static void ApplyVolumes();
  // The platform's full-screen state becomes the stored choice (after the platform's own switch).
  static void RecordFullScreen();

  TPrefs* GetPrefs() const { return mPrefs.get(); }
  TKsHiscores* GetHiscores() const { return mHiscores.get(); }
  // "curuser": -1 for none.
  int GetCurrentUserIndex();
  // One of the user's integer settings ("soundlevel", ...), the default when unset; the global
  // section's for user -1.
  int GetUserInt(const char* key, int def, int user);
  // Stores and saves at once; a failed write is noted for the player (NoteSaveWrite).
  void SetUserInt(const char* key, int value, int user);

  // Script functions.
  bool ToggleFullScreen();
  void ToggleSoundMute();
  void SetCurrentGameMode(int mode);
  int GetNumUsers();
  void CreateNewUser(TStr name);
  // Accepts -1 (no user) and the index of an existing user; anything else changes nothing.
  void SetCurrentUser(int user);
  // The high-score client is told the new name too, so the player's scores go under it.
  void ChangeCurrentUserName(TStr name);
  // Removes an existing user; the one before it (or the last left) becomes current. Whole or
  // not at all: false, and nothing changed, when there is no such user or the preferences could
  // not be written. The same write names the user's save for TakeDeletedSave.
  bool DeleteUser(int user);
  // The save name of the player deleted last whose save was not yet kept aside (empty when none),
  // forgotten from then on: the preferences are written without it.
  TStr TakeDeletedSave();
  bool IsNameInUse(TStr name);
  void QuitToMainMenu();
  int GetCurrentUser();
  // Names in UTF-8: one that is not (stored by a byte-mode version) is read as Latin-1.
  TStr GetCurrentUserName();
  TStr GetUserName(int user);
  // Where the preferences file is when it is there but could not be read (the players could not be
  // loaded, and nothing is written over it during this run); empty otherwise.
  TStr GetUnreadablePrefs();
  // What was wrong with the preferences file at start: "" when nothing; the file could not be
  // read ("denied", "folder", "notfile", "toomany", "error"); it was damaged and a copy kept
  // ("damaged"), empty ("empty") or damaged and no copy could be kept ("notkept": nothing is
  // written over it); larger than its bound, read up to it, and moved aside whole ("large") or
  // left where it is ("large_notkept": nothing is written over it); a link to a file that is not
  // there ("link") or one that loops ("loop"): the link kept aside, or, when GetPrefsCopy is
  // empty, left where it is and not written over.
  TStr GetPrefsTrouble();
  // Where the copy of damaged preferences (or the link) was kept on the disk; empty when none was.
  TStr GetPrefsCopy();

 private:
  UserManager();
  ~UserManager();
  void RegisterScriptFunctions();
  // Writes the preferences, noting a failure for the player; false when the file was not written.
  bool SavePrefs();
  // The high-score client and the volumes follow the user made current (none for -1).
  void ApplyCurrentUser(int user);

  static UserManager* sInstance;
  TScriptGlobals mGlobals;
  std::unique_ptr<TPrefs> mPrefs;
  std::unique_ptr<TKsHiscores> mHiscores;
  uint32_t mGameMode = 0;
};

// The display is in full screen now.
bool IsDisplayFullScreen();
