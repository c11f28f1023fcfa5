// The note of a shortage: one atomic pointer, set once.
#include "platform/win32/heap.h"

#include <atomic>

namespace {
std::atomic<const char*> gPlace{nullptr};
}  // namespace

void Win32NoteOutOfMemory(const char* place) noexcept {
  const char* none = nullptr;
  gPlace.compare_exchange_strong(none, place ? place : "an unnamed place");
}

bool Win32IsOutOfMemory() noexcept { return gPlace.load(std::memory_order_relaxed) != nullptr; }

const char* Win32OutOfMemoryPlace() noexcept { return gPlace.load(); }

void Win32ForgetOutOfMemory() noexcept { gPlace = nullptr; }
