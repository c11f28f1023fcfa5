// Writes under a file-size limit (prlimit --fsize, `ulimit -f`). A write past the limit sends
// SIGXFSZ, whose default ends the process at once: a save half written, nothing logged, the
// player told nothing. Ignored, the write fails with EFBIG instead (WriteFile: ERROR_FILE_TOO_LARGE)
// and each writer handles it as it does a full disk, as on the system the program was made for.
// Set as the layer loads, before the first log line, in every thread's process alike.
#include <signal.h>

namespace {

__attribute__((constructor)) void WritesPastALimitFail() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace
