// The C runtime's bridge from a Win32 file handle to a stdio stream (io.h's _open_osfhandle and
// _close, stdio.h's _fdopen): a caller opens with CreateFileA, which refuses what is not a plain
// file without waiting, and reads and writes through stdio's buffer.
#pragma once

#include <cstdint>
#include <cstdio>

#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_APPEND 0x0008
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000

// The descriptor takes the handle over: it is closed with the descriptor (or the stream made of
// it), and is not to be used or closed on its own. -1 for a handle that is no file.
int _open_osfhandle(intptr_t handle, int flags);
FILE* _fdopen(int fd, const char* mode);
int _close(int fd);
