// The runs of failed writes of the player's files, one a file (the game's saves, the
// preferences): each run's worst reason and whether the player has been told of it.
#include "game/shell/save_failures.h"

#include "core/base/file.h"
#include "core/base/whole_file.h"
#include "platform/win32/win32.h"

namespace {

// The reasons, the one a player can act on best first, after the folder another copy of the game
// took, which no later write of this copy gets past. What stands in the way of the game's folder
// comes in pairs: where the folder (or its maker's) goes, then where one on the way goes.
const char* const kReasons[] = {"taken", "blocked", "blocked_above", "dangling",  "dangling_above", "loop",  "loop_above",
                                "unmade",  "long",          "filelong",  "nofolder",       "full",  "folder",
                                "tmpfolder", "denied",      "limit",     "toomany",        "other"};
enum {
  kTaken,
  kBlocked,
  kBlockedAbove,
  kDangling,
  kDanglingAbove,
  kLoop,
  kLoopAbove,
  kUnmade,
  kLong,
  kFileLong,
  kNoFolder,
  kFull,
  kFolder,
  kTmpFolder,
  kDenied,
  kLimit,
  kTooMany,
  kOther
};
const char kPrefsPath[] = "user:prefs.dat";

// One file's run of failures, which the next write of that file that works ends. Main thread
// only, as all below.
struct TRun {
  int worst = -1;  // index in kReasons of the run's worst failure; -1: the file's last write worked
  bool told = false;
  TStr place;  // the folder in the way of the worst failure, kTmpFolder's; else empty
};
enum { kGameFile, kPrefsFile, kFiles };
TRun gRuns[kFiles];
bool gTakenTold = false;  // the folder taken is told once, whichever file's write found it
const char* gTaken = "";  // what the failure last taken was about: "game", "prefs", "both" or ""
TStr gTakenPlace;         // the place of the failure last taken, when its reason has one of its own

int FileOf(TStr path) {
  path.ToLower();
  return path == TStr(kPrefsPath) ? kPrefsFile : kGameFile;
}

int ReasonOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return kDenied;
    case ERROR_FILE_TOO_LARGE: return kLimit;  // a limit on the size of files (prlimit --fsize)
    case ERROR_FILENAME_EXCED_RANGE: return kLong;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooMany;  // a limit on open files (prlimit --nofile)
    default: return kOther;
  }
}

// Why the player's folder cannot be had, when it is no folder or its files' paths are too long
// for the system; -1 when it is a folder, and the reason lies with the file.
int FolderReason(int reason) {
  TStr folder = GetUserFolder();
  if (folder.IsEmpty()) return kNoFolder;
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return reason == kLong ? kFileLong : -1;
  TStr file = BlockedFolderPlace();
  if (!file.IsEmpty()) {
    // Where the game's folder or its maker's goes, or on the way to them.
    TStr maker = folder.SubStr(0, folder.Find('/', TStr::kBackward));
    int above = file == folder || file == maker ? 0 : 1;
    switch (LinkStateAt(file)) {
      case TLinkState::kToNothing: return kDangling + above;
      case TLinkState::kLoop: return kLoop + above;
      default: return kBlocked + above;
    }
  }
  return reason == kLong ? kLong : kUnmade;
}

}  // namespace

void NoteSaveWrite(bool ok, TStr path) {
  TRun& run = gRuns[FileOf(path)];
  if (ok) {
    run = TRun();
    return;
  }
  DWORD error = GetLastError();
  int reason = ReasonOf(error);
  // The player's folder that cannot be had says why at once. A folder where the file goes, or
  // where it is first written, refuses it as a folder that may not be written to would.
  TStr place;
  if (error == ERROR_SHARING_VIOLATION) {
    reason = kTaken;
  } else if (int folder = FolderReason(reason); folder >= 0) {
    reason = folder;
  } else if (reason == kDenied && FindFileTrouble(path) == TFileTrouble::kFolder) {
    reason = kFolder;
  } else if (reason == kDenied && FindDiskFileTrouble(TemporaryPathOf(path)) == TFileTrouble::kFolder) {
    reason = kTmpFolder;
    place = TemporaryPathOf(path);
  }
  if (run.worst < 0 || reason < run.worst) {
    run.worst = reason;
    run.place = place;
  }
}

TStr TakeSaveFailure(bool evenTold) {
  bool due[kFiles];
  for (int f = 0; f < kFiles; f++)
    due[f] = gRuns[f].worst >= 0 && (evenTold || (!gRuns[f].told && !(gRuns[f].worst == kTaken && gTakenTold)));
  // Both files failing alike make one notice; failing for different reasons (or with folders in the
  // way at places of their own), the game's is taken first and the preferences' at the next call.
  // An answer names the worst of both.
  if (due[kGameFile] && due[kPrefsFile] && !evenTold &&
      (gRuns[kGameFile].worst != gRuns[kPrefsFile].worst || gRuns[kGameFile].place != gRuns[kPrefsFile].place))
    due[kPrefsFile] = false;
  gTaken = due[kGameFile] && due[kPrefsFile] ? "both" : due[kGameFile] ? "game" : due[kPrefsFile] ? "prefs" : "";
  int worst = -1;
  gTakenPlace = TStr();
  for (int f = 0; f < kFiles; f++) {
    if (!due[f]) continue;
    gRuns[f].told = true;
    if (worst < 0 || gRuns[f].worst < worst) {
      worst = gRuns[f].worst;
      gTakenPlace = gRuns[f].place;
    }
  }
  if (worst == kTaken) gTakenTold = true;
  return worst < 0 ? TStr() : TStr(kReasons[worst]);
}

TStr BlockedFolderPlace() { return FileInPlaceOfFolder(GetUserFolder()); }

TStr SaveFailurePlace(TStr reason) {
  for (int blocked = kBlocked; blocked <= kLoopAbove; blocked++)
    if (reason == TStr(kReasons[blocked])) return BlockedFolderPlace();
  if (reason == TStr("taken") || reason == TStr("unmade") || reason == TStr("long") || reason == TStr("filelong"))
    return GetUserFolder();
  if (reason == TStr(kReasons[kNoFolder])) return GetDataFolderNotGiven(false);
  if (reason == TStr(kReasons[kTmpFolder])) return gTakenPlace;
  return TStr();
}

TStr FailedSaveFiles() { return gTaken; }

void ForgetGameSaveFailure() { gRuns[kGameFile] = TRun(); }

void ForgetSaveFailures() {
  for (TRun& run : gRuns) run = TRun();
  gTaken = "";
  gTakenPlace = TStr();
  gTakenTold = false;
}
