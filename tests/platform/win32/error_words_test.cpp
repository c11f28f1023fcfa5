// The error codes of the file, internet, display and sound layers in words, as log lines give them.
#include "platform/win32/error_words.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/directx/dx_types.h"
#include "platform/dsound/dsound.h"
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

// The display's and the sound's results read as their causes, with the code after them where the
// line has no place of its own for it; every result the display and the sound layers give has
// words, and one they do not give stays a bare code.
TEST(ErrorWordsTest, AResultOfTheDisplayOrTheSoundReadsAsItsCause) {
  EXPECT_EQ(ResultWordsWithCode(DSERR_NODRIVER), "there is no sound device (error 0x88780078)");
  EXPECT_EQ(ResultWordsWithCode(DDERR_OUTOFVIDEOMEMORY), "out of video memory (error 0x8876017C)");
  EXPECT_EQ(ResultWordsWithCode(E_INVALIDARG), "a value given to the call is not a valid one (error 0x80070057)");
  EXPECT_EQ(ResultWordsWithCode((HRESULT)0x8876ABCD), "error 0x8876ABCD");
  EXPECT_EQ(ResultWords((HRESULT)0x8876ABCD), nullptr);
  for (HRESULT result :
       {E_FAIL, E_INVALIDARG, E_NOINTERFACE, E_NOTIMPL, E_OUTOFMEMORY, E_POINTER, DDERR_ALREADYINITIALIZED,
        DDERR_BLTFASTCANTCLIP, DDERR_CANNOTATTACHSURFACE, DDERR_CANNOTDETACHSURFACE, DDERR_CANTCREATEDC,
        DDERR_CURRENTLYNOTAVAIL, DDERR_DCALREADYCREATED, DDERR_EXCLUSIVEMODEALREADYSET, DDERR_INVALIDCAPS,
        DDERR_INVALIDDIRECTDRAWGUID, DDERR_INVALIDMODE, DDERR_INVALIDOBJECT, DDERR_INVALIDPIXELFORMAT,
        DDERR_INVALIDRECT, DDERR_NO3D, DDERR_NOCOOPERATIVELEVELSET, DDERR_NODC, DDERR_NOEXCLUSIVEMODE,
        DDERR_NOPALETTEATTACHED, DDERR_NOTFLIPPABLE, DDERR_NOTFOUND, DDERR_NOTINITIALIZED, DDERR_NOTLOCKED,
        DDERR_OUTOFVIDEOMEMORY, DDERR_PRIMARYSURFACEALREADYEXISTS, DDERR_SURFACEBUSY, DDERR_SURFACELOST,
        DDERR_SURFACENOTATTACHED, DDERR_UNSUPPORTEDMODE, DDERR_WASSTILLDRAWING, DDERR_WRONGMODE,
        D3DERR_INVALIDPRIMITIVETYPE, D3DERR_INVALIDVERTEXFORMAT, D3DERR_INVALIDVERTEXTYPE, D3DERR_NOTINBEGIN,
        D3DERR_SCENE_BEGIN_FAILED, D3DERR_SCENE_END_FAILED, D3DERR_SCENE_IN_SCENE, D3DERR_SCENE_NOT_IN_SCENE,
        D3DERR_SURFACENOTINVIDMEM, D3DERR_TEXTURE_BADSIZE, D3DERR_VIEWPORTDATANOTSET, DSERR_ALLOCATED,
        DSERR_BADFORMAT, DSERR_BUFFERLOST, DSERR_CONTROLUNAVAIL, DSERR_INVALIDCALL, DSERR_NODRIVER,
        DSERR_PRIORITYLEVELNEEDED, DSERR_UNINITIALIZED}) {
    SCOPED_TRACE((unsigned)result);
    EXPECT_NE(ResultWords(result), nullptr);
  }
  EXPECT_EQ(SystemErrorWords(ERROR_INVALID_WINDOW_HANDLE, TErrorUse::kWriting), "the window is not there (error 1400)");
}

}  // namespace
