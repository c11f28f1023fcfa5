// The note of a shortage, and the heap's failures inside calls to libraries that do not check
// their allocations. The C library's allocation functions are defined here: this shared library
// comes before the C library in every program that links it, so these are the ones every library
// calls. Each hands the request to the C library's own entry point (__libc_malloc and its kin,
// which need no set-up: calloc works before anything here has run, on any thread) and returns
// what it gives, a failure too, except on a thread inside a Win32UncheckedCall: there the request
// is cut from a pool mapped at load (address space only, untouched until used) and the shortage
// noted. The failure is answered in the same call, so nothing another thread takes meanwhile can
// come between. Pool blocks are never reused (once one is used the program is ending); free knows
// them by their address and leaves them, and realloc moves one out by its size, kept before it.
// calloc's pool blocks are zero, as never-used pages are. malloc_usable_size, valloc and pvalloc
// stay the C library's: nothing inside a guarded call asks them of a pool block.
#include "platform/win32/heap.h"

#include <errno.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

// The C library's own entry points. Called through the GOT, not a stub of our own, and as
// throwing nothing, so that free can end in a jump to its own: these sit under every allocation.
extern "C" {
__attribute__((noplt)) void* __libc_malloc(size_t size) noexcept;
__attribute__((noplt)) void* __libc_calloc(size_t count, size_t size) noexcept;
__attribute__((noplt)) void* __libc_realloc(void* block, size_t size) noexcept;
__attribute__((noplt)) void* __libc_memalign(size_t alignment, size_t size) noexcept;
__attribute__((noplt)) void __libc_free(void* block) noexcept;
}

namespace {

std::atomic<const char*> gPlace{nullptr};

// Enough for the calls in flight when memory runs out to finish: the decoder's heaviest call
// takes about 160 KB, and a few threads decode at once.
constexpr size_t kPoolBytes = 2u << 20;
// The pool's first byte (0 without one) and how much of it has been cut.
std::atomic<uintptr_t> gPool{0};
std::atomic<size_t> gPoolCut{0};

// The innermost guarded call's place on this thread, null outside one. Initial-exec, so that
// reading it inside malloc never allocates.
__attribute__((tls_model("initial-exec"))) thread_local const char* tUncheckedPlace = nullptr;

__attribute__((constructor)) void MapPool() {
  void* pool = mmap(nullptr, kPoolBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pool != MAP_FAILED) gPool = (uintptr_t)pool;
}

bool InPool(const void* block) {
  uintptr_t pool = gPool.load(std::memory_order_relaxed);
  return pool && (uintptr_t)block - pool < kPoolBytes;
}

// A pool block's size, kept in the word before it.
size_t& SizeOf(void* block) { return ((size_t*)block)[-1]; }

void* CutFromPool(size_t size, size_t alignment) {
  uintptr_t pool = gPool.load(std::memory_order_relaxed);
  if (!pool || size > kPoolBytes) return nullptr;
  size_t cut = gPoolCut.load();
  for (;;) {
    uintptr_t at = (pool + cut + sizeof(size_t) + alignment - 1) & ~(uintptr_t)(alignment - 1);
    size_t end = at - pool + size;
    if (end > kPoolBytes) return nullptr;
    if (gPoolCut.compare_exchange_weak(cut, end)) {
      SizeOf((void*)at) = size;
      return (void*)at;
    }
  }
}

// A request the heap refused: null outside a guarded call; inside one, a pool block and the note.
void* Refused(size_t size, size_t alignment) {
  const char* place = tUncheckedPlace;
  if (!place || (alignment & (alignment - 1)) != 0) return nullptr;
  Win32NoteOutOfMemory(place);
  void* block = CutFromPool(std::max<size_t>(size, 1), std::max<size_t>(alignment, 16));
  if (!block) errno = ENOMEM;
  return block;
}

}  // namespace

void Win32NoteOutOfMemory(const char* place) noexcept {
  const char* none = nullptr;
  gPlace.compare_exchange_strong(none, place ? place : "an unnamed place");
}

bool Win32IsOutOfMemory() noexcept { return gPlace.load(std::memory_order_relaxed) != nullptr; }

const char* Win32OutOfMemoryPlace() noexcept { return gPlace.load(); }

void Win32ForgetOutOfMemory() noexcept { gPlace = nullptr; }

Win32UncheckedCall::Win32UncheckedCall(const char* place) noexcept : mOuter(tUncheckedPlace) {
  // Guarded before the note is read: a note another thread makes from here on finds the call
  // already served by the pool.
  tUncheckedPlace = place ? place : "a library";
  mAllowed = gPool.load(std::memory_order_relaxed) != 0 && !Win32IsOutOfMemory();
}

Win32UncheckedCall::~Win32UncheckedCall() { tUncheckedPlace = mOuter; }

#define ORVELLA_HEAP_EXPORT extern "C" __attribute__((visibility("default")))

ORVELLA_HEAP_EXPORT void* malloc(size_t size) noexcept {
  void* block = __libc_malloc(size);
  return __builtin_expect(block != nullptr, 1) ? block : Refused(size, 16);
}

ORVELLA_HEAP_EXPORT void* calloc(size_t count, size_t size) noexcept {
  void* block = __libc_calloc(count, size);
  size_t total;
  if (block || __builtin_mul_overflow(count, size, &total)) return block;
  return Refused(total, 16);
}

ORVELLA_HEAP_EXPORT void* realloc(void* block, size_t size) noexcept {
  if (!InPool(block)) {
    void* moved = __libc_realloc(block, size);
    // Null for a size of 0 means the block was freed.
    if (moved || size == 0 || !tUncheckedPlace) return moved;
    moved = Refused(size, 16);
    if (moved && block) {
      std::memcpy(moved, block, std::min(malloc_usable_size(block), size));
      __libc_free(block);
    }
    return moved;
  }
  if (size == 0) return nullptr;  // freed, as the C library does with a size of 0
  void* moved = malloc(size);
  if (moved) std::memcpy(moved, block, std::min(SizeOf(block), size));
  return moved;
}

ORVELLA_HEAP_EXPORT void free(void* block) noexcept {
  if (!InPool(block)) __libc_free(block);
}

ORVELLA_HEAP_EXPORT void* memalign(size_t alignment, size_t size) noexcept {
  void* block = __libc_memalign(alignment, size);
  return block ? block : Refused(size, alignment);
}

ORVELLA_HEAP_EXPORT void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

ORVELLA_HEAP_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = __libc_memalign(alignment, size);
  if (!block) block = Refused(size, alignment);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}
