// Whole-file reads and safe replacing writes. The write goes through the Win32 file calls rather
// than stdio: a full disk often shows only when buffered data is flushed or the file is closed,
// and only FlushFileBuffers makes the data durable before the rename makes it the real file.
#include "core/base/whole_file.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "core/base/file.h"
#include "core/base/log.h"
#include "platform/test_control.h"
#include "platform/win32/error_words.h"
#include "platform/win32/win32.h"

namespace {

// A file's size as the line saying it too large gives it: the disk's (past what the layer's int
// holds) or its pack's (from the open file, where there is one); 0 when neither tells more than
// the bound read past.
unsigned long long SizeToSay(const TStr& path, TFile* file) {
  TStr disk = DiskPathOf(path);
  if (!disk.IsEmpty()) {
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(disk.c_str(), ec);
    return ec ? 0 : (unsigned long long)size;
  }
  return file ? (unsigned long long)std::max(0, file->GetSize()) : 0;
}

void SayTooLarge(const char* what, const TStr& path, unsigned long long size, size_t bound, const char* then) {
  TStr disk = DiskPathOf(path);
  TStr named = disk.IsEmpty() ? LoggedPathOf(path) : disk;
  if (size > bound)
    LogError("%s \"%s\" (%llu bytes) is larger than %zu bytes; %s", what, named.c_str(), size, bound, then);
  else
    LogError("%s \"%s\" is larger than %zu bytes; %s", what, named.c_str(), bound, then);
}

const char kNotRead[] = "it is not read";

}  // namespace

void SayFileTooLarge(TStr path, TFile& file, size_t bound, const char* what) {
  SayTooLarge(what, path, SizeToSay(path, &file), bound, kNotRead);
}

void SayFileTooLarge(TStr path, size_t bound, const char* what, const char* then) {
  SayTooLarge(what, path, SizeToSay(path, nullptr), bound, then);
}

bool FileWithinBound(TStr path, TFile& file, size_t bound, const char* what) {
  int size = file.GetSize();
  if (size <= 0 || (size_t)size <= bound) return true;
  SayFileTooLarge(path, file, bound, what);
  return false;
}

TBoundedRead ReadBoundedFile(TStr path, size_t bound, const char* what, std::vector<char>* out, int mode) {
  out->clear();
  TFile file;
  if (!file.Open(path, mode | kFileUnbuffered)) return TBoundedRead::kNotOpened;
  // The layer's size stops at the largest int, which tells a file past any bound all the same.
  int size = file.GetSize();
  bool large = size > 0 && (size_t)size > bound;
  if (!large) {
    TestControl::PassStartPoint("boundedlook");
    if (size > 0) out->reserve((size_t)size);
    // One byte past the bound tells a file that grew since its size was taken.
    const size_t kPiece = 1u << 16;
    while (out->size() <= bound) {
      size_t at = out->size(), want = std::min(kPiece, bound + 1 - at);
      out->resize(at + want);
      int got = file.Read(out->data() + at, (int)want);
      out->resize(at + (size_t)std::max(0, got));
      if (got <= 0) break;
    }
    large = out->size() > bound;
  }
  if (!large) return TBoundedRead::kRead;
  std::vector<char>().swap(*out);
  SayFileTooLarge(path, file, bound, what);
  return TBoundedRead::kTooLarge;
}

