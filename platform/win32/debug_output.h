// Who hears OutputDebugStringA: kept in the one shared platform library, so that what any module
// says for diagnosis (the audio engine's failures among it, which has no call of its own for
// that) reaches the program's log once the program listens. Without a listener the text goes to
// standard error, so nothing said is lost.
#pragma once

// Called on the thread that said it, from any thread; `text` is as given (a line ends in "\n").
// Null: no listener. The listener must stay callable until it is replaced.
using Win32DebugListener = void (*)(const char* text);
void Win32SetDebugListener(Win32DebugListener listener) noexcept;
