// The hiscoredump tool prints the text of a sound "hiscore.dat" and refuses a damaged one, saying
// one cut short as such.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/file.h"
#include "core/base/hiscore.h"
#include "core/base/settings.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/input_refusals.h"

namespace {

ToolResult Hiscoredump(const std::string& args) { return RunTool("hiscoredump", args); }

TEST(Hiscoredump, PrintsTheTextAndRefusesDamage) {
  TempFolder folder;
  ClearSettingsForTest();
  SetSetting("encryptionkey", "Rk47vbnwJAAA");
  SetSetting("version", "2.0");
  ClearFileMap();
  SetDataFolders(folder.Path().c_str(), "", "");
  std::string expected;
  {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    h.AddLocalScore(77, false, "", "");
    expected = h.BuildLocalText().c_str();
  }
  std::string file = folder.Path() + "/hiscore.dat";
  ToolResult r = Hiscoredump("Rk47vbnwJAAA " + file);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_NE(r.out.find("score=\"77\""), std::string::npos);

  std::string bytes = ReadHostFile(file);
  std::ofstream(file, std::ios::binary) << bytes.substr(0, bytes.size() - 8);
  r = Hiscoredump("Rk47vbnwJAAA " + file);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "hiscoredump: " + file + " is cut short (" + std::to_string(bytes.size() - 8) +
                       " bytes); the game ignores it\n");
  bytes[3] ^= 1;
  std::ofstream(file, std::ios::binary) << bytes;
  r = Hiscoredump("Rk47vbnwJAAA " + file);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("checksum does not match"), std::string::npos);
  EXPECT_EQ(Hiscoredump("onlyone").status, 2);
}

// What the game would not read is refused in words, exit status 1: what is no file to read (a
// missing file, a folder, a pipe, a device), a file larger than the game reads; one at that size
// is read.
TEST(Hiscoredump, RefusesWhatTheGameWouldNotRead) {
  ExpectInputsRefused("hiscoredump", kHiscoreMaxFileSize, "the game does not read it, and keeps it aside",
                      " is cut short (8388608 bytes); the game ignores it");
}

TEST(Hiscoredump, SaysAFileItMayNotReadAsTheOtherToolDoes) { ExpectUnreadableSaidAlike("hiscoredump"); }

}  // namespace
