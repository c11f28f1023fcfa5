// End to end: every notice with one answer that a player can reach takes Enter and Escape as its
// OK, as every dialog does: a port's notice (the warehouse's), the notice that the game could not
// be saved (the disk full at the first start), a score that could not be sent (no server) and the
// preferences that could not be read at start (the game run as another user: needs root and
// setpriv). Each is opened, answered with the key, and gone, the screen below it taking the
// player again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/base/support/loopback_server.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/local_scores.h"
#include "tests/support/host_file.h"
#include "tests/support/other_user.h"

namespace {

constexpr int kReturn = 13, kEscape = 27;

// Spots on the screens (drawn for 800 x 600).
constexpr int kMenuPlay[] = {138, 331}, kMenuScores[] = {138, 445};
constexpr int kCocoaCove[] = {170, 420}, kWarehouse[] = {640, 300};
constexpr int kSend[] = {668, 276}, kDialogSend[] = {330, 440};

Steps& ClickAt(Steps& s, const int at[2]) { return s.Click(at[0], at[1]); }

Steps FirstStart() {
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  return s;
}

struct NoticeCase {
  const char* name;
  // The world made ready; false when this machine cannot show the notice (skipped).
  std::function<bool(GameWorld&)> prepare;
  // The steps to the notice.
  std::function<Steps()> reach;
  const char* ok;     // the notice's OK
  const char* below;  // a window of the screen the notice lay over
  bool asOtherUser;   // run as the user nobody (the preferences are root's)
};

const NoticeCase kNotices[] = {
    {"PortNotice", [](GameWorld&) { return true; },
     [] {
       Steps s = FirstStart();
       ClickAt(s, kMenuPlay).Wait(10);
       s.Press(kCocoaCove).Park().Wait(120);
       ClickAt(s, kWarehouse).Wait(10);
       return s;
     },
     "noticeok", "portmap", false},
    {"NotSaved", [](GameWorld&) { return true; },
     [] {
       Steps s;
       s.Park().Wait(10).Add("diskfull on").Type("Ada").Key(kReturn).Wait(20);
       return s;
     },
     "noticeok", "quit", false},
    {"ScoreNotSent",
     [](GameWorld& world) {
       world.SetAsset("hiscoreserver.txt", "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/go/hiscore\n");
       LocalScores(world).Client().AddLocalScore(2400, false, "1-5-3000", "");
       return true;
     },
     [] {
       Steps s = FirstStart();
       ClickAt(s, kMenuScores).Wait(10);
       ClickAt(s, kSend).Wait(5);
       ClickAt(s, kDialogSend).Add("await requests 1").Wait(200);
       return s;
     },
     "submiterrorok", "submittoserver", false},
    {"PrefsUnreadable",
     [](GameWorld& world) {
       if (geteuid() != 0 || std::system("command -v setpriv > /dev/null 2>&1") != 0) return false;
       Steps first = FirstStart();
       first.Add("close").Wait(30).Add("quit 3");
       if (world.Run(first.text).result.status != 0) return false;
       GiveFolders(world.Folders(), kOtherUserId);
       const std::string prefs = world.GameFolder() + "/prefs.dat";
       return chown(prefs.c_str(), 0, 0) == 0 && chmod(prefs.c_str(), 0600) == 0;
     },
     [] {
       Steps s;
       s.Park().Wait(10);
       return s;
     },
     "prefsok", "nameentry", true},
};

struct KeyCase {
  const char* name;
  int key;
};
const KeyCase kKeys[] = {{"Enter", kReturn}, {"Escape", kEscape}};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class NoticeKeysTest : public testing::TestWithParam<std::tuple<NoticeCase, KeyCase>> {};

TEST_P(NoticeKeysTest, TheKeyIsTheNoticesOk) {
  const NoticeCase& notice = std::get<0>(GetParam());
  const KeyCase& key = std::get<1>(GetParam());
  GameWorld world;
  if (!notice.prepare(world)) GTEST_SKIP() << "needs root and setpriv to run the game as another user";
  Steps s = notice.reach();
  s.Locate(notice.ok).Key(key.key).Wait(10).Locate(notice.ok, notice.below);
  s.Add("diskfull off").Add("close").Wait(30).Add("quit 3");
  HarnessRun run = notice.asOtherUser
                       ? world.RunAs("setpriv --reuid=65534 --regid=65534 --clear-groups", s.text)
                       : world.Run(s.text);
  if (notice.asOtherUser) GiveFolders(world.Folders(), 0);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_EQ(run.report.find("quit 3"), std::string::npos) << "the game did not end at the close button";
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{notice.ok, std::string("-") + notice.ok, notice.below}))
      << run.report;
}

INSTANTIATE_TEST_SUITE_P(Notices, NoticeKeysTest, testing::Combine(testing::ValuesIn(kNotices), testing::ValuesIn(kKeys)),
                         [](const testing::TestParamInfo<std::tuple<NoticeCase, KeyCase>>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
