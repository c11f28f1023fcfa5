// Allocations that fail on demand, for tests of what code does short of memory. A test program
// that links failing_new.cpp gets a global operator new that, once armed on a thread, fails there
// (throws std::bad_alloc) as a machine out of memory would; other threads allocate as usual.
// Only the programs that link it have it: sanitizers keep their own operator new elsewhere.
#pragma once

namespace FailingNew {

// After `allowed` more allocations on this thread, every one fails until Disarm.
void FailAfter(int allowed);
void Disarm();
// Allocations refused on this thread since it was last armed.
int Refused();

// Armed for a scope.
class Scope {
 public:
  explicit Scope(int allowed = 0) { FailAfter(allowed); }
  ~Scope() { Disarm(); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace FailingNew
