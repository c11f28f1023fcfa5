// See bound_cases.h. The reader's bytes are counted on a thread of their own, as the reader's
// thread cannot look while it is inside a read; the thread's own count (its task's rchar) leaves
// out what the counting itself reads.
#include "tests/support/bound_cases.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

uint64_t ReadWithin(const std::string& path, uint64_t most, const std::function<void()>& read) {
  const pid_t reader = (pid_t)syscall(SYS_gettid);
  const uint64_t before = BytesRead(reader);
  std::atomic<bool> done{false}, cut{false};
  std::thread counter([&] {
    while (!done) {
      if (BytesRead(reader) - before > most) {
        // Its next read meets the end: a sparse file of gigabytes would take minutes to read.
        std::error_code failed;
        std::filesystem::resize_file(path, 0, failed);
        cut = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  read();
  done = true;
  counter.join();
  const uint64_t taken = BytesRead(reader) - before;
  if (cut || taken > most)
    ADD_FAILURE() << path << " was read past " << most << " bytes" << (cut ? ", cut short under the reader" : "")
                  << ": " << taken << " read";
  return taken;
}
