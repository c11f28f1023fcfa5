// What the dumping tools refuse to read, shared by their tests: a missing file, a folder, a pipe
// and a device, each said in words with exit status 1, at once (a pipe is never waited on for a
// writer that may not come).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/fifo_guard.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

inline void ExpectInputsRefused(const std::string& tool) {
  TempFolder folder;
  const std::string missing = folder.File("missing.dat"), pipe = folder.File("pipe.dat");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::string path, said;
  } cases[] = {
      {missing, "cannot open " + missing + ": No such file or directory"},
      {folder.Path(), folder.Path() + " is a folder, not a file"},
      {pipe, pipe + " is a pipe, not a file"},
      {"/dev/null", "/dev/null is a device, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ToolResult r;
    EXPECT_TRUE(ReturnsWithoutWaiting(pipe, [&] { r = RunTool(tool, "Rk47vbnwJAAA " + c.path); }));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tool + ": " + c.said + "\n");
  }
}
