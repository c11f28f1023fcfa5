// See fifo_guard.h.
#include "tests/support/fifo_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

bool ReturnsWithoutWaiting(const std::string& fifo, const std::function<void()>& call, int guardMs) {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;  // guarded by lock
  std::thread caller([&] {
    call();
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    changed.notify_all();
  });
  std::unique_lock<std::mutex> hold(lock);
  bool returned = changed.wait_for(hold, std::chrono::milliseconds(guardMs), [&] { return done; });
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
  caller.join();
  return returned;
}