TFileRead ReadWholeFileChecked(TStr path, std::vector<char>* out, size_t maxBytes) {
  out->clear();
  TFile file;
  if (!file.Open(path, kFileReadBinary | kFileUnbuffered)) {
    // Only a disk file can be there and still refuse to open; a search that fails for any other
    // reason than a missing file or folder, a path too long to be one or links that loop on its
    // way (no permission on the folder), says it may be there.
    TStr disk = DiskPathOf(path);
    if (disk.IsEmpty()) return TFileRead::kMissing;
    if (GetFileAttributesA(disk.c_str()) != INVALID_FILE_ATTRIBUTES) return TFileRead::kUnreadable;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_FILENAME_EXCED_RANGE &&
        error != ERROR_CANT_RESOLVE_FILENAME)
      return TFileRead::kUnreadable;
    switch (FindFileTrouble(path)) {
      case TFileTrouble::kLinkToNothing: return TFileRead::kLinkToNothing;
      case TFileTrouble::kLinkLoop: return TFileRead::kLinkLoop;
      default: return TFileRead::kMissing;
    }
  }
  // Read to the end rather than trusting the size: a size past 2 GB does not fit the layer's int.
  int size = file.GetSize();
  TestControl::PassStartPoint("boundedlook");
  if (size > 0) out->reserve(std::min((size_t)size, maxBytes));
  const size_t kPiece = 1u << 16;
  while (out->size() < maxBytes) {
    size_t at = out->size(), want = std::min(kPiece, maxBytes - at);
    out->resize(at + want);
    int got = file.Read(out->data() + at, (int)want);
    out->resize(at + (size_t)std::max(0, got));
    if (got <= 0) return file.IsEOF() ? TFileRead::kRead : TFileRead::kUnreadable;
  }
  return TFileRead::kRead;
}

namespace {

// Writes everything or fails; WriteFile takes at most a DWORD a call.
bool WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    DWORD piece = (DWORD)std::min<size_t>(size, 1u << 30);
    DWORD written = 0;
    if (!WriteFile(file, data, piece, &written, nullptr) || written != piece) return false;
    data += piece;
    size -= piece;
  }
  return true;
}

// A resolved path that names a file on the disk: pack members ("@") and memory blocks ("&")
// cannot be replaced or renamed.
bool IsDiskFile(const TStr& resolved) { return !resolved.IsEmpty() && resolved[0] != '@' && resolved[0] != '&'; }

