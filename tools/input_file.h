// A tool's input file read whole, or a clear word on standard error of why it could not be: a
// folder, a file that does not open, a read that fails. Never an exception out of main.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace ToolArgs {

inline bool ReadInputFile(const char* tool, const char* path, std::vector<char>* out) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    fprintf(stderr, "%s: %s is a folder, not a file\n", tool, path);
    return false;
  }
  FILE* file = fopen(path, "rb");
  if (!file) {
    fprintf(stderr, "%s: cannot open %s: %s\n", tool, path, strerror(errno));
    return false;
  }
  char piece[1 << 16];
  size_t got;
  while ((got = fread(piece, 1, sizeof piece, file)) > 0) out->insert(out->end(), piece, piece + got);
  int error = ferror(file) ? errno : 0;
  fclose(file);
  if (error) {
    fprintf(stderr, "%s: cannot read %s: %s\n", tool, path, strerror(error));
    return false;
  }
  return true;
}

}  // namespace ToolArgs
