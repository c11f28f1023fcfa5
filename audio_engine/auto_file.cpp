// Streams over the platform's files, which never wait on what is not a plain file.
#include "audio_engine/auto_file.h"

#include "platform/win32/crt_io.h"
#include "platform/win32/win32.h"

namespace Tarn {

cAutoFile::cAutoFile(const cString& path, const char* mode) {
  // Only the mode's first character picks access and disposition: "r" opens an existing file, "a"
  // opens or creates one for appending, and anything else creates or truncates one for writing.
  const bool reading = mode[0] == 'r', appending = mode[0] == 'a';
  DWORD access = reading ? GENERIC_READ : appending ? FILE_APPEND_DATA : GENERIC_WRITE;
  DWORD disposition = reading ? OPEN_EXISTING : appending ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    mError = GetLastError();
    return;
  }
  // Once this succeeds the descriptor owns the handle, so each failure path below closes either
  // the handle or the descriptor, never both.
  int fd = _open_osfhandle((intptr_t)file, reading ? _O_RDONLY : appending ? _O_WRONLY | _O_APPEND : _O_WRONLY);
  if (fd < 0) {
    CloseHandle(file);
    mError = ERROR_INVALID_HANDLE;
    return;
  }
  mFile = _fdopen(fd, mode);
  if (!mFile) {
    _close(fd);
    mError = ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace Tarn
