// Files, folders, directory search and file mapping of KERNEL32 over POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/test_control.h"
#include "platform/win32/crt_io.h"
#include "platform/win32/internal.h"

namespace win32 {
std::string HostPath(const char* path) {
  std::string s = path ? path : "";
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}
}  // namespace win32

using namespace win32;

namespace {

std::atomic<bool> gFailFolderFlush{false};
std::atomic<DWORD> gFileWriteError{ERROR_SUCCESS};  // a test's full disk: file writes fail with it
std::atomic<void (*)(const char*)> gOpenHook{nullptr};  // a test's, between CreateFileA's look and its open
// A test's crash: the process is killed once a file of this name is put in place by a rename.
std::mutex gKillAfterLock;
std::string gKillAfterName;  // guarded by gKillAfterLock; empty: none

void KillIfArmed(const std::string& target) {
  std::lock_guard<std::mutex> lock(gKillAfterLock);
  if (gKillAfterName.empty()) return;
  size_t slash = target.rfind('/');
  if (target.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, gKillAfterName) == 0)
    kill(getpid(), SIGKILL);
}

struct FileObject : KObject {
  int fd = -1;
  bool writable = false;
  bool folder = false;  // opened with FILE_FLAG_BACKUP_SEMANTICS, only to be looked at
  ~FileObject() override {
    if (fd >= 0) close(fd);
  }
};

struct MappingObject : KObject {
  int fd = -1;  // own duplicate: the mapping outlives the file handle as on the original
  bool writable = false;
  uint64_t size = 0;
  ~MappingObject() override {
    if (fd >= 0) close(fd);
  }
};

// A search holds its folder and the names in it, each looked at only as it is handed out: a
// folder of many entries costs its names, not a record of MAX_PATH bytes and two looks an entry.
struct FindObject : KObject {
  std::string folder;
  std::vector<std::string> names;  // in the order they are handed out
  size_t next = 0;
};

// The folders this process holds (Win32HoldFolder) or shares (Win32ShareFolder), each followed at
// its place: this process writes there only while the folder there is the one it took or one it
// made again itself (CreateDirectoryA), held as it is made. Any other found there (made by another
// process, held or not, or a link to another folder) is never written again. All below guarded by
// gHoldsLock, which is never held while the kernel lock is taken.
std::mutex gHoldsLock;
std::atomic<int> gHoldCount{0};  // so that a process that holds nothing pays nothing per write
std::atomic<void (*)(const char*, BOOL)> gTakenListener{nullptr};

struct HoldObject : KObject {
  std::string folder;  // as held: "/" separators, none at the end
  int fd = -1;         // the folder taken, open (locked where held): kept open, its identity is never another's
  dev_t device = 0;
  ino_t inode = 0;
  bool taken = false;  // the folder at that place is another's
  ~HoldObject() override;
};

std::vector<HoldObject*>& Holds() {
  static auto* holds = new std::vector<HoldObject*>;
  return *holds;
}

HoldObject::~HoldObject() {
  std::lock_guard<std::mutex> lock(gHoldsLock);
  auto& holds = Holds();
  holds.erase(std::remove(holds.begin(), holds.end(), this), holds.end());
  gHoldCount = (int)holds.size();
  if (fd >= 0) close(fd);
}

// Views by address; guarded by the kernel lock.
std::map<uintptr_t, size_t>& Views() {
  static auto* views = new std::map<uintptr_t, size_t>;
  return *views;
}

DWORD ErrnoToError(int e, bool folderPart = false) {
  switch (e) {
    case ENOENT: return folderPart ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EIO: return ERROR_WRITE_FAULT;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;  // links that lead round in a loop
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;  // the process's or the system's limit
    default: return ERROR_INVALID_PARAMETER;
  }
}

