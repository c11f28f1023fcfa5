// End to end: the game's folder on a read-only file system (the folder bound read-only over
// itself in a mount namespace of the run's own; skipped where `unshare -m` cannot mount). The
// preferences cannot be written as the game starts, nor the week of a journey: the player is
// told of each once, with the reason of a folder that may not be written to (the disk is
// write-protected), not that of a full disk nor a disk that would not take the file; the files
// stay as they were, and each file's failed saves are said once on standard error, in one line
// that says so. The log, which cannot be kept, says so on standard error with the same words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/host_file.h"

namespace {

constexpr int kReturn = 13;
constexpr int kBeanHarbour[] = {420, 300};

TEST(ReadOnlyFolderTest, WritesRefusedAreToldAsAFolderThatMayNotBeWritten) {
  GameWorld world;
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10).Add("click quit").Wait(20).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  const std::string folder = world.GameFolder();
  const std::string prefs = ReadHostFile(folder + "/prefs.dat"), save = ReadHostFile(folder + "/ada.quill3");
  ASSERT_FALSE(save.empty());
  const std::string readOnly = "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" \"$0\"";
  if (std::system(("unshare -m sh -c '" + readOnly + "' " + folder + " > /dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no mount namespace here";

  Steps s;
  s.Park().Wait(10).Locate("noticeok").Add("read noticetext").Add("click noticeok").Park().Wait(10);
  s.Add("click play").Park().Wait(10);
  s.Press(kBeanHarbour).Park().Wait(200).Locate("noticeok").Add("read noticetext").Add("click noticeok").Park().Wait(10);
  s.Add("click portmap").Park().Wait(10).Add("click mapmenu").Park().Wait(10);
  s.Add("click quit").Wait(20).Add("quit 3");
  std::unique_ptr<RunningTool> game =
      world.Start(s.text, "", "5000:20", "unshare -m sh -c '" + readOnly + " && exec \"$@\"' " + folder);
  ASSERT_EQ(game->Finish(PlayedMs(s.text)), 0) << game->Out();
  const std::string out = game->Out();
  EXPECT_EQ(Located(out), (std::vector<std::string>{"noticeok", "noticeok"})) << out;
  // Refused as a write-protected disk refuses it, and told so: the preferences as the game starts,
  // as the week is saved and at the end, the save at the week, as the world is left and at the
  // end, each in one line, once, the previous file kept.
  for (const char* file : {"/prefs.dat", "/ada.quill3"}) {
    const std::string line = "Could not save " + folder + file + ": cannot create " + folder + file +
                             ".tmp: the disk is write-protected (error 19); the previous file is kept\n";
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
    const std::string said = "Could not save " + folder + file + ":";
    const size_t first = out.find(said);
    EXPECT_EQ(out.find(said, first + 1), std::string::npos) << out;
  }
  EXPECT_EQ(out.find("WriteToFile:"), std::string::npos) << out;
  // The log, which cannot be kept there, says why in the same words.
  EXPECT_NE(out.find("No log is kept: " + folder + "/logfile.txt cannot be written: the disk is write-protected "
                     "(error 19).\n"),
            std::string::npos)
      << out;
  const std::vector<std::string> told = ReadTexts(out, "noticetext");
  ASSERT_EQ(told.size(), 2u) << out;
  for (const std::string& text : told) {
    for (const char* reason : {"save_reason_full", "save_reason_other"}) {
      ASSERT_FALSE(Label(reason).empty()) << reason;
      EXPECT_EQ(text.find(Label(reason)), std::string::npos) << text;
    }
    EXPECT_NE(text.find(Label("save_reason_denied")), std::string::npos) << text;
  }
  // Outside the namespace nothing changed.
  EXPECT_EQ(ReadHostFile(folder + "/prefs.dat"), prefs);
  EXPECT_EQ(ReadHostFile(folder + "/ada.quill3"), save);
}

}  // namespace
