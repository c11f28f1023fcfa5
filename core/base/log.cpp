// The log writer: opens, writes and closes the file for every entry so a crash loses nothing.
#include "core/base/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

const char kLogWrapBanner[] =
    "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

namespace {
// Entries come from the main thread and from worker threads (HTTP, sound); one lock keeps each
// entry whole and the write position consistent.
std::mutex gLogLock;
TStr gLogPath;                 // guarded by gLogLock
uint32_t gWritePosition = 0;   // guarded by gLogLock
int32_t gMemoryLimit = 0;      // guarded by gLogLock

// The stamp as the original platform's C library printed it: two-digit day with a zero. Made in
// the caller's buffer, so that an entry needs no memory but the message's.
void Stamp(char (&out)[40]) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);  // not reentrant: only called under gLogLock
  if (!t) {
    std::snprintf(out, sizeof out, "%s", "??? ??? 00 00:00:00 0000");
    return;
  }
  std::snprintf(out, sizeof out, "%s %s %02d %02d:%02d:%02d %d", kDays[t->tm_wday % 7], kMonths[t->tm_mon % 12],
                t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec, t->tm_year + 1900);
}
}  // namespace

void SetLogPath(const char* text) {
  std::lock_guard<std::mutex> hold(gLogLock);
  if (text && std::strncmp(text, "__MEMORYMAX__", 13) == 0) {
    // The number follows one separator character; a negative one would size nothing sensible.
    int32_t n = text[13] ? TStr(text + 14).ToInt() : 0;
    gMemoryLimit = n < 0 ? 0 : n;
    return;
  }
  if (!text) {
    gLogPath = TStr();
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(text, ec);
  gLogPath = TStr(text) + "/logfile.txt";
  std::remove(gLogPath.c_str());
  gWritePosition = 0;
  // A log that cannot be written is said at once: without it the run would leave no trace.
  std::FILE* f = std::fopen(gLogPath.c_str(), "w");
  if (f) {
    std::fclose(f);
    return;
  }
  if (std::filesystem::is_directory(gLogPath.c_str(), ec))
    std::fprintf(stderr,
                 "No log is kept: a folder stands where it goes (%s). Move that folder away or rename it, and "
                 "the next start keeps one.\n",
                 gLogPath.c_str());
  else if (!std::filesystem::is_directory(text, ec))
    std::fprintf(stderr, "No log is kept: its folder could not be made (%s).\n", text);
  else
    std::fprintf(stderr, "No log is kept: %s cannot be written.\n", gLogPath.c_str());
  std::fflush(stderr);
}

TStr GetLogPath() {
  std::lock_guard<std::mutex> hold(gLogLock);
  return TStr(gLogPath.c_str());
}

int32_t GetLogMemoryLimit() {
  std::lock_guard<std::mutex> hold(gLogLock);
  return gMemoryLimit;
}

namespace {

// Writes one entry without allocating, so that the log still speaks when memory has run out.
void WriteEntry(const char* message, size_t length, bool error) {
  std::lock_guard<std::mutex> hold(gLogLock);
  if (error) {
    // One write per line under the lock, so errors from two threads never mix; a message's own
    // trailing newlines would leave empty lines on the terminal.
    size_t trimmed = length;
    while (trimmed > 0 && (message[trimmed - 1] == '\n' || message[trimmed - 1] == '\r')) trimmed--;
    char line[1024];
    if (trimmed < sizeof line) {
      std::memcpy(line, message, trimmed);
      line[trimmed] = '\n';
      std::fwrite(line, 1, trimmed + 1, stderr);
    } else {
      std::fwrite(message, 1, trimmed, stderr);
      std::fputc('\n', stderr);
    }
    std::fflush(stderr);
  }
  if (gLogPath.IsEmpty()) return;
  std::FILE* f = std::fopen(gLogPath.c_str(), "r+");
  if (!f) f = std::fopen(gLogPath.c_str(), "w");
  if (!f) return;
  char stamp[40];
  Stamp(stamp);
  if (gWritePosition <= kLogWrapLimit) {
    std::fseek(f, (long)gWritePosition, SEEK_SET);
  } else {
    std::fseek(f, (long)kLogWrapTarget, SEEK_SET);
    gWritePosition = kLogWrapTarget;
    std::fputs(kLogWrapBanner, f);
  }
  std::fputs(stamp, f);
  std::fputs(": ", f);
  std::fwrite(message, 1, length, f);
  std::fputc('\n', f);
  long end = std::ftell(f);
  if (end >= 0) gWritePosition = (uint32_t)end;
  std::fflush(f);
  std::fclose(f);
}

// Formatting needs no lock and is done first, so a slow format never holds up other threads.
// Without memory for the message, the C library formats what fits in a buffer of the stack.
void WriteFormatted(const char* format, va_list args, bool error) {
  va_list again;
  va_copy(again, args);
  try {
    TStr message = TStr::VFormat(format, args);
    WriteEntry(message.c_str(), (size_t)message.Length(), error);
  } catch (const std::bad_alloc&) {
    char message[512];
    int n = std::vsnprintf(message, sizeof message, format, again);
    WriteEntry(message, n < 0 ? 0 : std::min((size_t)n, sizeof message - 1), error);
  }
  va_end(again);
}

}  // namespace

void LogVPrintf(const char* format, va_list args) { WriteFormatted(format, args, false); }

void LogVError(const char* format, va_list args) { WriteFormatted(format, args, true); }

void LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogVError(format, args);
  va_end(args);
}

void LogPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogVPrintf(format, args);
  va_end(args);
}
