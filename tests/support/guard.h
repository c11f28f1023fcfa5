// Real-time guards: how long a test waits on another process (or a thread) before it calls the
// wait a hang. Each is written for a normal build on a loaded machine; the sanitizer builds run
// the same programs several times slower, so the build gives the factor (ORVELLA_GUARD_SCALE)
// and every guard is stretched by it: only a hang meets a guard, in any build.
#pragma once

#ifndef ORVELLA_GUARD_SCALE
#define ORVELLA_GUARD_SCALE 1
#endif

inline constexpr int kGuardScale = ORVELLA_GUARD_SCALE;

// A guard of `ms` milliseconds as a normal build would need it, for this build.
constexpr int GuardMs(int ms) { return ms * kGuardScale; }
