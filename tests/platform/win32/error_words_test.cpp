// The error codes of the file and internet layers in words, as log lines give them.
#include "platform/win32/error_words.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/wininet/wininet.h"

namespace {

// Each code reads as its cause with the number after it, a refusal as the file's or the place's
// as the call read or wrote; a code without words stays a bare number. Every code the internet
// layer gives for a request that failed has words of its own.
TEST(ErrorWordsTest, ACodeReadsAsItsCauseWithTheNumberAfterIt) {
  const struct {
    DWORD code;
    TErrorUse use;
    const char* words;
  } cases[] = {
      {ERROR_DISK_FULL, TErrorUse::kWriting, "the disk is full (error 112)"},
      {ERROR_ACCESS_DENIED, TErrorUse::kWriting, "the game may not write there (error 5)"},
      {ERROR_ACCESS_DENIED, TErrorUse::kReading, "it may not be read (error 5)"},
      {ERROR_FILE_TOO_LARGE, TErrorUse::kWriting, "the system allows no file that large (error 223)"},
      {ERROR_CANT_RESOLVE_FILENAME, TErrorUse::kReading, "its links lead round in a loop (error 1921)"},
      {ERROR_INTERNET_CANNOT_CONNECT, TErrorUse::kReading, "the server could not be reached (error 12029)"},
      {ERROR_INTERNET_TIMEOUT, TErrorUse::kReading, "the server did not answer in time (error 12002)"},
      {ERROR_HTTP_INVALID_SERVER_RESPONSE, TErrorUse::kReading,
       "the server's reply could not be understood (error 12152)"},
      {4242, TErrorUse::kReading, "error 4242"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SystemErrorWords(c.code, c.use), c.words);
  }
  for (DWORD code : {ERROR_INVALID_HANDLE, ERROR_INTERNET_TIMEOUT, ERROR_INTERNET_INTERNAL_ERROR,
                     ERROR_INTERNET_INVALID_URL, ERROR_INTERNET_UNRECOGNIZED_SCHEME, ERROR_INTERNET_NAME_NOT_RESOLVED,
                     ERROR_INTERNET_INVALID_OPTION, ERROR_INTERNET_INCORRECT_HANDLE_TYPE,
                     ERROR_INTERNET_CANNOT_CONNECT, ERROR_INTERNET_CONNECTION_ABORTED,
                     ERROR_INTERNET_CONNECTION_RESET, ERROR_INTERNET_SEC_CERT_DATE_INVALID,
                     ERROR_INTERNET_SEC_CERT_CN_INVALID, ERROR_INTERNET_INVALID_CA,
                     ERROR_HTTP_INVALID_SERVER_RESPONSE, ERROR_INTERNET_SECURE_FAILURE}) {
    SCOPED_TRACE(code);
    const std::string words = SystemErrorWords(code, TErrorUse::kReading);
    EXPECT_NE(words.rfind("error ", 0), 0u) << words;
    EXPECT_NE(words.find(" (error " + std::to_string(code) + ")"), std::string::npos) << words;
  }
}

}  // namespace
