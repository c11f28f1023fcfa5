/*
 * Turns error codes into short English phrases, with or without the number. SystemErrorCause and
 * SystemErrorWords both look the code up through WordsFor, which knows the file layer's codes and
 * passes the rest to InternetWordsFor. ResultWords does the same for the display and sound results
 * (HRESULTs), and ResultWordsWithCode formats them. The bare lookups return null for an unknown
 * code, so their callers must handle null, while the formatting calls fall back to the number
 * alone.
 */
#include "platform/win32/error_words.h"

#include <cstdio>

#include "platform/directx/dx_types.h"
#include "platform/dsound/dsound.h"
#include "platform/wininet/wininet.h"

namespace {

// The internet layer's codes, those it gives for a request that failed (its errors begin at
// 12000, apart from the file layer's).
const char* InternetWordsFor(DWORD code) {
  // Any code not listed here returns null, which is also what WordsFor returns for a code that
  // neither table knows.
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

// Checks the file layer's codes first and falls back to the internet table, so one lookup serves
// both layers.
const char* WordsFor(DWORD code, TErrorUse use) {
  // Only the access-denied and write-fault cases read this flag; every other code reads the same
  // for a read and a write.
  bool writing = use == TErrorUse::kWriting;
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "the file is not there";
    case ERROR_PATH_NOT_FOUND: return "its folder is not there";
    case ERROR_TOO_MANY_OPEN_FILES: return "too many files are open";
    // Worded for the folder-hold check, which fails a write with this code when a followed folder
    // is now another's, not for a file another program has open.
    case ERROR_SHARING_VIOLATION: return "its folder was made again by another copy of the game or by someone else";
    case ERROR_ACCESS_DENIED: return writing ? "the game may not write there" : "it may not be read";
    case ERROR_NOT_ENOUGH_MEMORY: return "short of memory";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    case ERROR_WRITE_FAULT: return writing ? "the disk failed to write it" : "the disk failed to read it";
    // Both disk-full codes share one phrase, so a caller need not tell them apart.
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return "the disk is full";
    // Both codes share one phrase, since what stands at the name may be a file or a folder.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "something else stands at that name";
    case ERROR_FILENAME_EXCED_RANGE: return "its path is longer than the system allows";
    case ERROR_BAD_FILE_TYPE: return "it is no plain file";
    case ERROR_FILE_TOO_LARGE: return "the system allows no file that large";
    // The file-mapping call sets this code when it is asked to map an empty file, hence these
    // words.
    case ERROR_FILE_INVALID: return "the file is empty";
    // Files report a loop of links (ELOOP) with this code, so the words describe that case.
    case ERROR_CANT_RESOLVE_FILENAME: return "its links lead round in a loop";
    case ERROR_INVALID_HANDLE: return "the handle is not a valid one";
    case ERROR_INVALID_WINDOW_HANDLE: return "the window is not there";
    default: return InternetWordsFor(code);
  }
}

}  // namespace

// Gives the phrase alone with no number, or null when neither table knows the code.
const char* SystemErrorCause(DWORD code, TErrorUse use) { return WordsFor(code, use); }

std::string SystemErrorWords(DWORD code, TErrorUse use) {
  // The longest phrase plus a ten-digit code fits in 128 bytes, and snprintf would cut a longer
  // text short rather than overrun the buffer.
  char text[128];
  // For example, ERROR_DISK_FULL (112) gives "the disk is full (error 112)", and an unknown code
  // 5000 gives "error 5000".
  if (const char* words = WordsFor(code, use))
    std::snprintf(text, sizeof text, "%s (error %u)", words, (unsigned)code);
  else
    std::snprintf(text, sizeof text, "error %u", (unsigned)code);
  // The local buffer is copied into the returned std::string, so nothing points into the stack
  // once the call returns.
  return text;
}

