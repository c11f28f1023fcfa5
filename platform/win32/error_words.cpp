#include "platform/win32/error_words.h"

#include <cstdio>

#include "platform/wininet/wininet.h"

namespace {

// The internet layer's codes, those it gives for a request that failed (its errors begin at
// 12000, apart from the file layer's).
const char* InternetWordsFor(DWORD code) {
  switch (code) {
    case ERROR_INTERNET_TIMEOUT: return "the server did not answer in time";
    case ERROR_INTERNET_INTERNAL_ERROR: return "the internet layer met an error of its own";
    case ERROR_INTERNET_INVALID_URL: return "the address is not a valid one";
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return "the address is neither an http nor an https one";
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return "the server's name could not be found";
    case ERROR_INTERNET_INVALID_OPTION: return "the internet layer has no such option";
    case ERROR_INTERNET_INCORRECT_HANDLE_TYPE: return "the handle is of another kind than the call takes";
    case ERROR_INTERNET_CANNOT_CONNECT: return "the server could not be reached";
    case ERROR_INTERNET_CONNECTION_ABORTED: return "the connection was cut off";
    case ERROR_INTERNET_CONNECTION_RESET: return "the connection was reset";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID: return "the server's certificate has expired or is not yet valid";
    case ERROR_INTERNET_SEC_CERT_CN_INVALID: return "the server's certificate is for another name";
    case ERROR_INTERNET_INVALID_CA: return "the server's certificate is not one the system trusts";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return "the server's reply could not be understood";
    case ERROR_INTERNET_SECURE_FAILURE: return "the secure connection could not be made";
    default: return nullptr;
  }
}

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
    case ERROR_INVALID_HANDLE: return "the handle is not a valid one";
    default: return InternetWordsFor(code);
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
