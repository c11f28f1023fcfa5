// A request from outside to end the program (SIGTERM, SIGINT, SIGHUP: a shutdown, kill, Ctrl+C),
// for work of the start that runs before the game's loop, which otherwise hears it. The platform's
// implementation keeps the request and provides both (win32/platform_impl.cpp).
#pragma once

// Whether such a request has come (it is logged as it comes).
bool IsEndRequested();
// Ends the process at once with status 0, as asked: only for work that has loaded nothing yet, so
// that nothing is lost and nothing is written from what it left half made.
[[noreturn]] void EndAsRequested();
