// A file on disk, read and written through a stdio stream.
#include "core/base/disk_file_data.h"

#include <climits>

#include "platform/win32/crt_io.h"
#include "platform/win32/win32.h"

TDiskFileData::~TDiskFileData() { Close(); }

bool TDiskFileData::Open(TStr path, int mode) {
  Close();
  if (path.Length() == 0) return false;
  static const char* const kModes[] = {"rb", "rt", "wb", "wt", "ab", "at"};
  const char* m = (mode >= 0 && mode <= 5) ? kModes[mode] : "rt";
  // Opened as a Win32 file, which is a plain file or nothing: a folder, a pipe or a device at the
  // path is refused at once, where stdio would wait on a pipe for good or fail at every read.
  bool reading = m[0] == 'r', appending = m[0] == 'a';
  DWORD access = reading ? GENERIC_READ : appending ? FILE_APPEND_DATA : GENERIC_WRITE;
  DWORD disposition = reading ? OPEN_EXISTING : appending ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  int flags = (reading ? _O_RDONLY : appending ? _O_WRONLY | _O_APPEND : _O_WRONLY) | (m[1] == 't' ? _O_TEXT : _O_BINARY);
  int fd = _open_osfhandle((intptr_t)file, flags);
  if (fd < 0) {
    CloseHandle(file);
    return false;
  }
  mFile = _fdopen(fd, m);
  if (!mFile) _close(fd);
  mLastByte = -1;
  return mFile != nullptr;
}

void TDiskFileData::Close() {
  if (mFile) fclose(mFile);
  mFile = nullptr;
  mLastByte = -1;
}

void TDiskFileData::UngetByte() {
  if (!mFile || mLastByte < 0) return;
  ungetc(mLastByte, mFile);
  mLastByte = -1;
}

void TDiskFileData::Seek(int offset, int origin) {
  if (!mFile) return;
  int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
  fseek(mFile, offset, whence);
  mLastByte = -1;
}

int TDiskFileData::GetSize() {
  if (!mFile) return 0;
  long here = ftell(mFile);
  fseek(mFile, 0, SEEK_END);
  long size = ftell(mFile);
  fseek(mFile, here, SEEK_SET);
  // A size past what an int holds stops there: cut to its low bits, a 5 GB file would say 1 GB.
  return size < 0 ? 0 : size > INT_MAX ? INT_MAX : (int)size;
}

int TDiskFileData::Tell() {
  if (!mFile) return 0;
  return (int)ftell(mFile);
}

int TDiskFileData::Read(void* buffer, int bytes) {
  if (!mFile || bytes <= 0) return 0;
  size_t got = fread(buffer, 1, (size_t)bytes, mFile);
  if (got > 0) mLastByte = ((unsigned char*)buffer)[got - 1];
  return (int)got;
}

void TDiskFileData::ReadUnbuffered() {
  if (mFile) setvbuf(mFile, nullptr, _IONBF, 0);
}

int TDiskFileData::Write(const void* buffer, int bytes) {
  if (!mFile || bytes <= 0) return 0;
  return (int)fwrite(buffer, 1, (size_t)bytes, mFile);
}

bool TDiskFileData::IsEOF() {
  if (!mFile) return true;
  return feof(mFile) != 0;
}
