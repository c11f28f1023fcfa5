// The user manager: profiles, the current user, volumes and the full-screen choice in the
// preferences.
#include "game/shell/user_manager.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/base/game_state.h"
#include "core/base/hiscore.h"
#include "core/base/log.h"
#include "core/base/platform.h"
#include "core/base/prefs.h"
#include "core/windows/window_manager.h"
#include "game/shell/save_failures.h"
#include "game/shell/save_files.h"
#include "game/shell/sound_bridge.h"

namespace {

const char* const kGameModes[] = {"quillomer-lorvane-design_storymode"};

// Preference keys and their defaults.
const char* const kCurrentUser = "curuser";
const char* const kFullScreen = "fullscreen";
const char* const kName = "name";
const char* const kSoundOff = "soundoff";
const char* const kSaveGame = "savegame";
// The number of players, kept so that a file that lost its last players at a cut is told from a
// whole one: the global section comes first in the file.
const char* const kUserCount = "usercount";
// The save of the player deleted last, written with the deletion and dropped once that save is
// kept aside: a game ended between the two finds it at its next start, and sets the save aside then.
const char* const kDeletedSave = "deletedsave";
struct Level {
  const char* key;
  int def;
};
const Level kSfxLevel = {"soundlevel", 750};
const Level kMusicLevel = {"musiclevel", 650};
const Level kAmbientLevel = {"ambientlevel", 500};

TPlatform* Platform() { return TPlatform::GetInstance(); }

// What a file the game saved always holds, so that one cut at a chunk boundary, which reads as
// whole, is kept aside before it is saved over: the current user (every save stores it) and the
// players it counts, each with a name; and, in a file that counts its players (the keys of a user
// are stored the save's name and the name first, then in key order, "soundoff" last), every level
// of each player.
TStr MissingFromPrefs(TPrefs& prefs) {
  // A file that another install of the game (another folder) wrote last holds nothing of this
  // one when this one never played: whole, it is a first start here.
  if (prefs.GetSectionCount(prefs.GetInstallKey()) == 0 && prefs.GetWriterInstallKey() != prefs.GetInstallKey())
    return TStr();
  int users = prefs.GetUserCount();
  if (!prefs.HasValue(kCurrentUser, -1)) return "no current user is stored";
  int current = prefs.GetInt(kCurrentUser, -1, -1);
  if (current < -1 || current >= users)
    return TStr::Format("the current user %d is not among its %d players", current, users);
  int counted = prefs.GetInt(kUserCount, -1, -1);
  if (counted > users) return TStr::Format("%d of its %d players are missing", counted - users, counted);
  for (int u = 0; u < users; u++) {
    if (!prefs.HasValue(kName, u)) return TStr::Format("player %d has no name", u);
    if (counted < 0) continue;
    for (const char* key : {kSfxLevel.key, kMusicLevel.key, kAmbientLevel.key, kSoundOff})
      if (!prefs.HasValue(key, u)) return TStr::Format("player %d has no \"%s\"", u, key);
  }
  return TStr();
}

// A player is a name: a section without one is what a cut left of a player (or, without a save
// either, an empty name a damaged file once left behind), never made a player of its own. Dropped
// before anything is saved, the current user following its own (none when it was one of them).
// The number dropped.
int DropNameless(TPrefs& prefs) {
  int current = prefs.GetInt(kCurrentUser, -1, -1), dropped = 0;
  for (int u = prefs.GetUserCount() - 1; u >= 0; u--) {
    bool named = prefs.HasValue(kName, u);
    if (named && !(prefs.GetString(kName, TStr(), u).IsEmpty() && !prefs.HasValue(kSaveGame, u))) continue;
    LogPrintf("Prefs: player %d %s; it is no player and is left out", u,
              named ? "has an empty name and no save" : "has no name");
    prefs.DeleteUser(u);
    dropped++;
    if (current == u) current = -1;
    else if (current > u) current--;
  }
  if (dropped > 0 && prefs.HasValue(kCurrentUser, -1)) prefs.SetInt(kCurrentUser, current, -1, false);
  return dropped;
}

// Makes what was read pass that check from now on (a file of an older version, or what was left
// of a damaged one, kept aside already): the players counted, a player's missing values stored as
// the defaults they read as anyway. Saved with the next save.
void CompletePrefs(TPrefs& prefs) {
  int users = prefs.GetUserCount();
  for (int u = 0; u < users; u++) {
    for (const Level& level : {kSfxLevel, kMusicLevel, kAmbientLevel})
      if (!prefs.HasValue(level.key, u)) prefs.SetInt(level.key, level.def, u, false);
    if (!prefs.HasValue(kSoundOff, u)) prefs.SetInt(kSoundOff, 0, u, false);
  }
  prefs.SetInt(kUserCount, users, -1, false);
}

}  // namespace

