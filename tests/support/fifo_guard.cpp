// See fifo_guard.h.
#include "tests/support/fifo_guard.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/support/guard.h"

namespace {

// Whether the thread `tid` of this process sleeps where the kernel holds a pipe's reader or writer
// (its open waiting for the other end, or a read or write waiting for it): a call that never waits
// on a pipe is never seen there. False where the kernel does not tell.
bool WaitsOnAPipe(pid_t tid) {
  std::ifstream wchan("/proc/self/task/" + std::to_string(tid) + "/wchan");
  std::string where;
  wchan >> where;
  return where == "wait_for_partner" || where == "pipe_read" || where == "pipe_write";
}

}  // namespace

bool ReturnsWithoutWaiting(const std::string& fifo, const std::function<void()>& call, int guardMs) {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;  // guarded by lock
  std::atomic<pid_t> caller{0};
  std::thread calling([&] {
    caller = (pid_t)syscall(SYS_gettid);
    call();
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    changed.notify_all();
  });
  // Seen waiting on the pipe, the call has failed at once; the guard is for a wait elsewhere (in a
  // process of its own).
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs(guardMs));
  std::unique_lock<std::mutex> hold(lock);
  bool returned = false;
  while (!(returned = changed.wait_for(hold, std::chrono::milliseconds(5), [&] { return done; })) &&
         std::chrono::steady_clock::now() < end && !(caller && WaitsOnAPipe(caller))) {
  }
  // A reader waiting for a writer, or a writer for a reader, goes on once the other end opens;
  // closed again at once, a read there ends at the end of the pipe.
  while (!done) {
    hold.unlock();
    for (int flags : {O_WRONLY, O_RDONLY}) {
      int fd = open(fifo.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
    hold.lock();
    changed.wait_for(hold, std::chrono::milliseconds(10), [&] { return done; });
  }
  hold.unlock();
  calling.join();
  return returned;
}
