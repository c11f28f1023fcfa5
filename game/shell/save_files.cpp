// Save strings, script files and configuration queries.
#include "game/shell/save_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/file.h"
#include "core/base/guid.h"
#include "core/base/hiscore.h"
#include "core/base/log.h"
#include "core/base/prefs.h"
#include "core/base/settings.h"
#include "core/base/whole_file.h"
#include "game/shell/save_failures.h"
#include "game/shell/user_manager.h"
#include "platform/win32/win32.h"

namespace {

// The preference under which each player's save text is kept, read and written per user index.
const char kSaveKey[] = "savegame";
const char kUserPrefix[] = "user:";
const char kSaveExtension[] = ".quill3";

// The file walk resumes from here on each NextSaveFileName call, and is emptied again once the
// walk runs out.
TStr gLastSavePath;  // the folder walk's position; main thread only

// The preferences and the current user, or null when either is missing.
TPrefs* CurrentUserPrefs(int* user) {
  UserManager* users = UserManager::Get();
  // The user index is written only when preferences exist, so a caller must not read it after a
  // null return.
  if (!users || !users->GetPrefs()) return nullptr;
  *user = users->GetCurrentUserIndex();
  // An index of -1 means no player is current, which counts as missing.
  return *user == -1 ? nullptr : users->GetPrefs();
}

// What the game takes for a key: hex digits, as NewGameKey makes them.
bool IsGameKey(const TStr& text) {
  if (text.IsEmpty()) return false;
  // The cast keeps isxdigit from seeing a negative char; "3fA0" passes, "3f-0" fails.
  for (const char* c = text.c_str(); *c; ++c)
    if (!isxdigit((unsigned char)*c)) return false;
  return true;
}

}  // namespace

TStr LoadGameString() {
  int user;
  TPrefs* prefs = CurrentUserPrefs(&user);
  return prefs ? prefs->GetString(kSaveKey, TStr(), user) : TStr();
}

TStr LoadUserGameString(int user) {
  UserManager* users = UserManager::Get();
  TPrefs* prefs = users ? users->GetPrefs() : nullptr;
  // Any index outside 0 to the user count yields an empty text instead of another player's save.
  if (!prefs || user < 0 || user >= prefs->GetUserCount()) return TStr();
  return prefs->GetString(kSaveKey, TStr(), user);
}

bool SaveGameString(TStr text) {
  int user;
  TPrefs* prefs = CurrentUserPrefs(&user);
  // With no preferences or no current player, nothing is written or noted, and the call reports
  // success.
  if (!prefs) return true;
  prefs->SetString(kSaveKey, text, user, false);
  bool saved = prefs->Save();
  // The save text lives in the preferences file, so its failure joins the preferences' run of
  // failures, not the game's.
  NoteSaveWrite(saved, "user:prefs.dat");
  return saved;
}

bool PlayersFileMissing() {
  TStr disk = DiskPathOf("user:prefs.dat");
  // A file with no disk path is never reported missing.
  return !disk.IsEmpty() && FindDiskFileTrouble(disk) == TFileTrouble::kMissing;
}

TStr NextSaveFileName() {
  const size_t prefix = strlen(kUserPrefix), extension = strlen(kSaveExtension);
  // Each call returns one save's name, with "user:" and ".quill3" cut off: "user:slot2.quill3" is
  // 17 long, minus 5 and 7, giving "slot2".
  while (GetNextFileInFolder(kUserPrefix, gLastSavePath, false)) {
    // The file map's keys are lower case, so "x.QUILL3" is listed as "x".
    const char* path = gLastSavePath.c_str();
    size_t length = (size_t)gLastSavePath.Length();
    // The length test keeps the unsigned subtraction below from wrapping on paths shorter than
    // prefix plus extension.
    if (length >= prefix + extension && strcmp(path + length - extension, kSaveExtension) == 0)
      return TStr(path + prefix, (int)(length - prefix - extension));
  }
  // An empty name tells the caller the listing is over.
  gLastSavePath = TStr();
  return TStr();
}

bool WriteToFile(TStr name, const std::string& text) {
  TStr path = TStr(kUserPrefix) + name;
  // A save that fails is said in the one line of why (whether the previous file is kept with it),
  // once until a write of it works.
  bool written = WriteFileReplacing(path, text.data(), text.size());
  // Any path other than the preferences counts toward the game's run of failures.
  NoteSaveWrite(written, path);
  return written;
}