UserManager* UserManager::sInstance = nullptr;

UserManager::UserManager() = default;

UserManager::~UserManager() {
  mGlobals.UnbindAll();
  mPrefs.reset();
  mHiscores.reset();
}

void UserManager::Create() {
  Destroy();
  sInstance = new UserManager;
  sInstance->RegisterScriptFunctions();
  sInstance->mPrefs = std::make_unique<TPrefs>(true, MissingFromPrefs);
  // The save's name before the player's: a file cut inside a player's section that kept the name
  // kept the save's name too, so no named player loses the game it played.
  sInstance->mPrefs->SetLeadingKeys({kSaveGame, kName});
  DropNameless(*sInstance->mPrefs);
  CompletePrefs(*sInstance->mPrefs);
  sInstance->mHiscores = std::make_unique<TKsHiscores>();
  sInstance->mHiscores->SetParameter(TKsHiscores::kParamGameMode, kGameModes[0]);
  int stored = sInstance->mPrefs->GetInt(kCurrentUser, -1, -1);
  if (stored < -1 || stored >= sInstance->GetNumUsers()) {
    // A damaged file: no user is better than one that does not exist.
    LogPrintf("Stored current user %d does not exist; none is current", stored);
    stored = -1;
  }
  sInstance->SetCurrentUser(stored);
}

void UserManager::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}

int UserManager::GetUserInt(const char* key, int def, int user) { return mPrefs->GetInt(key, def, user); }

void UserManager::SetUserInt(const char* key, int value, int user) {
  mPrefs->SetInt(key, value, user, false);
  SavePrefs();
}

bool UserManager::SavePrefs() {
  bool saved = mPrefs->Save();
  NoteSaveWrite(saved, "user:prefs.dat");
  return saved;
}

int UserManager::GetCurrentUserIndex() { return mPrefs->GetInt(kCurrentUser, -1, -1); }

void UserManager::ApplyDisplayMode() {
  UserManager* users = Get();
  if (!users || !Platform()) return;
  Platform()->SetDisplayMode(800, 600, users->GetUserInt(kFullScreen, 1, -1) == 1);
  ApplyVolumes();
}

void UserManager::ApplyVolumes() {
  UserManager* users = Get();
  if (!users) return;
  int u = users->GetCurrentUserIndex();
  SetSfxVolume((float)users->GetUserInt(kSfxLevel.key, kSfxLevel.def, u) / 1000.0f);
  SetMusicVolume((float)users->GetUserInt(kMusicLevel.key, kMusicLevel.def, u) / 1000.0f);
  SetEnvironmentsVolume((float)users->GetUserInt(kAmbientLevel.key, kAmbientLevel.def, u) / 1000.0f);
  if (users->GetUserInt(kSoundOff, 0, u) == 1) {
    SetSoundOff(true);
  } else if (TPlatformSoundManager* sounds = Platform() ? Platform()->GetSoundManager() : nullptr) {
    // A muted profile left the master volume at 0; SetSoundOff(false) would come back here.
    sounds->SetMasterVolume(1.0f);
  }
}