// Returns null for any result not listed here, success codes included, and ResultWordsWithCode
// then prints the hex code alone.
const char* ResultWords(HRESULT result) {
  switch (result) {
    // The shared results, which the display's and the sound's names alias.
    case E_FAIL: return "the call failed without saying why";
    case E_INVALIDARG: return "a value given to the call is not a valid one";
    case E_NOINTERFACE: return "the object has no such interface";
    case E_NOTIMPL: return "the call is not supported";
    case E_OUTOFMEMORY: return "short of memory";
    case E_POINTER: return "a pointer given to the call is not a valid one";
    // The display's.
    case DDERR_ALREADYINITIALIZED: return "the display was set up already";
    case DDERR_BLTFASTCANTCLIP: return "a fast copy cannot be clipped";
    case DDERR_CANNOTATTACHSURFACE: return "the surface cannot be attached";
    case DDERR_CANNOTDETACHSURFACE: return "the surface cannot be detached";
    case DDERR_CANTCREATEDC: return "no drawing context could be made for the surface";
    case DDERR_CURRENTLYNOTAVAIL: return "the display cannot do that now";
    case DDERR_DCALREADYCREATED: return "the surface's drawing context is taken already";
    case DDERR_EXCLUSIVEMODEALREADYSET: return "another program holds the display";
    case DDERR_INVALIDCAPS: return "the surface's capabilities do not go together";
    case DDERR_INVALIDDIRECTDRAWGUID: return "no display has that identifier";
    case DDERR_INVALIDMODE: return "the display has no such mode";
    case DDERR_INVALIDOBJECT: return "the object is not a valid one";
    case DDERR_INVALIDPIXELFORMAT: return "the pixel format is not a valid one";
    case DDERR_INVALIDRECT: return "the rectangle is not a valid one";
    case DDERR_NO3D: return "the display cannot draw in 3D";
    case DDERR_NOCOOPERATIVELEVELSET: return "the display was not given a cooperative level";
    case DDERR_NODC: return "the surface has no drawing context";
    case DDERR_NOEXCLUSIVEMODE: return "the call needs the display to itself";
    case DDERR_NOPALETTEATTACHED: return "the surface has no palette";
    case DDERR_NOTFLIPPABLE: return "the surface cannot be flipped";
    case DDERR_NOTFOUND: return "what was asked for is not there";
    case DDERR_NOTINITIALIZED: return "the display was not set up";
    case DDERR_NOTLOCKED: return "the surface is not locked";
    case DDERR_OUTOFVIDEOMEMORY: return "out of video memory";
    case DDERR_PRIMARYSURFACEALREADYEXISTS: return "the screen's surface was made already";
    case DDERR_SURFACEBUSY: return "the surface is busy";
    // The phrase says only what happened and leaves recovery to the caller that logs it.
    case DDERR_SURFACELOST: return "the surface was lost";
    case DDERR_SURFACENOTATTACHED: return "the surface is not attached";
    case DDERR_UNSUPPORTEDMODE: return "the display does not support that mode";
    case DDERR_WASSTILLDRAWING: return "the display was still drawing";
    case DDERR_WRONGMODE: return "the surface was made in another display mode";
    case D3DERR_INVALIDPRIMITIVETYPE: return "the primitive's type is not a valid one";
    case D3DERR_INVALIDVERTEXFORMAT: return "the vertex format is not a valid one";
    case D3DERR_INVALIDVERTEXTYPE: return "the vertex type is not a valid one";
    case D3DERR_NOTINBEGIN: return "no drawing was begun";
    case D3DERR_SCENE_BEGIN_FAILED: return "the scene could not be begun";
    case D3DERR_SCENE_END_FAILED: return "the scene could not be ended";
    case D3DERR_SCENE_IN_SCENE: return "a scene was begun already";
    case D3DERR_SCENE_NOT_IN_SCENE: return "no scene was begun";
    case D3DERR_SURFACENOTINVIDMEM: return "the surface is not in video memory";
    case D3DERR_TEXTURE_BADSIZE: return "the texture's size is not a valid one";
    case D3DERR_VIEWPORTDATANOTSET: return "the viewport was not set";
    // The sound's.
    case DSERR_ALLOCATED: return "the sound device is taken by another program";
    case DSERR_BADFORMAT: return "the sound device does not take that format";
    case DSERR_BUFFERLOST: return "the sound buffer was lost";
    case DSERR_CONTROLUNAVAIL: return "the sound buffer has no such control";
    case DSERR_INVALIDCALL: return "the call is not a valid one now";
    case DSERR_NODRIVER: return "there is no sound device";
    case DSERR_PRIORITYLEVELNEEDED: return "the sound device needs a higher cooperative level";
    case DSERR_UNINITIALIZED: return "the sound device was not set up";
    default: return nullptr;
  }
}

// Follows the same pattern as SystemErrorWords, but prints the code in hexadecimal to match how
// HRESULTs are usually written.
std::string ResultWordsWithCode(HRESULT result) {
  char text[128];
  // The unsigned cast prints a failing result as eight hex digits; E_FAIL, for example, reads
  // "(error 0x80004005)" rather than as a negative number.
  if (const char* words = ResultWords(result))
    std::snprintf(text, sizeof text, "%s (error 0x%08X)", words, (unsigned)result);
  else
    std::snprintf(text, sizeof text, "error 0x%08X", (unsigned)result);
  // Copied into the returned string like the system version, so callers may keep the text for as
  // long as they need it.
  return text;
}
