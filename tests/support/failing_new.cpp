// The replaceable global operator new and delete over malloc, with the per-thread failure switch.
#include "tests/support/failing_new.h"

#include <cstdlib>
#include <new>

namespace {
// Allocations left on this thread before refusing: each one counts it down, and at 0 every one
// throws until Disarm sets it back to -1; FailAfter(2) lets two through, then the third throws.
thread_local int tAllowed = -1;  // -1: not armed
thread_local int tRefused = 0;

void* Allocate(std::size_t size) {
  if (tAllowed == 0) {
    tRefused++;
    throw std::bad_alloc();
  }
  if (tAllowed > 0) tAllowed--;
  // A zero-byte request asks malloc for one byte, so new still answers a pointer of its own.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

namespace FailingNew {
void FailAfter(int allowed) {
  // A negative count is taken as 0, so the next allocation already fails.
  tAllowed = allowed < 0 ? 0 : allowed;
  tRefused = 0;
}
void Disarm() { tAllowed = -1; }
int Refused() { return tRefused; }
}  // namespace FailingNew

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every allocation here came from malloc, so free releases it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