bool FolderExists(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
  struct stat st;
  return folder.empty() || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Why what stands at a path is not opened as a file: a folder is refused as on the original; a
// pipe, a device or a socket would block or never end.
DWORD NotAFileError(const struct stat& st) { return S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_BAD_FILE_TYPE; }

// Attributes of what stands at a path (st from stat): anything but a folder or a plain file is a
// device, as the original reports one.
DWORD AttributesOf(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (!S_ISREG(st.st_mode)) return FILE_ATTRIBUTE_DEVICE;
  return access(path.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

void SetPathError(const std::string& path, int e) {
  SetLastError(e == ENOENT && !FolderExists(path) ? ERROR_PATH_NOT_FOUND : ErrnoToError(e));
}

FILETIME ToFileTime(const timespec& ts) {
  uint64_t t = 116444736000000000ULL + (uint64_t)ts.tv_sec * 10000000ULL + (uint64_t)ts.tv_nsec / 100;
  return FILETIME{(DWORD)t, (DWORD)(t >> 32)};
}

char Fold(char c) { return (char)tolower((unsigned char)c); }

// "*" any run, "?" any one character, case-insensitive.
bool Matches(const char* pattern, const char* name) {
  while (*pattern) {
    if (*pattern == '*') {
      while (*pattern == '*') pattern++;
      if (!*pattern) return true;
      for (const char* n = name; *n; n++)
        if (Matches(pattern, n)) return true;
      return false;
    }
    if (!*name) return false;
    if (*pattern != '?' && Fold(*pattern) != Fold(*name)) return false;
    pattern++;
    name++;
  }
  return !*name;
}

size_t CopyOut(const std::string& s, DWORD size, LPSTR buffer) {
  if (!buffer || s.size() + 1 > size) return s.size() + 1;  // the size needed, with the NUL
  memcpy(buffer, s.c_str(), s.size() + 1);
  return s.size();
}

std::string CurrentFolder() {
  std::vector<char> buf(1024);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// A path as the holds compare it: absolute, "/" separators, no empty or "." parts, none at the
// end. ".." is left as it stands: the game's own paths have none.
std::string PathToCompare(const std::string& path) {
  std::string in = !path.empty() && path[0] == '/' ? path : CurrentFolder() + "/" + path, out;
  size_t i = 0;
  while (i < in.size()) {
    size_t j = in.find('/', i);
    if (j == std::string::npos) j = in.size();
    if (j > i && !(j == i + 1 && in[i] == '.')) out += "/" + in.substr(i, j - i);
    i = j + 1;
  }
  return out.empty() ? "/" : out;
}

bool IsUnder(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Every copy that uses a folder, holding or sharing it, marks it as used (a shared mark, which
// any number may have at once): a hold beside another's mark would leave a sharer's folder to two
// players once the holder it came beside has let go.
bool MarkUsed(int fd) { return MarkFirstByte(fd, F_RDLCK); }

// Whether an open of the folder other than `fd` marks it as used. Where the system keeps no such
// marks there is none to find, and the hold alone counts.
bool MarkedElsewhere(int fd) { return FirstByteMarkedElsewhere(fd) == 1; }

// Whether another process holds the folder at the path now (a look: let go at once).
bool HeldElsewhere(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

// Whether the folder at the hold's place is still this process's (gHoldsLock held): the one it
// took, or none there yet (the write that makes it again is this process's own, and the folder
// it makes its own: TakeMadeFolder). heldByAnother: whether another process holds the one there.
bool StillOurs(const HoldObject& hold, bool* heldByAnother) {
  struct stat st;
  if (stat(hold.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;  // the write meets why
  if (st.st_dev == hold.device && st.st_ino == hold.inode) return true;
  *heldByAnother = HeldElsewhere(hold.folder);
  return false;
}

void TellTaken(const std::string& folder, bool heldByAnother) {
  if (folder.empty()) return;
  if (auto listener = gTakenListener.load()) listener(folder.c_str(), heldByAnother);
}

// Before a write at a path: false, with ERROR_SHARING_VIOLATION, when it lies in a folder
// followed that is another's now (found now, or before).
bool MayWriteAt(const std::string& hostPath) {
  if (gHoldCount == 0) return true;
  std::string path = PathToCompare(hostPath), found;
  bool may = true, held = false;
  {
    std::lock_guard<std::mutex> lock(gHoldsLock);
    for (HoldObject* hold : Holds()) {
      if (!IsUnder(path, hold->folder)) continue;
      if (!hold->taken && !StillOurs(*hold, &held)) {
        hold->taken = true;
        found = hold->folder;
      }
      if (hold->taken) may = false;
    }
  }
  TellTaken(found, held);
  if (!may) SetLastError(ERROR_SHARING_VIOLATION);
  return may;
}

// A folder this process has just made at a followed place is its own: held at once, before
// anything goes in, unless another process took it in between (then another's).
void TakeMadeFolder(const std::string& hostPath) {
  if (gHoldCount == 0) return;
  std::string path = PathToCompare(hostPath), found;
  bool held = false;
  {
    std::lock_guard<std::mutex> lock(gHoldsLock);
    bool locked = false;  // a second hold of this process on the place shares the first's lock
    for (HoldObject* hold : Holds()) {
      if (hold->taken || hold->folder != path) continue;
      int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      struct stat st;
      if (fd < 0) {
        // Short of files, it is this process's all the same, unheld; gone again at once, the
        // next write there finds what stands there.
        if (errno != ENOENT && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          hold->device = st.st_dev;
          hold->inode = st.st_ino;
        }
        continue;
      }
      if (fstat(fd, &st) != 0) {
        close(fd);
        continue;
      }
      if (!locked && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(fd);
        hold->taken = held = true;
        found = hold->folder;
        continue;
      }
      locked = true;
      MarkUsed(fd);
      if (hold->fd >= 0) close(hold->fd);
      hold->fd = fd;
      hold->device = st.st_dev;
      hold->inode = st.st_ino;
    }
  }
  TellTaken(found, held);
}

// A folder opened to be looked at (FILE_FLAG_BACKUP_SEMANTICS): its identity and attributes. The
// stand-in writes no folder as a file, and the original refuses to make or empty one so.
HANDLE OpenFolder(const std::string& path, DWORD access, DWORD disposition) {
  if (disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  if ((access & (GENERIC_WRITE | FILE_APPEND_DATA)) || (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetPathError(path, errno);
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_shared<FileObject>();
  f->fd = fd;
  f->folder = true;
  HANDLE h = AddHandle(f);
  SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD attributeFlags,
                   HANDLE) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = HostPath(name);
  // FILE_APPEND_DATA without GENERIC_WRITE: every write goes to the end.
  bool read = access & GENERIC_READ, append = (access & FILE_APPEND_DATA) && !(access & GENERIC_WRITE);
  bool write = (access & GENERIC_WRITE) || append;
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | (append ? O_APPEND : 0);
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  if ((write || disposition != OPEN_EXISTING) && !MayWriteAt(path)) return INVALID_HANDLE_VALUE;
  struct stat st;
  bool existed = stat(path.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode) && (attributeFlags & FILE_FLAG_BACKUP_SEMANTICS))
    return OpenFolder(path, access, disposition);
  if (existed && !S_ISREG(st.st_mode)) {
    SetLastError(NotAFileError(st));
    return INVALID_HANDLE_VALUE;
  }
  if (auto hook = gOpenHook.load()) hook(path.c_str());
  // Opened without waiting: a pipe that took the file's place since the look above would block
  // the caller until a writer (or a reader) came. Only a plain file is kept.
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    int e = errno;
    SetPathError(path, e);
    if (e == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    if (e == ENXIO || e == ENODEV) SetLastError(ERROR_BAD_FILE_TYPE);  // a pipe without a reader, a device
    return INVALID_HANDLE_VALUE;
  }
  // A failed fstat leaves st as the look above left it, or unset where that look failed too.
  bool looked = fstat(fd, &st) == 0;
  if (!looked || !S_ISREG(st.st_mode)) {
    DWORD error = looked ? NotAFileError(st) : ErrnoToError(errno);
    close(fd);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto f = std::make_shared<FileObject>();
  f->fd = fd;
  f->writable = write;
  HANDLE h = AddHandle(f);
  bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  SetLastError(existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD bytesRead, void*) {
  auto f = FindAs<FileObject>(file);
  if (bytesRead) *bytesRead = 0;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (f->folder) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  size_t done = 0;
  while (done < bytes) {
    ssize_t n = read(f->fd, (char*)buffer + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ErrnoToError(errno));
      return FALSE;
    }
    if (n == 0) break;
    done += (size_t)n;
  }
  if (bytesRead) *bytesRead = (DWORD)done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD bytesWritten, void*) {
  auto f = FindAs<FileObject>(file);
  if (bytesWritten) *bytesWritten = 0;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (DWORD error = gFileWriteError; error != ERROR_SUCCESS && bytes > 0) {
    SetLastError(error);
    return FALSE;
  }
  size_t done = 0;
  while (done < bytes) {
    ssize_t n = write(f->fd, (const char*)buffer + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : ErrnoToError(errno));
      return FALSE;
    }
    done += (size_t)n;
  }
  if (bytesWritten) *bytesWritten = (DWORD)done;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto f = FindAs<FileObject>(file);
  struct stat st;
  if (!f || fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (sizeHigh) *sizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
  SetLastError(ERROR_SUCCESS);
  return (DWORD)st.st_size;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  auto f = FindAs<FileObject>(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t offset = distanceHigh ? ((int64_t)*distanceHigh << 32) | (uint32_t)distance : distance;
  int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
  off_t pos = lseek(f->fd, offset, whence);
  if (pos < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a negative position, as on the original
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = (LONG)((uint64_t)pos >> 32);
  SetLastError(ERROR_SUCCESS);
  return (DWORD)pos;
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  auto f = FindAs<FileObject>(file);
  struct stat st;
  if (!f || !information) {
    SetLastError(f ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ErrnoToError(errno));
    return FALSE;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (S_ISDIR(st.st_mode))
    info.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  else
    info.dwFileAttributes = (st.st_mode & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  info.ftCreationTime = ToFileTime(st.st_ctim);
  info.ftLastAccessTime = ToFileTime(st.st_atim);
  info.ftLastWriteTime = ToFileTime(st.st_mtim);
  // The volume's number is 32 bits: the device's high half folded in keeps devices apart.
  const uint64_t device = (uint64_t)st.st_dev, index = (uint64_t)st.st_ino;
  info.dwVolumeSerialNumber = (DWORD)(device ^ (device >> 32));
  if (!S_ISDIR(st.st_mode)) {
    info.nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
    info.nFileSizeLow = (DWORD)st.st_size;
  }
  info.nNumberOfLinks = (DWORD)st.st_nlink;
  info.nFileIndexHigh = (DWORD)(index >> 32);
  info.nFileIndexLow = (DWORD)index;
  *information = info;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = FindAs<FileObject>(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (fsync(f->fd) != 0) {
    SetLastError(ErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  struct stat st;
  std::string path = HostPath(name);
  if (!name || stat(path.c_str(), &st) != 0) {
    SetPathError(path, errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(path, st);
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
  std::string path = HostPath(name);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (name && !MayWriteAt(path)) return FALSE;
  if (!name || mkdir(path.c_str(), 0755) != 0) {
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                          : ErrnoToError(errno));
    return FALSE;
  }
  TakeMadeFolder(path);
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name) {
  if (name && !MayWriteAt(HostPath(name))) return FALSE;
  if (!name || rmdir(HostPath(name).c_str()) != 0) {
    SetLastError(ErrnoToError(errno, true));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
  std::string path = HostPath(name);
  struct stat st;
  if (name && !MayWriteAt(path)) return FALSE;
  if (name && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!name || unlink(path.c_str()) != 0) {
    SetPathError(path, errno);
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string a = HostPath(from), b = HostPath(to);
  struct stat st;
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!MayWriteAt(a) || !MayWriteAt(b)) return FALSE;
  if (flags & MOVEFILE_REPLACE_EXISTING) {
    if (rename(a.c_str(), b.c_str()) != 0) {
      SetPathError(a, errno);
      return FALSE;
    }
  } else {
    // Whatever stands at the new name stays, a link to nothing included, also when it appears
    // between a look and the rename: the kernel checks for us where the file system can.
    int r = renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
      if (lstat(b.c_str(), &st) == 0) errno = EEXIST;
      else r = rename(a.c_str(), b.c_str());
    }
    if (r != 0) {
      SetPathError(a, errno);
      if (errno == EEXIST) SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
  }
  if (flags & MOVEFILE_WRITE_THROUGH) {
    size_t slash = b.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : b.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = fd >= 0 && fsync(fd) == 0;
    int e = errno;
    if (fd >= 0) close(fd);
    if (!synced) {
      SetLastError(ErrnoToError(e));
      return FALSE;
    }
    if (gFailFolderFlush) {
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
  }
  KillIfArmed(b);
  return TRUE;
}

namespace {

// A folder followed for this process, locked (held) or not (shared).
HANDLE FollowFolder(LPCSTR folder, bool hold) {
  if (!folder || !*folder) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = HostPath(folder);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetPathError(path, errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if ((hold && flock(fd, LOCK_EX | LOCK_NB) != 0) || fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    SetLastError(e == EWOULDBLOCK                  ? ERROR_LOCK_VIOLATION
                 : e == ENOLCK || e == EOPNOTSUPP ? ERROR_NOT_SUPPORTED
                                                  : ErrnoToError(e));
    return INVALID_HANDLE_VALUE;
  }
  // Held, and still shared by one that came while another held it: the folder is not this one's
  // alone. A sharer that marks it only after this look finds the hold, and says it shares.
  if (hold && MarkedElsewhere(fd)) {
    close(fd);
    SetLastError(ERROR_LOCK_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  MarkUsed(fd);
  auto followed = std::make_shared<HoldObject>();
  followed->folder = PathToCompare(path);
  followed->fd = fd;
  followed->device = st.st_dev;
  followed->inode = st.st_ino;
  {
    std::lock_guard<std::mutex> lock(gHoldsLock);
    Holds().push_back(followed.get());
    gHoldCount = (int)Holds().size();
  }
  return AddHandle(followed);
}

}  // namespace

HANDLE Win32HoldFolder(LPCSTR folder) { return FollowFolder(folder, true); }

HANDLE Win32ShareFolder(LPCSTR folder) { return FollowFolder(folder, false); }

BOOL Win32FolderInUse(LPCSTR folder) {
  if (!folder || !*folder) return FALSE;
  int fd = open(HostPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FALSE;
  const bool used = MarkedElsewhere(fd);
  close(fd);
  return used;
}

BOOL Win32MayWriteIn(LPCSTR path) { return path && MayWriteAt(HostPath(path)); }

void Win32SetFolderTakenListener(void (*listener)(const char* folder, BOOL heldByAnother)) {
  gTakenListener = listener;
}

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE out = CreateFileA(to, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    CloseHandle(in);
    SetLastError(e);
    return FALSE;
  }
  char buf[65536];
  DWORD n = 0;
  BOOL ok = TRUE;
  while (ok && ReadFile(in, buf, sizeof buf, &n, nullptr) && n > 0) ok = WriteFile(out, buf, n, nullptr, nullptr);
  CloseHandle(in);
  CloseHandle(out);
  if (ok) SetLastError(ERROR_SUCCESS);
  return ok;
}

namespace {

// The entry `name` of `folder` as the search hands it out.
WIN32_FIND_DATAA FoundEntry(const std::string& folder, const std::string& name) {
  WIN32_FIND_DATAA d{};
  struct stat st;
  std::string full = folder + "/" + name;
  // A link is listed as one (a reparse point), with what it leads to when that is there.
  bool link = lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (link) d.dwReserved0 = IO_REPARSE_TAG_SYMLINK;
  if (stat(full.c_str(), &st) == 0) {
    d.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                         : S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
    if (link) d.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    d.nFileSizeHigh = S_ISDIR(st.st_mode) ? 0 : (DWORD)((uint64_t)st.st_size >> 32);
    d.nFileSizeLow = S_ISDIR(st.st_mode) ? 0 : (DWORD)st.st_size;
    d.ftLastWriteTime = ToFileTime(st.st_mtim);
    d.ftLastAccessTime = ToFileTime(st.st_atim);
    d.ftCreationTime = ToFileTime(st.st_ctim);
  } else {
    d.dwFileAttributes = link ? FILE_ATTRIBUTE_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
  }
  if (name[0] == '.' && name != "." && name != "..") d.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
  memcpy(d.cFileName, name.c_str(), name.size() + 1);
  return d;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = HostPath(pattern);
  size_t slash = path.rfind('/');
  auto find = std::make_shared<FindObject>();
  find->folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (find->folder.empty()) find->folder = "/";
  std::string wild = slash == std::string::npos ? path : path.substr(slash + 1);
  if (wild == "*.*") wild = "*";  // the original's spelling of "everything"
  DIR* dir = opendir(find->folder.c_str());
  if (!dir) {
    SetLastError(errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  while (dirent* e = readdir(dir)) {
    if (!Matches(wild.c_str(), e->d_name) || strlen(e->d_name) >= MAX_PATH) continue;
    find->names.emplace_back(e->d_name);
  }
  closedir(dir);
  if (find->names.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(find->names.begin(), find->names.end(),
            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  *data = FoundEntry(find->folder, find->names[0]);
  find->next = 1;
  return AddHandle(find);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  auto find = FindAs<FindObject>(handle);
  if (!find || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::string name;
  {
    Lock lock(KernelLock());
    if (find->next < find->names.size()) name = find->names[find->next++];
  }
  if (name.empty()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = FoundEntry(find->folder, name);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  if (!FindAs<FindObject>(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(handle);
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR) {
  uint64_t size = ((uint64_t)sizeHigh << 32) | sizeLow;
  bool writable = (protect & 0xFF) == PAGE_READWRITE;
  auto m = std::make_shared<MappingObject>();
  m->writable = writable;
  if (file == INVALID_HANDLE_VALUE) {
    if (size == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    m->fd = memfd_create("orvella-mapping", MFD_CLOEXEC);
    if (m->fd < 0 || ftruncate(m->fd, (off_t)size) != 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    m->size = size;
    m->writable = true;
    return AddHandle(m);
  }
  auto f = FindAs<FileObject>(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (f->folder) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  fstat(f->fd, &st);
  uint64_t fileSize = (uint64_t)st.st_size;
  if (size == 0) size = fileSize;
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);  // an empty file cannot be mapped
    return nullptr;
  }
  if (size > fileSize) {
    if (!writable || !f->writable || ftruncate(f->fd, (off_t)size) != 0) {
      SetLastError(writable ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  m->fd = dup(f->fd);
  if (m->fd < 0) {
    SetLastError(ErrnoToError(errno));
    return nullptr;
  }
  m->size = size;
  return AddHandle(m);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes) {
  auto m = FindAs<MappingObject>(mapping);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint64_t offset = ((uint64_t)offsetHigh << 32) | offsetLow;
  if (offset % 65536) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset > m->size || (bytes && offset + bytes > m->size)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t length = bytes ? bytes : (size_t)(m->size - offset);
  bool write = access & FILE_MAP_WRITE;
  bool copy = access == FILE_MAP_COPY;
  if (write && !m->writable && !copy) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
  void* view = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, m->fd, (off_t)offset);
  if (view == MAP_FAILED) {
    SetLastError(ErrnoToError(errno));
    return nullptr;
  }
  Lock lock(KernelLock());
  Views()[(uintptr_t)view] = length;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  size_t length = 0;
  {
    Lock lock(KernelLock());
    auto it = Views().find((uintptr_t)address);
    if (it != Views().end()) {
      length = it->second;
      Views().erase(it);
    }
  }
  if (!length) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  munmap(const_cast<void*>(address), length);
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) { return (DWORD)CopyOut(CurrentFolder(), size, buffer); }

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (!path || chdir(HostPath(path).c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToError(errno, true));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = HostPath(name);
  if (path[0] != '/') path = CurrentFolder() + "/" + path;
  // Fold "." and ".." and repeated separators; a trailing separator is kept.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string full;
  for (auto& p : parts) full += "/" + p;
  if (full.empty() || (path.back() == '/' && full != "/")) full += "/";
  size_t n = CopyOut(full, size, buffer);
  if (filePart && n == full.size()) {
    size_t slash = full.rfind('/');
    *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
  }
  return (DWORD)n;
}

DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
  struct stat st;
  std::string path = HostPath(longPath);
  if (!longPath || stat(path.c_str(), &st) != 0) {
    SetPathError(path, errno);
    return 0;
  }
  // No short names here: the path comes back as given (with "/" separators).
  return (DWORD)CopyOut(path, size, shortPath);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  const char* t = getenv("TMPDIR");
  std::string folder = (t && *t) ? t : "/tmp";
  if (folder.back() != '/') folder += '/';
  return (DWORD)CopyOut(folder, size, buffer);
}

namespace TestControl {
void FailFolderFlush(bool fail) { gFailFolderFlush = fail; }
void FailFileWrites(DWORD error) { gFileWriteError = error; }
void SetFileOpenHook(void (*hook)(const char* path)) { gOpenHook = hook; }
void KillAfterRenameTo(const std::string& name) {
  std::lock_guard<std::mutex> lock(gKillAfterLock);
  gKillAfterName = name;
}
}  // namespace TestControl

int _open_osfhandle(intptr_t handle, int) {
  auto f = FindAs<FileObject>((HANDLE)handle);
  if (!f) {
    errno = EBADF;
    return -1;
  }
  int fd;
  {
    Lock lock(KernelLock());
    fd = f->fd;
    f->fd = -1;
  }
  CloseHandle((HANDLE)handle);
  return fd;
}

FILE* _fdopen(int fd, const char* mode) { return fdopen(fd, mode); }

int _close(int fd) { return close(fd); }
