// The log writer. The file is held open from the start and flushed at every entry, so a crash
// loses nothing and a run that has used up its open files still logs. Before each entry it checks
// that the path still names that file: one removed meanwhile (its folder too) is made again and
// begins clean, one cut or replaced is written on from its end, never past it.
#include "core/base/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

#include "core/base/file.h"
#include "platform/win32/error_words.h"
#include "platform/win32/win32.h"

const char kLogWrapBanner[] =
    "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
// A log moved away (its lines kept where it went) and one removed look alike from here: gone.
const char kLogRemade[] =
    "The log file was gone (moved or removed while the game ran): it is made again, and holds what is logged from "
    "here on";

namespace {
// Entries come from the main thread and from worker threads (HTTP, sound); one lock keeps each
// entry whole and the write position consistent.
std::mutex gLogLock;
TStr gLogPath;                 // guarded by gLogLock
uint32_t gWritePosition = 0;   // guarded by gLogLock
int32_t gMemoryLimit = 0;      // guarded by gLogLock
// The log's file and folder as paths made once, so that an entry checks them without allocating;
// never destroyed, as a thread may log while the process ends.
struct TLogPaths {
  std::filesystem::path file, folder;
};
TLogPaths& LogPaths() {  // guarded by gLogLock
  static TLogPaths* paths = new TLogPaths;
  return *paths;
}
std::FILE* gLogStream = nullptr;             // guarded by gLogLock: the file held open, or null
bool gLogKept = false;    // guarded by gLogLock: the file was made once, so one gone was removed
bool gLogTroubleSaid = false;  // guarded by gLogLock: why entries cannot be written was said

// Opens the log with the close-on-exec flag, so that a program the game starts holds no part of it.
std::FILE* OpenLog(const char* mode) {
  char withFlag[8];
  std::snprintf(withFlag, sizeof withFlag, "%se", mode);
  return std::fopen(gLogPath.c_str(), withFlag);
}

void CloseLog() {
  if (gLogStream) std::fclose(gLogStream);
  gLogStream = nullptr;
}

// What a link is in a line on standard error, by where it leads; `otherwise' for one that leads
// somewhere, or for what is no link.
const char* LinkWhat(TLinkState link, const char* otherwise) {
  return link == TLinkState::kLoop        ? "a link that loops"
         : link == TLinkState::kToNothing ? "a link to nothing"
                                          : otherwise;
}

// What stands where the log's folder, or a folder on the way to it, goes (a file, a link to
// nothing, a link that loops), with its place, on standard error after `lead'; false when nothing
// does. The start and a running log say it in these same words.
bool SayInTheWay(const char* lead, const char* folder) {
  namespace fs = std::filesystem;
  TStr place = FileInPlaceOfFolder(TStr(folder));
  if (place.IsEmpty()) return false;
  const char* what = LinkWhat(LinkStateAt(place), "a file");
  fs::path own = fs::path(folder).lexically_normal();
  if (!own.has_filename()) own = own.parent_path();
  if (own == fs::path(place.c_str()))
    std::fprintf(stderr, "%s: %s stands where its folder goes (%s).\n", lead, what, place.c_str());
  else
    std::fprintf(stderr, "%s: %s stands where a folder on the way to its folder goes (%s), so that its folder (%s) "
                 "cannot be made.\n",
                 lead, what, place.c_str(), folder);
  return true;
}

// A path to the log that cannot be followed to its folder (gone, no folder, a loop) is told by
// what stands in the way of that folder, as the start tells it; short of memory for that, by the
// system's words (gLogLock held).
bool SayLogInTheWay(int error) {
  if (error != ENOTDIR && error != ENOENT && error != ELOOP) return false;
  try {
    return SayInTheWay("The log cannot be written", LogPaths().folder.c_str());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Said once on standard error, and again only after entries were written: a run without its log
// would otherwise leave no trace of why. error 0: what stands at the path is no file.
void SayLogTrouble(int error) {
  if (gLogTroubleSaid) return;
  gLogTroubleSaid = true;
  if (error == 0)
    std::fprintf(stderr, "The log cannot be written: something that is not a file stands where it goes (%s).\n",
                 gLogPath.c_str());
  else if (error == EMFILE || error == ENFILE)
    std::fprintf(stderr, "The log cannot be written: too many files are open (%s).\n", gLogPath.c_str());
  else if (!SayLogInTheWay(error))
    std::fprintf(stderr, "The log cannot be written (%s): %s.\n", gLogPath.c_str(), std::strerror(error));
  std::fflush(stderr);
}

// Something other than a file or a folder where the log goes (a pipe, a socket, a device, a link)
// is removed with the old log, as the log starts anew; said on standard error, as it may be
// someone's (gLogLock held).
void SayOddLog() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status at = fs::symlink_status(LogPaths().file, ec);
  const char* what = nullptr;
  std::string more;
  switch (at.type()) {
    case fs::file_type::fifo: what = "a pipe"; break;
    case fs::file_type::socket: what = "a socket"; break;
    case fs::file_type::block:
    case fs::file_type::character: what = "a device"; break;
    case fs::file_type::symlink: {
      what = LinkWhat(LinkStateAt(gLogPath), "a link");
      more = ", leading to " + fs::read_symlink(LogPaths().file, ec).string();
      break;
    }
    default: return;
  }
  std::fprintf(stderr, "Not a log but %s stood where the log goes (%s%s): it is removed, and the log begins there.\n",
               what, gLogPath.c_str(), more.c_str());
  std::fflush(stderr);
}

// Why the log's folder could not be made, on standard error: what stands where it goes or where a
// folder on the way to it goes, with its place.
void SayFolderUnmade(const char* folder) {
  if (!SayInTheWay("No log is kept", folder))
    std::fprintf(stderr, "No log is kept: its folder could not be made (%s).\n", folder);
}

// Why the system refuses the log's file, in the words the failed saves have: it is asked once
// more through the file layer, whose error codes those words are for (gLogLock held).
std::string RefusalWords() {
  // An old log the game could not remove (a read-only disk) is opened as it stands, never cut.
  bool there = GetFileAttributesA(gLogPath.c_str()) != INVALID_FILE_ATTRIBUTES;
  HANDLE file = CreateFileA(gLogPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemErrorWords(GetLastError(), TErrorUse::kWriting);
  // Had this time: what refused it before has passed, and leaves no word.
  CloseHandle(file);
  if (!there) DeleteFileA(gLogPath.c_str());
  return "the system would not say why";
}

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
  CloseLog();
  gLogKept = gLogTroubleSaid = false;
  if (!text) {
    gLogPath = TStr();
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(text, ec);
  gLogPath = TStr(text) + "/logfile.txt";
  LogPaths().folder = text;
  LogPaths().file = gLogPath.c_str();
  SayOddLog();
  // A folder in the log's place is someone's, even an empty one: it is left alone, and said below.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(LogPaths().file, ec)))
    std::remove(gLogPath.c_str());
  gWritePosition = 0;
  // A log that cannot be written is said at once: without it the run would leave no trace.
  gLogStream = OpenLog("w");
  if (gLogStream) {
    gLogKept = true;
    return;
  }
  int error = errno;
  gLogTroubleSaid = true;
  if (error == EMFILE || error == ENFILE)
    std::fprintf(stderr, "No log is kept: too many files are open (%s).\n", gLogPath.c_str());
  else if (error == ENAMETOOLONG && std::filesystem::is_directory(text, ec))
    std::fprintf(stderr, "No log is kept: its path is longer than the system allows (%d characters, at most %d): %s.\n",
                 gLogPath.Length(), MAX_PATH - 1, gLogPath.c_str());
  else if (std::filesystem::is_directory(gLogPath.c_str(), ec))
    std::fprintf(stderr,
                 "No log is kept: a folder stands where it goes (%s). Move that folder away or rename it, and "
                 "the next start keeps one.\n",
                 gLogPath.c_str());
  else if (!std::filesystem::is_directory(text, ec))
    SayFolderUnmade(text);
  else
    std::fprintf(stderr, "No log is kept: %s cannot be written: %s.\n", gLogPath.c_str(), RefusalWords().c_str());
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

// The size of the file the path names now; -1 when nothing is there (or it cannot be looked at),
// -2 when something else stands there (a folder, a pipe), which is never opened: a pipe would
// hold the game up once it is full.
long long SizeAtPath() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_type type = fs::status(LogPaths().file, ec).type();
  if (type == fs::file_type::not_found || type == fs::file_type::none || type == fs::file_type::unknown) return -1;
  if (type != fs::file_type::regular) return -2;
  uintmax_t size = fs::file_size(LogPaths().file, ec);
  return ec ? -1 : (long long)size;
}

long EndOf(std::FILE* f) { return std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1; }

// The log's file, held open, with the write position no further than its end, or null when it
// cannot be had (said once on standard error). The file at the path is checked first: removed
// with its folder, cut or replaced, it is not the one held. remade: the file was gone and is new.
std::FILE* HeldLog(bool* remade) {
  long long atPath = SizeAtPath();
  if (atPath == -2) {
    CloseLog();
    SayLogTrouble(0);
    return nullptr;
  }
  long size = -1;  // the held file's end, found once per entry
  if (gLogStream) {
    size = EndOf(gLogStream);
    if (size < 0 || atPath != size) CloseLog();
  }
  if (!gLogStream) {
    // A folder another copy of the game took while this one ran is its log's: nothing is written
    // there, and that was said once as it was found.
    if (!Win32MayWriteIn(gLogPath.c_str())) return nullptr;
    gLogStream = OpenLog("r+");
    if (!gLogStream && errno == ENOENT) {
      gLogStream = OpenLog("w");
      // Its folder went with it: made again, as at the start, this copy's own and held at once.
      if (!gLogStream && errno == ENOENT && gLogKept) {
        try {
          SHCreateDirectoryExA(nullptr, LogPaths().folder.c_str(), nullptr);
        } catch (const std::bad_alloc&) {
        }
        if (!Win32MayWriteIn(gLogPath.c_str())) return nullptr;
        gLogStream = OpenLog("w");
      }
      *remade = gLogStream && gLogKept;
    }
    if (!gLogStream) {
      SayLogTrouble(errno);
      return nullptr;
    }
    gLogKept = true;
    gLogTroubleSaid = false;
    size = EndOf(gLogStream);
  }
  if (size >= 0 && (unsigned long)size < gWritePosition) gWritePosition = (uint32_t)size;
  return gLogStream;
}

void PutEntry(std::FILE* f, const char* stamp, const char* message, size_t length) {
  std::fputs(stamp, f);
  std::fputs(": ", f);
  std::fwrite(message, 1, length, f);
  std::fputc('\n', f);
}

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
  char stamp[40];
  Stamp(stamp);
  bool remade = false;
  std::FILE* f = HeldLog(&remade);
  if (!f) return;
  if (gWritePosition <= kLogWrapLimit) {
    std::fseek(f, (long)gWritePosition, SEEK_SET);
  } else {
    std::fseek(f, (long)kLogWrapTarget, SEEK_SET);
    gWritePosition = kLogWrapTarget;
    std::fputs(kLogWrapBanner, f);
  }
  if (remade) PutEntry(f, stamp, kLogRemade, sizeof kLogRemade - 1);
  PutEntry(f, stamp, message, length);
  long end = std::ftell(f);
  if (end >= 0) gWritePosition = (uint32_t)end;
  // What could not be written (a full disk, a limit on the size of files) is not kept for later:
  // the file is opened anew for the next entry, which goes on from its end.
  if (std::fflush(f) != 0 || std::ferror(f)) CloseLog();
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
