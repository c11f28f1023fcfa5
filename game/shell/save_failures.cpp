// The run of failed writes of the player's files: its worst reason and whether the player has
// been told of it.
#include "game/shell/save_failures.h"

#include "platform/win32/win32.h"

namespace {

// The reasons, the one a player can act on best first.
const char* const kReasons[] = {"full", "denied", "other"};

int gWorst = -1;      // index in kReasons of the run's worst failure; -1: the last write worked
bool gTold = false;   // the run was told; main thread only, as the above

int ReasonOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return 0;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return 1;
    default: return 2;
  }
}

}  // namespace

void NoteSaveWrite(bool ok) {
  if (ok) {
    ForgetSaveFailures();
    return;
  }
  int reason = ReasonOf(GetLastError());
  if (gWorst < 0 || reason < gWorst) gWorst = reason;
}

TStr TakeSaveFailure(bool evenTold) {
  if (gWorst < 0 || (gTold && !evenTold)) return TStr();
  gTold = true;
  return kReasons[gWorst];
}

void ForgetSaveFailures() {
  gWorst = -1;
  gTold = false;
}
