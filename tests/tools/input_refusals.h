// What the dumping tools refuse to read, shared by their tests: a missing file (or folder, a link to
// nothing, a link that loops: in the platform layer's words with the code, as the game says them),
// a folder, a pipe, a device and a file larger than the game reads, each said in words with exit
// status 1, at once (a pipe is never waited on for a writer that may not come, a large file never
// read whole); and a file the tool may not read, said alike however it is kept from it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fifo_guard.h"
#include "tests/support/other_user.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

// A few times what a tool takes to read a file at its limit: a tool that read a large file whole
// would run out of it at once, where without a bound it takes gigabytes and minutes.
constexpr size_t kToolAddressSpace = 256u << 20;

// `limit`: the most the game reads; `tooLarge`: the tool's words on what the game does with a
// larger file; `atLimit`: what it says of a file of that many zero bytes, which it reads.
inline void ExpectInputsRefused(const std::string& tool, size_t limit, const std::string& tooLarge,
                                const std::string& atLimit) {
  TempFolder folder;
  const std::string missing = folder.File("missing.dat"), pipe = folder.File("pipe.dat");
  const std::string dangling = folder.File("dangling.dat"), loop = folder.File("loop.dat");
  const std::string unfoldered = folder.Path() + "/gone/in.dat";
  ASSERT_EQ(symlink(missing.c_str(), dangling.c_str()), 0);
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const std::string over = folder.File("over.dat"), huge = folder.File("huge.dat"), at = folder.File("at.dat");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Sparse: quick to make, and read as zeros.
  for (const auto& [path, size] : {std::pair{over, limit + 1}, {huge, (size_t)10 << 30}, {at, limit}}) {
    std::ofstream{path};
    std::filesystem::resize_file(path, size);
  }
  const std::string larger = " is larger than " + std::to_string(limit) + " bytes; " + tooLarge;
  const struct {
    std::string path, said;
    int status;
  } cases[] = {
      {missing, "cannot open " + missing + ": the file is not there (error 2)", 1},
      {dangling, "cannot open " + dangling + ": the file is not there (error 2)", 1},
      {unfoldered, "cannot open " + unfoldered + ": its folder is not there (error 3)", 1},
      {loop, "cannot open " + loop + ": its links lead round in a loop (error 1921)", 1},
      {folder.Path(), folder.Path() + " is a folder, not a file", 1},
      {pipe, pipe + " is a pipe, not a file", 1},
      {"/dev/null", "/dev/null is a device, not a file", 1},
      {over, over + larger, 1},
      {huge, huge + larger, 1},
      {at, at + atLimit, 1},
  };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string bound;  // the sanitizers' own address space is beyond any limit
#else
  const std::string bound = "prlimit --as=" + std::to_string(kToolAddressSpace) + " -- ";
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ToolResult r;
    EXPECT_TRUE(ReturnsWithoutWaiting(
        pipe, [&] { r = RunCommand(bound + ToolPath(tool) + " Rk47vbnwJAAA " + c.path); }));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, tool + ": " + c.said + "\n");
  }
}

// A file the tool may not read, whether its own mode or a folder on its way keeps the tool out, is
// said in the same words. The tool runs as another user (tests run as root, who reads everything),
// from the build installed where that user can reach it, in a folder handed to that user.
inline void ExpectUnreadableSaidAlike(const std::string& tool) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run the tool as another user";
  TempFolder folder;
  const std::string own = folder.File("own.dat"), theirs = folder.File("theirs.dat");
  const std::string shut = folder.File("shut/in.dat");
  for (const std::string& path : {own, theirs, shut}) std::ofstream{path};
  // The other user's folder, with a file and a folder of root's in it; root's again after.
  struct Given {
    std::string folder;
    ~Given() { GiveFolders({folder}, 0); }
  } given{folder.Path()};
  GiveFolders({folder.Path()}, kOtherUserId);
  for (const std::string& path : {theirs, folder.File("shut")}) ASSERT_EQ(lchown(path.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 0600), 0);
  ASSERT_EQ(chmod(folder.File("shut").c_str(), 0700), 0);
  auto asOther = [&](const std::string& path) {
    return RunCommand(AsOtherUser() + " " + OtherUserToolPath(tool) + " Rk47vbnwJAAA " + path);
  };
  // Its own file read first: the words below are the file's, not the tool's or the folder's.
  ToolResult reached = asOther(own);
  ASSERT_TRUE(reached.out.rfind(tool + ": " + own, 0) == 0 && reached.out.find("cannot open") == std::string::npos)
      << "the other user cannot reach the tool or the test's folder: " << reached.out;
  for (const std::string& path : {theirs, shut}) {
    SCOPED_TRACE(path);
    ToolResult r = asOther(path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tool + ": cannot open " + path + ": it may not be read (error 5)\n");
  }
}
