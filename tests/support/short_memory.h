// Memory running out as it does on a machine: a child process under an address-space limit
// (RLIMIT_AS, as `ulimit -v` and prlimit set it) that took everything up to it but a little room
// for the test's body, so that allocations fail wherever that room ends, in libraries too.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// How the child ended: its exit status, or the signal that ended it.
struct ChildEnd {
  bool exited = false;
  int status = -1;
  int signal = 0;
  std::string Describe() const;
};

// Runs body in a forked child with about `roomBytes` of memory left to allocate; the child exits 0
// when body returns true, 1 when false, 3 when it throws (std::bad_alloc, say).
ChildEnd InShortMemoryChild(size_t roomBytes, const std::function<bool()>& body);

// In such a child: another thread takes every allocation left and keeps it, as a thread of the
// program would, whatever the calling thread is in; returns when it has.
void TakeAllMemoryOnAnotherThread();

// The same with too little room for a new thread's stack, whose stacks are made larger than any a
// thread that ended left to be taken again: no thread can be made there.
ChildEnd InChildWithNoRoomForAThread(const std::function<bool()>& body);

// The address space the calling process holds now (VmSize), in bytes; 0 when unknown.
size_t AddressSpaceInUse();