bool IsFolderAt(const TStr& disk) {
  DWORD attributes = GetFileAttributesA(disk.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why a virtual path names no file on the disk: most often, as the game runs without a folder of
// its own, the data folder it lies in.
const char* NoDiskFileWhy(const TStr& path) {
  return InDataFolderNotHad(path) ? "the game has no folder for its files" : "not a disk file";
}

std::string WritingWords(DWORD error) { return SystemErrorWords(error, TErrorUse::kWriting); }

// Whether an entry of exactly that name stands at a disk path, whatever it is or leads to (a link
// to nothing too).
bool EntryExists(const TStr& disk) {
  // A look that takes no file of its own first: a process out of them still finds what is there.
  if (GetFileAttributesA(disk.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(disk.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  std::string name = std::filesystem::path(disk.c_str()).filename().string();
  bool found = false;
  do found = name == data.cFileName;
  while (!found && FindNextFileA(find, &data));
  FindClose(find);
  return found;
}

// The end of a failed save's line: a previous file stays as it was, and is said to; where none
// was there, no word of one.
const char* PreviousWords(const TStr& real) { return EntryExists(real) ? "; the previous file is kept" : ""; }

const char kTemporarySuffix[] = ".tmp";

// The lines of failed saves said since each file's last write that worked, by the file's path on
// the disk: a file that fails alike at every save (a full disk, a folder that cannot be had) is
// said once, not at every week, and again only once a write of it has worked. A failure said in
// other words (another cause) is said too.
std::mutex gSaidLock;
std::map<std::string, std::set<std::string>> gSaid;  // guarded by gSaidLock

void SayFailedSave(const TStr& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SayFailedSave(const TStr& file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TStr line = TStr::VFormat(format, args);
  va_end(args);
  {
    std::lock_guard<std::mutex> lock(gSaidLock);
    if (!gSaid[file.c_str()].insert(line.c_str()).second) return;
  }
  LogError("%s", line.c_str());
}

void WriteWorked(const TStr& file) {
  std::lock_guard<std::mutex> lock(gSaidLock);
  gSaid.erase(file.c_str());
}

// A data folder another copy of the game took while this one ran takes nothing more from it:
// refused without a line, as that was said once when it was found (the error set).
bool TakenByAnother(const TStr& disk) { return !Win32MayWriteIn(disk.c_str()); }

// Why the temporary file's path was refused as too long, measured on the file's own path: the
// temporary name is longer by its suffix, which the player never sees.
void LogPathTooLong(const TStr& real, const TStr& temp) {
  const int most = MAX_PATH - 1;
  if (real.Length() > most)
    SayFailedSave(real, "Could not save %s: its path is longer than the system allows (%d characters, at most %d)",
                  real.c_str(), real.Length(), most);
  else if (temp.Length() > most)
    SayFailedSave(real,
                  "Could not save %s: its path fits in what the system allows (%d characters, at most %d), but not "
                  "with the \"%s\" of the name it is first written under%s",
                  real.c_str(), real.Length(), most, kTemporarySuffix, PreviousWords(real));
  else
    SayFailedSave(real,
                  "Could not save %s: a name on the path it is first written under is longer than the system allows: "
                  "%s%s",
                  real.c_str(), temp.c_str(), PreviousWords(real));
}

// Writes the bytes to a fresh temporary file beside `real' (a disk path, which log lines name)
// and flushes it to the disk. Its name, or empty when it could not be made whole (removed again,
// logged, the error set).
TStr WriteTemporary(const TStr& real, const void* data, size_t size) {
  // Made through the platform: the game's folder made again here is this copy's own.
  std::filesystem::path target(real.c_str());
  if (target.has_parent_path()) SHCreateDirectoryExA(nullptr, target.parent_path().string().c_str(), nullptr);

  // A temporary file left by a process that ended while saving is removed, not reused: opening
  // it again would write through whatever it has become (a link to another file) and fail
  // where it cannot be written.
  TStr temp = real + kTemporarySuffix;
  DeleteFileA(temp.c_str());
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    TStr inTheWay;
    if (error == ERROR_FILENAME_EXCED_RANGE)
      LogPathTooLong(real, temp);
    else if (inTheWay = GameFolderInTheWay(real); !inTheWay.IsEmpty())
      SayFailedSave(real, "Could not save %s: %c%s", real.c_str(), std::tolower((unsigned char)inTheWay[0]),
                    inTheWay.c_str() + 1);
    else if (IsFolderAt(temp))
      SayFailedSave(real, "Could not save %s: a folder stands where its file is first written (%s)%s", real.c_str(),
                    temp.c_str(), PreviousWords(real));
    else
      SayFailedSave(real, "Could not save %s: cannot create %s: %s%s", real.c_str(), temp.c_str(),
                    WritingWords(error).c_str(), PreviousWords(real));
    SetLastError(error);
    return TStr();
  }
  const char* step = "write";
  bool ok = WriteAll(file, (const char*)data, size);
  if (ok) {
    step = "flush";
    ok = FlushFileBuffers(file);
  }
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(file) && ok) {
    step = "close";
    ok = false;
    error = GetLastError();
  }
  if (ok) return temp;
  DeleteFileA(temp.c_str());
  SayFailedSave(real, "Could not save %s: the %s failed, %s%s", real.c_str(), step, WritingWords(error).c_str(),
                PreviousWords(real));
  SetLastError(error);
  return TStr();
}

// The entry found by its exact name (see EntryExists), with its attributes; false when none.
bool FindEntry(const TStr& disk, WIN32_FIND_DATAA* out) {
  HANDLE find = FindFirstFileA(disk.c_str(), out);
  if (find == INVALID_HANDLE_VALUE) return false;
  std::string name = std::filesystem::path(disk.c_str()).filename().string();
  bool found = false;
  do found = name == out->cFileName;
  while (!found && FindNextFileA(find, out));
  FindClose(find);
  return found;
}

// Renames the disk file `source' to the first free name of the copy (see MoveAside); the copy's
// virtual path taken, or empty with the error set. what names the file in log lines.
constexpr int kMaxCopies = 9999;
TStr MoveToFreeName(const TStr& what, const TStr& source, const TStr& copy) {
  for (int n = 1; n <= kMaxCopies; n++) {
    TStr candidate = n == 1 ? copy : copy + TStr::Format(".%d", n);
    TStr target = DiskPathOf(candidate);
    if (target.IsEmpty() || !IsDiskFile(target)) {
      LogError("Could not keep %s aside as %s: %s", what.c_str(), LoggedPathOf(candidate).c_str(),
               NoDiskFileWhy(candidate));
      SetLastError(ERROR_ACCESS_DENIED);
      return TStr();
    }
    if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return candidate;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
    // The move reports the folder's flush too, which fails after the rename took place.
    if (!EntryExists(source) && EntryExists(target)) {
      LogPrintf("Kept %s aside as %s, but flushing its folder failed, %s; the rename may not survive a power loss",
                what.c_str(), target.c_str(), WritingWords(error).c_str());
      return candidate;
    }
    LogError("Could not keep %s aside as %s: %s", what.c_str(), target.c_str(), WritingWords(error).c_str());
    SetLastError(error);
    return TStr();
  }
  LogError("Could not keep %s aside: %d copies of it are there already", what.c_str(), kMaxCopies);
  SetLastError(ERROR_FILE_EXISTS);
  return TStr();
}

// The copy's file name on the disk, and the file map told of it.
TStr TakeCopyName(const TStr& candidate) {
  TStr real = ResolvePath(candidate, false);
  return std::filesystem::path(real.c_str()).filename().string().c_str();
}

}  // namespace

bool WriteFileReplacing(TStr path, const void* data, size_t size) {
  TStr real = ResolvePath(path, false);
  if (!IsDiskFile(real)) {
    // Without its folder every save of the run fails alike: said once.
    if (!InDataFolderNotHad(path) || FirstRefusalWithoutFolder(path))
      LogError("Could not save %s: %s", LoggedPathOf(path).c_str(), NoDiskFileWhy(path));
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (TakenByAnother(real)) return false;
  // Nothing can take a folder's place: no file is made beside it for nothing.
  if (IsFolderAt(real)) {
    SayFailedSave(real, "Could not save %s: a folder stands in its place", real.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  TStr temp = WriteTemporary(real, data, size);
  if (temp.IsEmpty()) return false;
  bool ok = MoveFileExA(temp.c_str(), real.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  // The move reports the folder's flush too, which fails after the rename took place.
  if (ok || GetFileAttributesA(temp.c_str()) == INVALID_FILE_ATTRIBUTES) {
    WriteWorked(real);
    if (!ok)
      LogPrintf("Saved %s, but flushing its folder failed, %s; the new file is in place and may not survive a power "
                "loss",
                real.c_str(), WritingWords(error).c_str());
    return true;
  }
  DeleteFileA(temp.c_str());
  SayFailedSave(real, "Could not save %s: the rename failed, %s%s", real.c_str(), WritingWords(error).c_str(),
                PreviousWords(real));
  SetLastError(error);
  return false;
}

TStr TemporaryPathOf(TStr path) {
  TStr disk = DiskPathOf(path);
  return disk.IsEmpty() ? disk : disk + kTemporarySuffix;
}

TStr MoveAside(TStr from, TStr copy) {
  TStr source = DiskPathOf(from);
  if (!source.IsEmpty() && TakenByAnother(source)) return TStr();
  if (source.IsEmpty() || !EntryExists(source)) {
    LogError("Could not keep %s aside: there is no such file", LoggedPathOf(from).c_str());
    SetLastError(ERROR_FILE_NOT_FOUND);
    return TStr();
  }
  TStr taken = MoveToFreeName(source, source, copy);
  if (taken.IsEmpty()) return TStr();
  ForgetPath(from);
  return TakeCopyName(taken);
}

TStr WriteAside(TStr copy, const void* data, size_t size) {
  TStr real = DiskPathOf(copy);
  if (real.IsEmpty()) {
    LogError("Could not keep %s: %s", LoggedPathOf(copy).c_str(), NoDiskFileWhy(copy));
    SetLastError(ERROR_ACCESS_DENIED);
    return TStr();
  }
  if (TakenByAnother(real)) return TStr();
  TStr temp = WriteTemporary(real, data, size);
  if (temp.IsEmpty()) return TStr();
  TStr taken = MoveToFreeName(real, temp, copy);
  if (taken.IsEmpty()) {
    DWORD error = GetLastError();
    DeleteFileA(temp.c_str());
    SetLastError(error);
    return TStr();
  }
  return TakeCopyName(taken);
}

TFileTrouble FindFileTrouble(TStr path) {
  TStr disk = DiskPathOf(path);
  if (disk.IsEmpty()) return ResolvePath(path, true).IsEmpty() ? TFileTrouble::kMissing : TFileTrouble::kNone;
  return FindDiskFileTrouble(disk);
}

TFileTrouble FindDiskFileTrouble(TStr disk) {
  DWORD attributes = GetFileAttributesA(disk.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    WIN32_FIND_DATAA entry;
    // The folder's listing needs a file of its own, which a process out of them cannot open.
    if (!FindEntry(disk, &entry))
      return GetLastError() == ERROR_TOO_MANY_OPEN_FILES ? TFileTrouble::kTooManyFiles : TFileTrouble::kMissing;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return TFileTrouble::kError;
    return error == ERROR_CANT_RESOLVE_FILENAME ? TFileTrouble::kLinkLoop : TFileTrouble::kLinkToNothing;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TFileTrouble::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return TFileTrouble::kNotAFile;
  HANDLE file = CreateFileA(disk.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return TFileTrouble::kNone;
  }
  switch (GetLastError()) {
    case ERROR_ACCESS_DENIED: return TFileTrouble::kDenied;
    case ERROR_BAD_FILE_TYPE: return TFileTrouble::kNotAFile;
    case ERROR_TOO_MANY_OPEN_FILES: return TFileTrouble::kTooManyFiles;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return TFileTrouble::kMissing;
    default: return TFileTrouble::kError;
  }
}

const char* FileTroubleWords(TFileTrouble trouble) {
  switch (trouble) {
    case TFileTrouble::kNone: return "it can be read";
    case TFileTrouble::kMissing: return "it is not there";
    case TFileTrouble::kDenied: return "the game may not read it";
    case TFileTrouble::kFolder: return "a folder stands in its place";
    case TFileTrouble::kNotAFile: return "it is not a file but a pipe, a device or a socket";
    case TFileTrouble::kLinkToNothing: return "it is a link to a file that is not there";
    case TFileTrouble::kLinkLoop: return "it is a link that loops";
    case TFileTrouble::kTooManyFiles: return "too many files are open";
    case TFileTrouble::kError: return "reading it failed";
  }
  return "reading it failed";
}

void LogPassedOver(const char* what, TStr path, TFileTrouble trouble) {
  // A path the line does not name as it stands on the disk has that one beside it.
  TStr named = LoggedPathOf(path), disk = DiskPathOf(path);
  TStr beside = disk.IsEmpty() || disk == named ? TStr() : " (" + disk + ")";
  LogError("%s \"%s\" is passed over: %s%s", what, named.c_str(), FileTroubleWords(trouble), beside.c_str());
}

bool ReadableOrAbsent(const char* what, TStr path) {
  TFileTrouble trouble = FindFileTrouble(path);
  if (trouble == TFileTrouble::kNone || trouble == TFileTrouble::kMissing) return true;
  LogPassedOver(what, path, trouble);
  return false;
}

bool RenameFileReplacing(TStr from, TStr to) {
  TStr source = ResolvePath(from, true), target = ResolvePath(to, false);
  if (source.IsEmpty() || GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
    LogError("Could not rename %s: there is no such file", LoggedPathOf(from).c_str());
    return false;
  }
  if (!IsDiskFile(source) || !IsDiskFile(target)) {
    LogError("Could not rename %s to %s: %s", LoggedPathOf(from).c_str(), LoggedPathOf(to).c_str(),
             NoDiskFileWhy(IsDiskFile(source) ? to : from));
    return false;
  }
  bool ok = MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  // The move reports the folder's flush too, which fails after the rename took place.
  bool moved = ok || GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES;
  if (!moved) {
    if (IsFolderAt(target))
      LogError("Could not rename %s to %s: a folder stands at that name; it is kept as it was", source.c_str(),
               target.c_str());
    else
      LogError("Could not rename %s to %s: %s; it is kept as it was", source.c_str(), target.c_str(),
               WritingWords(error).c_str());
    return false;
  }
  if (!ok)
    LogPrintf("Renamed %s to %s, but flushing its folder failed, %s; the rename may not survive a power loss",
              source.c_str(), target.c_str(), WritingWords(error).c_str());
  // The two paths may differ in case alone and share one key: the target is mapped again after.
  ForgetPath(from);
  ResolvePath(to, false);
  return true;
}
