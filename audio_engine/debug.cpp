// Trace switches and the message box.
#include "audio_engine/debug.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

#include "audio_engine/name_id.h"
#include "platform/win32/error_words.h"
#include "platform/win32/win32.h"

namespace Tarn {

const char* const kMessageTitle = "Tarn Framework Message";

namespace {
struct TraceRecord {
  bool off = false;
};
// Keyed by the tag's name identifier (the tag is a string variant in the design).
std::map<uint32_t, TraceRecord>& Switches() {
  static std::map<uint32_t, TraceRecord> switches;
  return switches;
}
std::mutex gSinkMutex;
MessageSink gSink;  // guarded by gSinkMutex
LogSink gLogSink;   // guarded by gSinkMutex
}  // namespace

void Trace(const char*, ...) {}

bool IsTraceOn(const char* tag) {
  auto it = Switches().find(NameId(tag));
  return it != Switches().end() && !it->second.off;
}
void SetTraceSwitch(const char* tag, bool off) { Switches()[NameId(tag)].off = off; }
void ClearTraceSwitches() { Switches().clear(); }

void SetMessageSink(MessageSink sink) {
  std::lock_guard<std::mutex> lock(gSinkMutex);
  gSink = std::move(sink);
}

void SetLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(gSinkMutex);
  gLogSink = std::move(sink);
}

namespace {
// A copy of a sink taken under its lock, so it is called without holding it.
template <class T>
T Current(const T& sink) {
  std::lock_guard<std::mutex> lock(gSinkMutex);
  return sink;
}

// Every line goes to the host, whose log listens (the platform's debug output); to standard
// error when nobody does.
void WriteLine(const std::string& line) {
  if (LogSink sink = Current(gLogSink)) return sink(line);
  ::OutputDebugStringA(("VexaAPI: " + line + "\n").c_str());
}

// A box's text as one log line: its line breaks become blanks, trailing ones go.
std::string OneLine(const char* text) {
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

void Show(const std::string& logLine, const char* text) {
  Trace("%s", text);
  WriteLine(logLine);
  if (MessageSink sink = Current(gSink)) return sink(kMessageTitle, text);
  ::MessageBoxA(nullptr, text, kMessageTitle, MB_OK);
}
}  // namespace

void Log(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteLine(text);
}

void MessageBox(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Show("Message box: " + OneLine(text), text);
}

void MessageBoxLogged(const std::string& logLine, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Show(logLine, text);
}

std::string ErrorWords(uint32_t code) { return SystemErrorWords(code, TErrorUse::kReading); }

std::string ErrorNumberWords(uint32_t code) {
  std::string text = std::to_string(code);
  if (const char* cause = SystemErrorCause(code, TErrorUse::kReading)) text += std::string(": ") + cause;
  return text;
}

}  // namespace Tarn
