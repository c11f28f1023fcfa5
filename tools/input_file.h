// A tool's input file read whole, or a clear word on standard error of why it could not be: a
// folder, a pipe, a device or a socket (never waited on), a file that does not open, a read that
// fails, a file larger than the tool takes. Never an exception out of main.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/test_control.h"
#include "platform/win32/error_words.h"
#include "platform/win32/win32.h"

namespace ToolArgs {

namespace InputFile {

// What stands at a path that is no plain file, in words ("a pipe"); null for a plain file.
inline const char* NotAFileWords(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::regular: return nullptr;
    case std::filesystem::file_type::directory: return "a folder";
    case std::filesystem::file_type::fifo: return "a pipe";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "a device";
    case std::filesystem::file_type::socket: return "a socket";
    default: return "no plain file";
  }
}

inline void SayTooLarge(const char* tool, const char* path, size_t limit, const char* why) {
  fprintf(stderr, "%s: %s is larger than %zu bytes; %s\n", tool, path, limit, why);
}

}  // namespace InputFile

// At most `limit` bytes are taken: a larger file is refused with `tooLarge` (what the game does
// with one) before a byte of it is read, and one that grows past the limit while it is read is
// read no further than one byte past it.
inline bool ReadInputFile(const char* tool, const char* path, size_t limit, const char* tooLarge,
                          std::vector<char>* out) {
  out->clear();
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  // A failed look is left to the open below, so that every file that does not open is said in the
  // layer's words with its code, as the game says it: one that is not there (or a link to none), or
  // that may not be read, whether the file itself or a folder on its way keeps the tool out.
  uintmax_t size = 0;
  bool sized = false;
  if (!ec) {
    if (const char* what = InputFile::NotAFileWords(status.type())) {
      fprintf(stderr, "%s: %s is %s, not a file\n", tool, path, what);
      return false;
    }
    size = std::filesystem::file_size(path, ec);
    sized = !ec;
    if (sized && size > limit) {
      InputFile::SayTooLarge(tool, path, limit, tooLarge);
      return false;
    }
  }
  TestControl::PassStartPoint("inputlook");
  // The platform's open never waits and keeps a plain file only: a pipe put in the file's place
  // since the look above is refused, not waited on for a writer that may never come.
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "%s: cannot open %s: %s\n", tool, path,
            SystemErrorWords(GetLastError(), TErrorUse::kReading).c_str());
    return false;
  }
  if (sized) out->reserve((size_t)size);
  char piece[1 << 16];
  DWORD got = 0;
  BOOL ok = TRUE;
  while (out->size() <= limit) {
    DWORD want = (DWORD)std::min(sizeof piece, limit + 1 - out->size());
    if (!(ok = ReadFile(file, piece, want, &got, nullptr)) || got == 0) break;
    out->insert(out->end(), piece, piece + got);
  }
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!ok) {
    fprintf(stderr, "%s: cannot read %s: %s\n", tool, path, SystemErrorWords(error, TErrorUse::kReading).c_str());
    return false;
  }
  if (out->size() > limit) {
    InputFile::SayTooLarge(tool, path, limit, tooLarge);
    out->clear();
    return false;
  }
  return true;
}

}  // namespace ToolArgs
