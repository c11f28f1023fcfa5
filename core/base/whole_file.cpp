// Whole-file reads and safe replacing writes. The write goes through the Win32 file calls rather
// than stdio: a full disk often shows only when buffered data is flushed or the file is closed,
// and only FlushFileBuffers makes the data durable before the rename makes it the real file.
#include "core/base/whole_file.h"

#include <algorithm>
#include <filesystem>

#include "core/base/file.h"
#include "core/base/log.h"
#include "platform/win32/win32.h"

bool ReadWholeFile(TStr path, std::vector<char>* out, size_t maxBytes) {
  TFile file;
  if (!file.Open(path, kFileReadBinary)) return false;
  int size = file.GetSize();
  size_t want = size > 0 ? std::min((size_t)size, maxBytes) : 0;
  out->assign(want, 0);
  if (want > 0) out->resize((size_t)std::max(0, file.Read(out->data(), (int)want)));
  return true;
}

TFileRead ReadWholeFileChecked(TStr path, std::vector<char>* out, size_t maxBytes) {
  out->clear();
  TFile file;
  if (!file.Open(path, kFileReadBinary)) {
    // Only a disk file can be there and still refuse to open; a search that fails for any other
    // reason than a missing file or folder (no permission on the folder) says it may be there.
    TStr disk = DiskPathOf(path);
    if (disk.IsEmpty()) return TFileRead::kMissing;
    if (GetFileAttributesA(disk.c_str()) != INVALID_FILE_ATTRIBUTES) return TFileRead::kUnreadable;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TFileRead::kMissing
                                                                          : TFileRead::kUnreadable;
  }
  // Read to the end rather than trusting the size: a size past 2 GB does not fit the layer's int.
  int size = file.GetSize();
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

}  // namespace

bool WriteFileReplacing(TStr path, const void* data, size_t size) {
  TStr real = ResolvePath(path, false);
  if (!IsDiskFile(real)) {
    LogError("Could not save %s: not a disk file", path.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::error_code ec;
  std::filesystem::path target(real.c_str());
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);

  // A temporary file left by a process that ended while saving is removed, not reused: opening
  // it again would write through whatever it has become (a link to another file) and fail
  // where it cannot be written.
  TStr temp = real + ".tmp";
  DeleteFileA(temp.c_str());
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    LogError("Could not save %s: cannot create %s (error %u)", path.c_str(), temp.c_str(), (unsigned)error);
    SetLastError(error);
    return false;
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
  if (ok) {
    step = "rename";
    ok = MoveFileExA(temp.c_str(), real.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) error = GetLastError();
    // The move reports the folder's flush too, which fails after the rename took place.
    if (!ok && GetFileAttributesA(temp.c_str()) == INVALID_FILE_ATTRIBUTES) {
      LogPrintf("Saved %s, but flushing its folder failed (error %u); the new file is in place and may not "
                "survive a power loss",
                path.c_str(), (unsigned)error);
      return true;
    }
  }
  if (!ok) {
    DeleteFileA(temp.c_str());
    LogError("Could not save %s (%s failed, error %u); the previous file is kept", path.c_str(), step,
             (unsigned)error);
    SetLastError(error);
  }
  return ok;
}

bool RenameFileReplacing(TStr from, TStr to) {
  TStr source = ResolvePath(from, true), target = ResolvePath(to, false);
  if (source.IsEmpty() || GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
    LogError("Could not rename %s: there is no such file", from.c_str());
    return false;
  }
  if (!IsDiskFile(source) || !IsDiskFile(target)) {
    LogError("Could not rename %s to %s: not a disk file", from.c_str(), to.c_str());
    return false;
  }
  bool ok = MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  // The move reports the folder's flush too, which fails after the rename took place.
  bool moved = ok || GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES;
  if (!moved) {
    LogError("Could not rename %s to %s (error %u); it is kept as it was", from.c_str(), to.c_str(), (unsigned)error);
    return false;
  }
  if (!ok)
    LogPrintf("Renamed %s to %s, but flushing its folder failed (error %u); the rename may not survive a power loss",
              from.c_str(), to.c_str(), (unsigned)error);
  // The two paths may differ in case alone and share one key: the target is mapped again after.
  ForgetPath(from);
  ResolvePath(to, false);
  return true;
}
