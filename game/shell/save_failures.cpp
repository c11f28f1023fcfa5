// The run of failed writes of the player's files: its worst reason, the files it hit and whether
// the player has been told of it.
#include "game/shell/save_failures.h"

#include "core/base/file.h"
#include "core/base/whole_file.h"
#include "platform/win32/win32.h"

namespace {

// The reasons, the one a player can act on best first.
const char* const kReasons[] = {"blocked", "full", "folder", "denied", "limit", "toomany", "other"};
enum { kBlocked, kFull, kFolder, kDenied, kLimit, kTooMany, kOther };
const char kPrefsFile[] = "user:prefs.dat";

int gWorst = -1;      // index in kReasons of the run's worst failure; -1: the last write worked
bool gTold = false;   // the run was told
bool gGame = false;   // the run failed to write the game's save
bool gPrefs = false;  // ... the preferences; main thread only, as all the above

int ReasonOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return kDenied;
    case ERROR_FILE_TOO_LARGE: return kLimit;  // a limit on the size of files (prlimit --fsize)
    case ERROR_TOO_MANY_OPEN_FILES: return kTooMany;  // a limit on open files (prlimit --nofile)
    default: return kOther;
  }
}

}  // namespace

void NoteSaveWrite(bool ok, TStr path) {
  if (ok) {
    ForgetSaveFailures();
    return;
  }
  int reason = ReasonOf(GetLastError());
  // A folder where the file goes refuses it as a folder that may not be written to would; a file
  // where the game's folder goes, as a path that is not there.
  if (reason == kDenied && FindFileTrouble(path) == TFileTrouble::kFolder) reason = kFolder;
  if (reason == kOther && !BlockedFolderPlace().IsEmpty()) reason = kBlocked;
  if (gWorst < 0 || reason < gWorst) gWorst = reason;
  TStr key = path;
  key.ToLower();
  (key == TStr(kPrefsFile) ? gPrefs : gGame) = true;
}

TStr TakeSaveFailure(bool evenTold) {
  if (gWorst < 0 || (gTold && !evenTold)) return TStr();
  gTold = true;
  return kReasons[gWorst];
}

TStr BlockedFolderPlace() { return FileInPlaceOfFolder(GetUserFolder()); }

TStr FailedSaveFiles() {
  if (gWorst < 0) return TStr();
  return gGame && gPrefs ? "both" : gGame ? "game" : "prefs";
}

void ForgetSaveFailures() {
  gWorst = -1;
  gTold = gGame = gPrefs = false;
}
