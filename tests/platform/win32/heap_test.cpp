// The heap short of memory inside a call to a library that does not check its allocations (the
// Vorbis decoder): in a child process that has none left, a refused allocation is null outside
// such a call, as ever; inside one it is cut from the pool kept aside, by each of the C library's
// ways to allocate, and the shortage is noted, so that no further call is made.
#include <gtest/gtest.h>

#include <malloc.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/win32/heap.h"
#include "tests/support/short_memory.h"

namespace {

bool Aligned(const void* block, size_t alignment) { return block && (uintptr_t)block % alignment == 0; }

bool AllIs(const void* block, size_t size, unsigned char value) {
  for (size_t i = 0; i < size; i++)
    if (((const unsigned char*)block)[i] != value) return false;
  return true;
}

bool NotedFor(const char* place) { return Win32IsOutOfMemory() && std::strcmp(Win32OutOfMemoryPlace(), place) == 0; }

struct Case {
  const char* name;
  std::function<bool()> body;
};

TEST(Heap, ARefusedAllocationInsideAnUncheckedCallIsServedFromThePoolAndNoted) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators answer for their own failures";
#endif
  // A block of the heap made while memory lasts, for realloc to move into the pool.
  unsigned char* early = (unsigned char*)std::malloc(3000);
  ASSERT_NE(early, nullptr);
  std::memset(early, 0x5A, 3000);
  const Case cases[] = {
      {"outside a call: null, and nothing noted",
       [] { return std::malloc(1 << 16) == nullptr && std::calloc(1, 1 << 16) == nullptr && !Win32IsOutOfMemory(); }},
      {"malloc",
       [] {
         Win32UncheckedCall call("a test library");
         void* block = call ? std::malloc(100000) : nullptr;
         if (!block) return false;
         std::memset(block, 1, 100000);
         return NotedFor("a test library");
       }},
      {"calloc, zero",
       [] {
         Win32UncheckedCall call("a test library");
         void* block = std::calloc(1000, 40);
         return block && AllIs(block, 40000, 0) && NotedFor("a test library");
       }},
      {"realloc of a pool block, its bytes kept",
       [] {
         Win32UncheckedCall call("a test library");
         unsigned char* block = (unsigned char*)std::malloc(5000);
         if (!block) return false;
         std::memset(block, 7, 5000);
         block = (unsigned char*)std::realloc(block, 50000);
         if (!block || !AllIs(block, 5000, 7)) return false;
         block = (unsigned char*)std::realloc(block, 100);
         return block && AllIs(block, 100, 7);
       }},
      {"realloc of a heap block, moved into the pool with its bytes",
       [&] {
         Win32UncheckedCall call("a test library");
         unsigned char* block = (unsigned char*)std::realloc(early, 300000);
         return block && AllIs(block, 3000, 0x5A) && NotedFor("a test library");
       }},
      {"aligned",
       [] {
         Win32UncheckedCall call("a test library");
         void* posix = nullptr;
         return Aligned(aligned_alloc(256, 1000), 256) && Aligned(memalign(4096, 10), 4096) &&
                posix_memalign(&posix, 64, 100) == 0 && Aligned(posix, 64) && NotedFor("a test library");
       }},
      {"free of a pool block, and more blocks after it",
       [] {
         Win32UncheckedCall call("a test library");
         void* first = std::malloc(1000);
         std::free(first);
         void* second = std::malloc(1000);
         return first && second && second != first;
       }},
      {"nested calls: the innermost place",
       [] {
         Win32UncheckedCall outer("an outer library");
         {
           Win32UncheckedCall inner("an inner library");
         }
         return std::malloc(1 << 16) != nullptr && NotedFor("an outer library");
       }},
      {"more than the pool holds: null, noted",
       [] {
         Win32UncheckedCall call("a test library");
         return std::malloc(64u << 20) == nullptr && NotedFor("a test library");
       }},
      {"once noted, no call is allowed",
       [] {
         {
           Win32UncheckedCall call("a test library");
           void* volatile block = std::malloc(1 << 16);
           std::free(block);
         }
         Win32UncheckedCall again("a test library");
         return !again;
       }},
  };
  for (const Case& c : cases) {
    ChildEnd end = InShortMemoryChild(0, c.body);
    EXPECT_TRUE(end.exited && end.status == 0) << c.name << ": " << end.Describe();
  }
  std::free(early);
}

// The guard is the calling thread's: while one thread is inside an unchecked call and served from
// the pool, another thread's refused allocation stays a failure for it to report.
TEST(Heap, AnotherThreadsRefusedAllocationStaysAFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators answer for their own failures";
#endif
  ChildEnd end = InShortMemoryChild(8u << 20, [] {
    // Started while there is room (a small stack), then left waiting for its turn.
    struct Other {
      std::atomic<bool> go{false};
      bool refused = false;
    } other;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64u << 10);
    pthread_t thread;
    auto body = [](void* p) -> void* {
      Other* o = (Other*)p;
      o->go.wait(false);
      void* volatile block = std::malloc(1 << 16);
      o->refused = block == nullptr;
      return nullptr;
    };
    if (pthread_create(&thread, &attr, body, &other) != 0) return false;
    TakeAllMemoryOnAnotherThread();
    Win32UncheckedCall call("a test library");
    void* volatile served = std::malloc(1 << 16);
    other.go = true;
    other.go.notify_all();
    pthread_join(thread, nullptr);
    return served != nullptr && other.refused;
  });
  EXPECT_TRUE(end.exited && end.status == 0) << end.Describe();
}

// With memory, a call is allowed and nothing is noted; once the program is short of memory,
// noted anywhere, none is.
TEST(Heap, AnUncheckedCallIsAllowedUntilTheProgramIsShortOfMemory) {
  {
    Win32UncheckedCall call("a test library");
    EXPECT_TRUE(call);
    std::free(std::malloc(1 << 20));
  }
  EXPECT_FALSE(Win32IsOutOfMemory());
  Win32NoteOutOfMemory("a script");
  Win32UncheckedCall call("a test library");
  EXPECT_FALSE(call);
  EXPECT_STREQ(Win32OutOfMemoryPlace(), "a script");
  Win32ForgetOutOfMemory();
}

}  // namespace
