// A forked child under RLIMIT_AS stands in for a machine short of memory.
#include "tests/support/short_memory.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

std::string ChildEnd::Describe() const {
  if (exited) return "exit " + std::to_string(status);
  return std::string("signal ") + strsignal(signal);
}

size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return (size_t)std::stoull(line.substr(7)) * 1024;
  return 0;
}

namespace {

// Takes every allocation the limit leaves, largest first, then gives back the last `room` bytes
// taken (they lie together at the top of the heap), so that the body has that much and no more.
void FillAllBut(size_t room) {
  struct Block {
    Block* next;
    size_t size;
  };
  Block* taken = nullptr;
  for (size_t size : {size_t(1) << 20, size_t(64) << 10, size_t(4) << 10, size_t(256), sizeof(Block)}) {
    while (Block* b = (Block*)std::malloc(size)) {
      b->next = taken;
      b->size = size;
      taken = b;
    }
  }
  size_t given = 0;
  while (taken && given < room) {
    Block* b = taken;
    taken = b->next;
    given += b->size;
    std::free(b);
  }
}

// The most a child's address space may grow before it is filled up.
constexpr size_t kFillRoom = 64u << 20;

}  // namespace

void TakeAllMemoryOnAnotherThread() {
  // In the one heap the program keeps under a limit (the platform sets it as it loads, before
  // this child's limit was set): a thread of a heap of its own would take none of this one's.
  mallopt(M_ARENA_MAX, 1);
  // A small stack, so that the thread itself fits in what is left.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64u << 10);
  pthread_t thread;
  if (pthread_create(&thread, &attr, [](void*) -> void* {
        FillAllBut(0);
        return nullptr;
      }, nullptr) == 0)
    pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

ChildEnd InShortMemoryChild(size_t roomBytes, const std::function<bool()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    size_t used = AddressSpaceInUse();
    if (used == 0) _exit(2);
    struct rlimit r = {(rlim_t)(used + kFillRoom), (rlim_t)(used + kFillRoom)};
    if (setrlimit(RLIMIT_AS, &r) != 0) _exit(2);
    FillAllBut(roomBytes);
    // What the body throws (memory that ran out) ends the child, never the test's framework in it.
    try {
      _exit(body() ? 0 : 1);
    } catch (...) {
      _exit(3);
    }
  }
  ChildEnd end;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return end;
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

ChildEnd InChildWithNoRoomForAThread(const std::function<bool()>& body) {
  return InShortMemoryChild(2u << 20, [&] {
    pthread_attr_t large;
    pthread_attr_init(&large);
    pthread_attr_setstacksize(&large, 16u << 20);
    pthread_setattr_default_np(&large);
    pthread_attr_destroy(&large);
    return body();
  });
}