void UserManager::RecordFullScreen() {
  if (UserManager* users = Get(); users && Platform())
    users->SetUserInt(kFullScreen, Platform()->IsFullScreen() ? 1 : 0, -1);
}

bool IsDisplayFullScreen() { return Platform() && Platform()->IsFullScreen(); }

// Script functions.

bool UserManager::ToggleFullScreen() {
  if (!Platform()) return false;
  bool full = !Platform()->IsFullScreen();
  if (!Platform()->SetFullScreen(full)) return false;
  SetUserInt(kFullScreen, full ? 1 : 0, -1);
  return true;
}

void UserManager::ToggleSoundMute() {
  int u = GetCurrentUserIndex();
  int off = (GetUserInt(kSoundOff, 0, u) + 1) % 2;
  TGameState* state = TGameState::GetInstance();
  if (state) state->SetStateInt("mute", off);
  SetUserInt(kSoundOff, off, u);
  SetSoundOff(state ? state->IsMuted() : off != 0);
}

void UserManager::SetCurrentGameMode(int mode) {
  // Taken as unsigned: a negative mode is no mode.
  if ((uint32_t)mode != 0) return;
  mGameMode = 0;
  mHiscores->SetParameter(TKsHiscores::kParamGameMode, kGameModes[0]);
}

int UserManager::GetNumUsers() { return mPrefs->GetUserCount(); }

void UserManager::CreateNewUser(TStr name) {
  int u = GetCurrentUserIndex();
  int n = GetNumUsers();
  // The new user and its levels reach the file in the one write that makes it current.
  mPrefs->SetString(kName, name, n, false);
  for (const Level& level : {kSfxLevel, kMusicLevel, kAmbientLevel})
    mPrefs->SetInt(level.key, GetUserInt(level.key, level.def, u), n, false);
  mPrefs->SetInt(kSoundOff, GetUserInt(kSoundOff, 0, u), n, false);
  // Counted once whole: a count above the players read means players were lost.
  mPrefs->SetInt(kUserCount, n + 1, -1, false);
  SetCurrentUser(n);
}

void UserManager::SetCurrentUser(int user) {
  if (user < -1 || user >= GetNumUsers()) return;
  SetUserInt(kCurrentUser, user, -1);
  ApplyCurrentUser(user);
}

void UserManager::ApplyCurrentUser(int user) {
  if (user < 0) return;
  mHiscores->SetParameter(TKsHiscores::kParamPlayer, GetCurrentUserName().c_str());
  ApplyVolumes();
}

void UserManager::ChangeCurrentUserName(TStr name) {
  int user = mPrefs->GetInt(kCurrentUser, 0, -1);
  mPrefs->SetString(kName, name, user, false);
  SavePrefs();
  // The player's scores go under the new name from now on.
  if (user >= 0) mHiscores->SetParameter(TKsHiscores::kParamPlayer, GetUserName(user).c_str());
}

