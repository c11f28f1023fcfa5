// OutputDebugStringA and its one listener.
#include "platform/win32/debug_output.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/win32/win32.h"

namespace {
std::atomic<Win32DebugListener> gListener{nullptr};
}  // namespace

void Win32SetDebugListener(Win32DebugListener listener) noexcept { gListener = listener; }

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  // A listener, once set, takes the text in place of standard error, so each text is written once,
  // not twice.
  if (Win32DebugListener listener = gListener.load()) return listener(text);
  size_t length = std::strlen(text);
  // Adds a newline only when the text lacks one, so an empty text prints a bare newline.
  std::fprintf(stderr, "%s%s", text, length && text[length - 1] == '\n' ? "" : "\n");
}
