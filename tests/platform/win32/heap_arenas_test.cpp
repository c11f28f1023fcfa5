// The heap under an address-space limit: threads that meet in it share one heap, so that the
// limit is not spent on reservations the C library makes for each thread's arena.
#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"

namespace {

// The heaps malloc_info lists ("<heap nr=" per arena).
int HeapCount() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  malloc_info(0, out);
  fclose(out);
  std::string info(text, size);
  free(text);
  int count = 0;
  for (size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1)) count++;
  return count;
}

// Run in a copy of the test program started under the limit (the heap is set as it loads).
TEST(HeapArenas, ThreadsUnderTheLimit) {
  if (!getenv("ORVELLA_HEAP_ARENAS_CHILD")) GTEST_SKIP() << "run by OneHeapUnderAnAddressSpaceLimit";
  GetTickCount();  // the layer is loaded
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++)
    threads.emplace_back([] {
      for (int i = 0; i < 1000; i++) free(malloc(100 + i));
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(HeapCount(), 1);
}

TEST(HeapArenas, OneHeapUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers have heaps of their own";
#endif
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit limit = {rlim_t(4) << 30, rlim_t(4) << 30};
    setrlimit(RLIMIT_AS, &limit);
    setenv("ORVELLA_HEAP_ARENAS_CHILD", "1", 1);
    execl("/proc/self/exe", "heap_arenas_test", "--gtest_filter=HeapArenas.ThreadsUnderTheLimit", (char*)nullptr);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
