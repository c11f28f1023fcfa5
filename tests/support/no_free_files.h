// A process that has used up its open files, as under a low `ulimit -n` or `prlimit --nofile`: a
// forked child whose limit on open files is the lowest descriptor free in it, so that every file
// it opens from then on fails with EMFILE, whatever the build (a sanitizer's own descriptors
// count among those it holds).
#pragma once

#include <functional>

// Runs body in such a child, with its standard error sent to stderrFile when one is given (what
// the child says there, read after). True when the limit was set and body returned true.
bool InChildWithoutFreeFiles(const std::function<bool()>& body, const char* stderrFile = nullptr);
