// The engine's trace routine, trace switches and its one user-visible error channel (message box).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Tarn {

// Writes nothing in this build; kept so call sites document what the engine would say.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Trace switches by class tag ("Tarn::cVexFile"): on when listed and not switched off.
bool IsTraceOn(const char* tag);
void SetTraceSwitch(const char* tag, bool off);
void ClearTraceSwitches();

// Formats into 1024 bytes (longer text is cut), traces it, logs it (Log, on one line) and shows
// it titled "Tarn Framework Message" with an OK button.
void MessageBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same box, with a log line of its own in place of the box's text: the failure and its cause
// in words, where the box's wording stays as the engine has it.
void MessageBoxLogged(const std::string& logLine, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A system error code in words for a log line, as the platform words a failed read
// (SystemErrorWords): "too many files are open (error 4)"; a code without words is "error N".
std::string ErrorWords(uint32_t code);
// The same for a box that keeps the engine's own "Error N": the number, then the cause in words
// where it has them, "8: short of memory".
std::string ErrorNumberWords(uint32_t code);

// Where message boxes go; tests capture them. An empty sink restores the default, which shows
// the text through the platform.
using MessageSink = std::function<void(const std::string& title, const std::string& text)>;
void SetMessageSink(MessageSink sink);

extern const char* const kMessageTitle;

// Log lines for failures, bad data and refused input (a pack that cannot be mapped, a file that
// does not parse, a cycle in a project): unlike the trace they are always written, to the
// platform's debug output (the host's log listens there; standard error without it) unless a
// sink is set.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
using LogSink = std::function<void(const std::string& line)>;
void SetLogSink(LogSink sink);

}  // namespace Tarn
