// CreateFileA when the look at what it opened fails: the open is refused with that failure's
// reason, not with one read from a look that failed. The test program has an fstat of its own,
// which the layer calls, and which fails on demand.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <fstream>

#include "platform/win32/win32.h"
#include "tests/support/temp_folder.h"

namespace {
std::atomic<bool> gFstatFails{false};
}  // namespace

extern "C" int fstat(int fd, struct stat* st) {
  static auto* real = (int (*)(int, struct stat*))dlsym(RTLD_NEXT, "fstat");
  if (gFstatFails) {
    errno = ENOMEM;  // the kernel short of memory: the one failure an open descriptor can meet
    return -1;
  }
  return real(fd, st);
}

namespace {

// A plain file there (the look before the open saw it) and none (that look failed too).
TEST(FilesFstatTest, AnOpenWhoseLookFailsIsRefusedWithThatReason) {
  TempFolder t;
  std::ofstream(t.File("there.txt")) << "kept";
  for (const char* name : {"there.txt", "new.txt"}) {
    gFstatFails = true;
    HANDLE h = CreateFileA(t.File(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    DWORD error = GetLastError();
    gFstatFails = false;
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(error, (DWORD)ERROR_NOT_ENOUGH_MEMORY) << name;
  }
}

}  // namespace
