// A tool's input file read whole, or a clear word on standard error of why it could not be: a
// folder, a pipe, a device or a socket (never waited on), a file that does not open, a read that
// fails. Never an exception out of main.
#pragma once

#include <cstdio>
#include <filesystem>
#include <vector>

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

}  // namespace InputFile

inline bool ReadInputFile(const char* tool, const char* path, std::vector<char>* out) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) {
    fprintf(stderr, "%s: cannot open %s: %s\n", tool, path, ec.message().c_str());
    return false;
  }
  if (const char* what = InputFile::NotAFileWords(status.type())) {
    fprintf(stderr, "%s: %s is %s, not a file\n", tool, path, what);
    return false;
  }
  // The platform's open never waits and keeps a plain file only: a pipe put in the file's place
  // since the look above is refused, not waited on for a writer that may never come.
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "%s: cannot open %s: %s\n", tool, path,
            SystemErrorWords(GetLastError(), TErrorUse::kReading).c_str());
    return false;
  }
  char piece[1 << 16];
  DWORD got = 0;
  BOOL ok;
  while ((ok = ReadFile(file, piece, sizeof piece, &got, nullptr)) && got > 0)
    out->insert(out->end(), piece, piece + got);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!ok) {
    fprintf(stderr, "%s: cannot read %s: %s\n", tool, path, SystemErrorWords(error, TErrorUse::kReading).c_str());
    return false;
  }
  return true;
}

}  // namespace ToolArgs