std::string ReadFromFile(TStr name) {
  TStr path = TStr(kUserPrefix) + name;
  std::vector<char> data;
  // Every result other than a full read, including a file over kMaxSaveFileBytes, gives an empty
  // string; FileTrouble tells these apart from an empty file.
  if (ReadBoundedFile(path, kMaxSaveFileBytes, "Save file", &data) != TBoundedRead::kRead) return std::string();
  return std::string(data.data(), data.size());
}

TStr TroubleWord(TFileTrouble trouble) {
  switch (trouble) {
    // No trouble falls through to the empty word, so FileTrouble goes on to open and size the
    // file.
    case TFileTrouble::kNone: break;
    case TFileTrouble::kMissing: return "missing";
    case TFileTrouble::kDenied: return "denied";
    case TFileTrouble::kFolder: return "folder";
    case TFileTrouble::kNotAFile: return "notfile";
    case TFileTrouble::kLinkToNothing: return "link";
    case TFileTrouble::kLinkLoop: return "loop";
    case TFileTrouble::kTooManyFiles: return "toomany";
    case TFileTrouble::kError: return "error";
  }
  return TStr();
}

TStr FileTrouble(TStr name) {
  TStr path = TStr(kUserPrefix) + name;
  if (TStr word = TroubleWord(FindFileTrouble(path)); !word.IsEmpty()) return word;
  TFile file;
  // The file seemed fine, yet it cannot be opened.
  if (!file.Open(path, kFileReadBinary)) return "error";
  int size = file.GetSize();
  if (size == 0) return "empty";
  // The same bound as ReadFromFile, so "large" names exactly the files it refuses.
  if (size < 0 || (size_t)size > kMaxSaveFileBytes) return "large";
  return TStr();
}

TStr KeepAside(TStr from, TStr copy) { return MoveAside(TStr(kUserPrefix) + from, TStr(kUserPrefix) + copy); }

TStr KeepCopy(TStr copy, const std::string& text) {
  return WriteAside(TStr(kUserPrefix) + copy, text.data(), text.size());
}

TStr SaveFilePath(TStr name) { return LoggedPathOf(TStr(kUserPrefix) + name); }

void LogNote(TStr text) { LogPrintf("%s", text.c_str()); }

bool CheckConfig(TStr key) {
  if (key == TStr("local")) return GetSettingBool("hiscorelocal");
  if (key == TStr("anonymous")) return GetSettingBool("hiscoreanon");
  if (key == TStr("earlyview")) return GetSettingBool("earlyview");
  if (key == TStr("xsell")) return FileExists("xsell/xsell.lua");
  if (key == TStr("dev")) return GetSettingBool("cheatmode");
  // Any other key is false.
  return false;
}

void LogScore(int score, TStr gameData, TStr serverData, TStr game) {
  UserManager* users = UserManager::Get();
  if (TKsHiscores* scores = users ? users->GetHiscores() : nullptr)
    scores->SetLocalGameScore(game.c_str(), score, gameData.c_str(), serverData.c_str());
}

bool HasScoreLine(TStr game) {
  UserManager* users = UserManager::Get();
  TKsHiscores* scores = users ? users->GetHiscores() : nullptr;
  return scores && scores->HasLocalGameScore(game.c_str());
}

TStr NewGameKey() { return MakeUniqueId(); }

// Keys of other games are split on whitespace: with "a1 b2" given and lines a1, b2, c3 held, only
// c3 is left.
TStr LineBeforeKeys(TStr otherGames) {
  UserManager* users = UserManager::Get();
  TKsHiscores* scores = users ? users->GetHiscores() : nullptr;
  if (!scores) return TStr();
  std::vector<std::string> others;
  std::istringstream words(otherGames.c_str());
  for (std::string key; words >> key;) others.push_back(key);
  std::vector<TStr> lines;
  for (const TStr& id : scores->GetPlayerLines())
    if (std::find(others.begin(), others.end(), id.c_str()) == others.end()) lines.push_back(id);
  // More than one leftover line is ambiguous, so none is taken.
  if (lines.size() > 1) {
    // Earlier games kept one line a player; the others are lines of games whose saves are gone,
    // and which one is this game's cannot be told.
    LogPrintf("High scores: %d lines of %s could be the line of a game saved before games had keys; none is taken "
              "over",
              (int)lines.size(), users->GetCurrentUserName().c_str());
    return TStr();
  }
  // A single leftover line is taken only when it is made of hex digits, as NewGameKey's keys are.
  if (lines.empty() || !IsGameKey(lines[0])) return TStr();
  return lines[0];
}
