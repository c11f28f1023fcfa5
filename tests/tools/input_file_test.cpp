// The dumping tools' reading of their input, in the process: what stands at the path changes
// between the tool's look at it and its open (at the "inputlook" point, or within the open, after
// the file layer's own look), as another program may change it, and the tool still reads no pipe
// and no more than its limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/test_control.h"
#include "tests/support/bound_cases.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/temp_folder.h"
#include "tools/input_file.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kLimit = 200000;
// What reading the counter of bytes read adds to it, at most.
constexpr uint64_t kCounterReads = 4096;

// What the test puts in the file's place at the tool's look, once; or at the open's own look, just
// before the file layer opens the path (the layer's look cannot see it then), once.
std::function<void()> gAtLook;
std::string gOpened;  // the path whose open gAtOpen waits for
std::function<void()> gAtOpen;
void OnStartPoint(const char* point) {
  if (std::string(point) != "inputlook" || !gAtLook) return;
  auto change = std::move(gAtLook);
  gAtLook = nullptr;
  change();
}
void OnOpen(const char* path) {
  if (path != gOpened || !gAtOpen) return;
  auto change = std::move(gAtOpen);
  gAtOpen = nullptr;
  change();
}

struct Read {
  bool ok = false;
  std::vector<char> bytes;
  std::string said;
  uint64_t bytesRead = 0;  // by the process meanwhile
};

// Reads `path` as the tools do, with `atLook` done at the tool's look and `atOpen` at the open's;
// guarded against a wait on a pipe there.
Read ReadAsTheTools(const std::string& path, std::function<void()> atLook, std::function<void()> atOpen) {
  Read r;
  gAtLook = std::move(atLook);
  gOpened = path;
  gAtOpen = std::move(atOpen);
  TestControl::SetStartPointHook(OnStartPoint);
  TestControl::SetFileOpenHook(OnOpen);
  testing::internal::CaptureStderr();
  bool waited = !ReturnsWithoutWaiting(path, [&] {
    uint64_t before = BytesRead();
    r.ok = ToolArgs::ReadInputFile("dump", path.c_str(), kLimit, "too large for the game", &r.bytes);
    r.bytesRead = BytesRead() - before;
  });
  r.said = testing::internal::GetCapturedStderr();
  TestControl::SetStartPointHook(nullptr);
  TestControl::SetFileOpenHook(nullptr);
  gAtLook = nullptr;
  gAtOpen = nullptr;
  EXPECT_FALSE(waited) << path << " was waited on";
  return r;
}

void WriteFile(const std::string& path, size_t size) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Whatever took the file's place since the look: a pipe is refused at once, never waited on for
// a writer, also one put there after the open's own look, which only the open itself meets; a file
// that grew past the limit is read one byte past it and no further, and refused; one past the
// limit at the look is refused before a byte of it is read.
TEST(ToolInputFile, WhatChangesAfterTheLookIsReadWithinBounds) {
  TempFolder folder;
  const std::string file = folder.File("input.dat");
  const std::string tooLarge = "dump: " + file + " is larger than 200000 bytes; too large for the game\n";
  auto pipeInstead = [&] {
    fs::remove(file);
    EXPECT_EQ(mkfifo(file.c_str(), 0600), 0);
  };
  const struct {
    const char* name;
    size_t size;                   // at the look
    std::function<void()> atLook;  // after it
    std::function<void()> atOpen;  // after the open's own look
    bool ok;
    std::string said;
    uint64_t mostRead;             // of its bytes
  } cases[] = {
      {"a pipe put in its place", 10, pipeInstead, nullptr, false,
       "dump: cannot open " + file + ": it is no plain file (error 222)\n", 0},
      {"a pipe put in its place as it is opened", 10, nullptr, pipeInstead, false,
       "dump: cannot open " + file + ": it is no plain file (error 222)\n", 0},
      {"grown past the limit", 10, [&] { fs::resize_file(file, 100 * kLimit); }, nullptr, false, tooLarge,
       kLimit + 1},
      {"grown to the limit", 10, [&] { fs::resize_file(file, kLimit); }, nullptr, true, "", kLimit},
      {"past the limit at the look", kLimit + 1, nullptr, nullptr, false, tooLarge, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    WriteFile(file, c.size);
    Read r = ReadAsTheTools(file, c.atLook, c.atOpen);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.said, c.said);
    EXPECT_EQ(r.bytes.size(), c.ok ? kLimit : 0u);
    EXPECT_LE(r.bytesRead, c.mostRead + kCounterReads);
  }
}

}  // namespace
