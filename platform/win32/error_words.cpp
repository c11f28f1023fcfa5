#include "platform/win32/error_words.h"

#include <cstdio>

namespace {

const char* WordsFor(DWORD code, TErrorUse use) {
  bool writing = use == TErrorUse::kWriting;
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "the file is not there";
    case ERROR_PATH_NOT_FOUND: return "its folder is not there";
    case ERROR_TOO_MANY_OPEN_FILES: return "too many files are open";
    case ERROR_ACCESS_DENIED: return writing ? "the game may not write there" : "it may not be read";
    case ERROR_NOT_ENOUGH_MEMORY: return "short of memory";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    case ERROR_WRITE_FAULT: return writing ? "the disk failed to write it" : "the disk failed to read it";
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "something else stands at that name";
    case ERROR_FILENAME_EXCED_RANGE: return "its path is longer than the system allows";
    case ERROR_BAD_FILE_TYPE: return "it is no plain file";
    case ERROR_FILE_TOO_LARGE: return "the system allows no file that large";
    case ERROR_FILE_INVALID: return "the file is empty";
    case ERROR_CANT_RESOLVE_FILENAME: return "its links lead round in a loop";
    default: return nullptr;
  }
}

}  // namespace

std::string SystemErrorWords(DWORD code, TErrorUse use) {
  char text[128];
  if (const char* words = WordsFor(code, use))
    std::snprintf(text, sizeof text, "%s (error %u)", words, (unsigned)code);
  else
    std::snprintf(text, sizeof text, "error %u", (unsigned)code);
  return text;
}
