// A call that might wait on a pipe (a FIFO) for good, guarded so that a test meets a hang as a
// failure rather than as its time-out: the call runs on a thread of its own; when that thread is
// seen waiting on a pipe (where the kernel says it sleeps), or the call has not returned within the
// guard (for a wait in a process it started), the pipe is opened and closed at both ends until the
// call goes on, and the guard reports that it waited.
#pragma once

#include <functional>
#include <string>

// The guard, in real time as a normal build needs it (stretched for the sanitizer builds, see
// guard.h): the calls return within a few tenths of a second on a loaded machine, a program they
// run included.
inline constexpr int kCallReturnsMs = 10000;

bool ReturnsWithoutWaiting(const std::string& fifo, const std::function<void()>& call,
                           int guardMs = kCallReturnsMs);
