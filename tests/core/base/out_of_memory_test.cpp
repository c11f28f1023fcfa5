// The framework's note of a shortage is the platform layer's: a worker thread that ran out of
// memory is seen by the game's loop, which ends the game in order.
#include <gtest/gtest.h>

#include <new>

#include "core/base/out_of_memory.h"
#include "platform/win32/win32.h"

namespace {

TEST(OutOfMemory, AWorkerThreadThatRanOutIsTheProgramsShortage) {
  ResetOutOfMemory();
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { throw std::bad_alloc(); }, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_TRUE(IsOutOfMemory());
  EXPECT_STREQ(OutOfMemoryPlace(), "a worker thread");
  NoteOutOfMemory("a script");  // the first place is kept
  EXPECT_STREQ(OutOfMemoryPlace(), "a worker thread");
  ResetOutOfMemory();
  EXPECT_FALSE(IsOutOfMemory());
  EXPECT_EQ(OutOfMemoryPlace(), nullptr);
}

}  // namespace
