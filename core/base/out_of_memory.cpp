// The out-of-memory note and the reserve.
#include "core/base/out_of_memory.h"

#include <atomic>
#include <cstdlib>

#include "platform/win32/heap.h"

namespace {
std::atomic<void*> gReserve{nullptr};
}  // namespace

void NoteOutOfMemory(const char* place) noexcept { Win32NoteOutOfMemory(place); }

bool IsOutOfMemory() noexcept { return Win32IsOutOfMemory(); }

const char* OutOfMemoryPlace() noexcept { return Win32OutOfMemoryPlace(); }

void KeepMemoryReserve(size_t bytes) noexcept {
  // Address space is what a limit counts: the block is never touched, so it costs no memory.
  void* block = bytes ? std::malloc(bytes) : nullptr;
  std::free(gReserve.exchange(block));
}

void ReleaseMemoryReserve() noexcept { std::free(gReserve.exchange(nullptr)); }

bool HasMemoryReserve() noexcept { return gReserve.load() != nullptr; }

void ResetOutOfMemory() noexcept {
  Win32ForgetOutOfMemory();
  ReleaseMemoryReserve();
}