bool UserManager::DeleteUser(int user) {
  int count = GetNumUsers();
  if (user < 0 || user >= count) return false;
  // What the deletion changes: the sections of the user and those after it (they move down), and
  // the current user. Kept, so that a deletion the file did not take is undone in memory too.
  TStr installKey = mPrefs->GetInstallKey();
  std::vector<std::vector<std::pair<TStr, TStr>>> moved;
  for (int i = user; i < count; i++) moved.push_back(mPrefs->GetSectionEntries(installKey, i + 1));
  TStr current = mPrefs->GetString(kCurrentUser, TStr(), -1);
  bool hadDeleted = mPrefs->HasValue(kDeletedSave, -1);
  TStr deletedBefore = mPrefs->GetString(kDeletedSave, TStr(), -1);

  TStr save = mPrefs->GetString(kSaveGame, TStr(), user);
  if (!save.IsEmpty()) mPrefs->SetString(kDeletedSave, save, -1, false);
  mPrefs->DeleteUser(user);
  mPrefs->SetInt(kUserCount, count - 1, -1, false);  // saved with the current user below
  int next = user - 1;
  if (next < 0) next = count - 2;  // the last one left, or none
  mPrefs->SetInt(kCurrentUser, next, -1, false);
  if (!SavePrefs()) {
    while (GetNumUsers() > user) mPrefs->DeleteUser(GetNumUsers() - 1);
    for (size_t i = 0; i < moved.size(); i++) {
      int u = user + (int)i;
      for (const auto& [key, value] : moved[i]) mPrefs->SetString(key, value, u, false);
      if (GetNumUsers() <= u) mPrefs->SetString(kName, TStr(), u, false);  // a user without entries
    }
    if (!current.IsEmpty()) mPrefs->SetString(kCurrentUser, current, -1, false);
    mPrefs->SetInt(kUserCount, count, -1, false);
    if (hadDeleted)
      mPrefs->SetString(kDeletedSave, deletedBefore, -1, false);
    else
      mPrefs->RemoveValue(kDeletedSave, -1);
    LogError("The player %d was not deleted: the preferences could not be written", user);
    return false;
  }
  ApplyCurrentUser(next);
  return true;
}

TStr UserManager::TakeDeletedSave() {
  TStr name = mPrefs->GetString(kDeletedSave, TStr(), -1);
  if (mPrefs->HasValue(kDeletedSave, -1)) {
    mPrefs->RemoveValue(kDeletedSave, -1);
    SavePrefs();
  }
  return name;
}

bool UserManager::IsNameInUse(TStr name) {
  for (int i = 0; i < GetNumUsers(); i++)
    if (GetUserName(i) == name) return true;
  return false;
}

void UserManager::QuitToMainMenu() {
  TWindowManager* manager = TWindowManager::Get();
  if (!manager) return;
  for (TWindow* top = manager->GetTopModal(); top && top->GetParent(); top = manager->GetTopModal()) {
    manager->PopModalsTo(top->GetIdString());
    if (manager->GetTopModal() == top) break;  // it would not close
  }
}

int UserManager::GetCurrentUser() { return GetCurrentUserIndex(); }

TStr UserManager::GetCurrentUserName() { return GetUserName(mPrefs->GetInt(kCurrentUser, 0, -1)); }

TStr UserManager::GetUnreadablePrefs() { return mPrefs->IsFileUnreadable() ? mPrefs->GetFileDiskPath() : TStr(); }

TStr UserManager::GetPrefsTrouble() {
  TFileTrouble trouble = mPrefs->GetFileTrouble();
  if (mPrefs->IsFileUnreadable()) {
    // Unreadable, it was there: neither nothing nor missing.
    bool there = trouble != TFileTrouble::kNone && trouble != TFileTrouble::kMissing;
    return there ? TroubleWord(trouble) : TStr("error");
  }
  if (trouble == TFileTrouble::kLinkToNothing || trouble == TFileTrouble::kLinkLoop) return TroubleWord(trouble);
  if (!mPrefs->IsFileDamaged()) return TStr();
  if (mPrefs->IsFileEmpty()) return "empty";
  bool kept = !mPrefs->GetDamagedCopy().IsEmpty();
  // Read only up to its bound, it was too large before it was anything else.
  if (mPrefs->IsFileTooLarge()) return kept ? "large" : "large_notkept";
  return kept ? "damaged" : "notkept";
}

TStr UserManager::GetPrefsCopy() {
  TStr copy = mPrefs->GetDamagedCopy();
  if (copy.IsEmpty()) return TStr();
  TStr path = mPrefs->GetFileDiskPath();
  int slash = path.Find('/', TStr::kBackward);
  return slash < 0 ? copy : path.SubStr(0, slash + 1) + copy;
}

// A name stored by a byte-mode version may be Latin-1: it is read as such, so it still shows.
TStr UserManager::GetUserName(int user) { return Utf8OrLatin1(mPrefs->GetString(kName, TStr(), user)); }
