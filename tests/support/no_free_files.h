// A process that has used up its open files, as under a low `ulimit -n` or `prlimit --nofile`: a
// forked child whose limit on open files is the lowest descriptor free in it, so that every file
// it opens from then on fails with EMFILE, whatever the build (a sanitizer's own descriptors
// count among those it holds).
#pragma once

#include <functional>

// The undefined-behaviour sanitizer (built with the address sanitizer here) checks an object's
// type through a pipe of its own, which such a child cannot make: it takes the check for a fault
// and ends the child. Tests of such a child are skipped there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerNeedsFreeFiles = true;
#else
constexpr bool kSanitizerNeedsFreeFiles = false;
#endif

// Runs body in such a child, with its standard error sent to stderrFile when one is given (what
// the child says there, read after). True when the limit was set and body returned true.
bool InChildWithoutFreeFiles(const std::function<bool()>& body, const char* stderrFile = nullptr);
