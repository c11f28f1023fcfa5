// The error codes of the file, internet, display and sound layers in words, for log lines that
// say why a call failed rather than give a bare number. Shared by the framework and the music
// engine, so that a cause reads the same wherever it is logged.
#pragma once

#include <string>

#include "platform/win32/win32.h"

// What the failed call was doing: a refusal reads as the file's for a read ("it may not be read")
// and as the place's for a write ("the game may not write there").
enum class TErrorUse { kReading, kWriting };

// The cause in words with the code after it, "the disk is full (error 112)", "the server could
// not be reached (error 12029)"; "error N" for a code without words.
std::string SystemErrorWords(DWORD code, TErrorUse use);
// The cause alone, "the disk is full", for a text that gives the code its own way; null for a code
// without words.
const char* SystemErrorCause(DWORD code, TErrorUse use);

// A result of the display or the sound layer in words, "the surface was lost"; null for one it
// has none for (the "DX Error" line keeps its code beside them).
const char* ResultWords(HRESULT result);
// The same with the code after it, "there is no sound device (error 0x88780078)".
std::string ResultWordsWithCode(HRESULT result);
