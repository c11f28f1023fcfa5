// End to end: every notice with one answer that a player can reach takes Enter and Escape as its
// OK, as every dialog does: a port's notice (the warehouse's), the notice that the game could not
// be saved (the disk full at the first start), a score that could not be sent (no server) and the
// preferences that could not be read at start (the game run as another user: needs root and
// setpriv). Each is opened, answered with the key, and gone, the screen below it taking the
// player again. And a notice shows its whole text, however many lines it takes, and closes on its
// OK across the clock's wrap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/file_bounds.h"
#include "tests/core/base/support/loopback_server.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/local_scores.h"
#include "tests/support/golden.h"
#include "tests/support/host_file.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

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
       if (!CanRunAsOtherUser()) return false;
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
  GameWorld world(notice.asOtherUser ? ProgramFrom::kOtherUserCopy : ProgramFrom::kBuild);
  if (!notice.prepare(world)) GTEST_SKIP() << "needs root and setpriv to run the game as another user";
  Steps s = notice.reach();
  s.Locate(notice.ok).Key(key.key).Wait(10).Locate(notice.ok, notice.below);
  s.Add("diskfull off").Add("close").Wait(30).Add("quit 3");
  HarnessRun run = notice.asOtherUser
                       ? world.RunAsOtherUser(s.text)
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

// The clock counts from the system's start, and wraps after 49.7 days: a notice opened just before
// it wraps (the warehouse's, a few seconds before) closes on its OK after it, as on any other.
TEST(NoticeClockTest, ANoticeOpenedAsTheClockWrapsClosesOnItsOk) {
  GameWorld world;
  Steps s = kNotices[0].reach();
  s.Locate("noticeok").Add("clock 12000").Wait(10);
  s.Add("click noticeok").Park().Wait(10).Locate("noticeok", "portmap");
  s.Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text, "", std::to_string(0x100000000ull - 10000) + ":20");
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"noticeok", "-noticeok", "portmap"}))
      << run.report;
}

// A first start as `name', quit; `damage' then changes its files, which the next start tells of.
void FirstStartThen(GameWorld& world, const std::string& name, const std::function<void(const std::string&)>& damage) {
  Steps first;
  first.Park().Wait(10).Type(name).Key(kReturn).Wait(10).Add("close").Wait(30).Add("quit 3");
  ASSERT_EQ(world.Run(first.text).result.status, 0) << world.Log();
  damage(world.GameFolder());
}

// The save then holds that week and money and a rank the ledger has no name for: the notice says
// the week and money the game goes on with.
void DamageSave(const std::string& path, const std::string& week, const std::string& money) {
  std::string save = ReadHostFile(path);
  for (auto [key, value] : {std::pair<std::string, std::string>{"time", week}, {"money", money}, {"rank", "7"}}) {
    size_t at = save.find("\n" + key + "=n:");
    ASSERT_NE(at, std::string::npos) << key << "\n" << save;
    at += key.size() + 4;
    save.replace(at, save.find('\n', at) - at, value);
  }
  std::ofstream(path, std::ios::binary) << save;
}

// A folder deep enough that a place in it takes a notice's four lines.
std::string DeepFolder(const TempFolder& temp) {
  std::string deep = temp.Path();
  while (deep.size() < 150) deep += "/deeper";
  return deep;
}

Steps AtTheStart() {
  Steps s;
  s.Park().Wait(10);
  return s;
}

// The windows of a notice: its panel, text, date (or null), place and OK.
struct NoticeParts {
  const char *panel, *text, *date, *place, *ok;
};
constexpr NoticeParts kNotice{"noticepanel", "noticetext", "noticedate", "noticeplace", "noticeok"};
constexpr NoticeParts kPlayersNotice{"prefspanel", "prefstext", nullptr, "prefspath", "prefsok"};

struct TextCase {
  const char* name;
  int lines;       // of its text, in the body font (0: more than the screen holds)
  int placeLines;  // of its place, in the small font (0: none)
  bool deep;       // its world in a folder deep enough for a place of four lines
  std::function<void(GameWorld&)> prepare;
  std::function<Steps()> reach;
  const char* told;    // a label the notice's text begins with
  const char* golden;  // of tests/e2e/golden, or null
  NoticeParts parts = kNotice;
};

const TextCase kTexts[] = {
    {"OneLine", 1, 0, false,
     [](GameWorld& world) {
       FirstStartThen(world, "Ada", [](const std::string& folder) { std::ofstream(folder + "/ada.quill3") << ""; });
     },
     AtTheStart, "save_empty", nullptr},
    {"ThreeLinesAndTheDate", 3, 0, false, [](GameWorld&) {},
     [] {
       Steps s = FirstStart();
       ClickAt(s, kMenuPlay).Wait(10);
       s.Press(kCocoaCove).Park().Wait(120);
       ClickAt(s, kWarehouse).Wait(10);
       return s;
     },
     "notice_warehouse", nullptr},
    {"DamagedSave", 5, 0, false,
     [](GameWorld& world) {
       FirstStartThen(world, "Ada",
                      [](const std::string& folder) { DamageSave(folder + "/ada.quill3", "12", "1234"); });
     },
     AtTheStart, "save_bad_values", nullptr},
    {"DamagedSaveAtItsLongest", 6, 0, false,
     [](GameWorld& world) {
       FirstStartThen(world, "Maximiliana Rosewood", [](const std::string& folder) {
         DamageSave(folder + "/maximiliana_rosewood.quill3", "2147483647", "2147483647");
       });
     },
     AtTheStart, "save_bad_values", "tests/e2e/golden/notices_longest.png"},
    {"NotSavedWithItsPlace", 5, 4, true,
     [](GameWorld& world) {
       // A link that loops where the folder the game's folder is made in goes.
       const std::string appdata = world.File("appdata");
       std::filesystem::remove_all(appdata);
       std::filesystem::create_symlink("appdata", appdata);
     },
     [] {
       Steps s = FirstStart();
       return s.Wait(10);
     },
     "prefs_save_failed", nullptr},
    // A text the player's own string file makes longer than the screen holds.
    {"LongerThanTheScreen", 0, 0, false,
     [](GameWorld& world) {
       FirstStartThen(world, "Ada", [](const std::string& folder) {
         std::ofstream(folder + "/ada.quill3") << "";
         std::string words;
         for (int i = 0; i < 400; i++) words += "Your save was empty. ";
         std::ofstream(folder + "/strings_long.xml")
             << "<Workbook><Worksheet><Table><Row><Cell><Data>save_empty</Data></Cell><Cell><Data>" << words
             << "</Data></Cell></Row></Table></Worksheet></Workbook>";
       });
     },
     AtTheStart, "save_empty", nullptr},
    {"PlayersFileDamaged", 3, 4, true,
     [](GameWorld& world) {
       FirstStartThen(world, "Ada", [](const std::string& folder) {
         const std::string prefs = ReadHostFile(folder + "/prefs.dat");
         std::ofstream(folder + "/prefs.dat", std::ios::binary) << prefs.substr(0, prefs.size() - 4);
       });
     },
     AtTheStart, "prefs_damaged", nullptr, kPlayersNotice},
    {"PlayersFileTooLarge", 3, 4, true,
     [](GameWorld& world) {
       FirstStartThen(world, "Ada", [](const std::string& folder) {
         std::filesystem::resize_file(folder + "/prefs.dat", kPrefsMaxFileSize + 1);
       });
     },
     AtTheStart, "prefs_large", nullptr, kPlayersNotice},
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

// A window's edges as the harness's `rect' step found them (client coordinates), and its text's.
struct Edges {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Inside(const Edges& outer) const {
    return left >= outer.left && top >= outer.top && right <= outer.right && bottom <= outer.bottom;
  }
};
std::ostream& operator<<(std::ostream& out, const Edges& e) {
  return out << e.left << " " << e.top << " " << e.right << " " << e.bottom;
}
struct Placed {
  bool found = false;
  Edges window, text;
  // Whether the window's lines lie in it. A line that fills the box ends up to a pixel past its
  // right edge, centred on half pixels; text is not clipped sideways, only lines below the box
  // go unseen.
  bool HoldsItsText() const {
    return text.top >= window.top && text.bottom <= window.bottom && text.left >= window.left &&
           text.right <= window.right + 1;
  }
};

// What the last `rect NAME' step of a report found.
Placed PlacedIn(const std::string& report, const std::string& name) {
  Placed placed;
  const std::string key = ": rect " + name + ": ";
  size_t at = report.rfind(key);
  if (at == std::string::npos) return placed;
  std::istringstream line(report.substr(at + key.size(), report.find('\n', at) - at - key.size()));
  Edges &w = placed.window, &t = placed.text;
  placed.found = static_cast<bool>(line >> w.left >> w.top >> w.right >> w.bottom);
  std::string word;
  if (line >> word && word == "text") line >> t.left >> t.top >> t.right >> t.bottom;
  return placed;
}

class NoticeTextTest : public testing::TestWithParam<TextCase> {};

// Texts of one line to several, with the date under them or a place of four lines: each laid out
// whole inside its box; the box, the date or the place, and OK one below the other inside the
// panel, centred on the screen.
TEST_P(NoticeTextTest, TheWholeTextIsShown) {
  const TextCase& c = GetParam();
  const NoticeParts& parts = c.parts;
  TempFolder temp;
  GameWorld world(c.deep ? DeepFolder(temp) : temp.Path());
  ASSERT_NO_FATAL_FAILURE(c.prepare(world));
  Steps s = c.reach();
  s.Locate(parts.ok).Add(std::string("read ") + parts.text);
  for (const char* part : {parts.panel, parts.text, parts.date, parts.place, parts.ok})
    if (part) s.Add(std::string("rect ") + part);
  s.Capture(world.File("notice.png")).Key(kReturn).Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.report;
  ASSERT_EQ(Located(run.report).front(), parts.ok) << run.report;
  ASSERT_FALSE(Label(c.told).empty());
  EXPECT_EQ(ReadText(run.report, parts.text).rfind(Label(c.told).substr(0, 20), 0), 0u) << run.report;

  const Placed panel = PlacedIn(run.report, parts.panel), text = PlacedIn(run.report, parts.text),
               ok = PlacedIn(run.report, parts.ok);
  ASSERT_TRUE(panel.found && text.found && ok.found) << run.report;
  constexpr int kBodyLine = 18, kSmallLine = 15;  // the fonts' lines
  if (c.lines > 0) {
    EXPECT_EQ(text.text.bottom - text.text.top, c.lines * kBodyLine) << run.report;
    EXPECT_TRUE(text.HoldsItsText()) << "lines " << text.text << " in the box " << text.window;
  } else {
    // Shown as far as the screen has room, and said.
    EXPECT_GT(text.text.bottom, text.window.bottom) << run.report;
    EXPECT_EQ(panel.window.bottom - panel.window.top, 580) << run.report;
    EXPECT_NE(world.Log().find("The notice save_damaged_title is too long for the screen: its text is shown as far as "
                               "it fits"),
              std::string::npos)
        << world.Log();
  }
  EXPECT_TRUE(text.window.Inside(panel.window)) << "the box " << text.window << " in the panel " << panel.window;
  Edges last = text.window;  // what stands lowest so far
  const Placed date = parts.date ? PlacedIn(run.report, parts.date) : Placed();
  if (date.found && date.window.bottom > date.window.top) {  // dated
    EXPECT_GE(date.window.top, last.bottom) << run.report;
    last = date.window;
  }
  const Placed place = PlacedIn(run.report, parts.place);
  ASSERT_EQ(place.found, c.placeLines > 0) << run.report;
  if (place.found) {
    EXPECT_GE(place.window.top, last.bottom) << run.report;
    EXPECT_TRUE(place.HoldsItsText()) << "place " << place.text << " in its box " << place.window;
    EXPECT_TRUE(place.window.Inside(panel.window)) << "place " << place.window << " in the panel " << panel.window;
    EXPECT_EQ(place.text.bottom - place.text.top, c.placeLines * kSmallLine) << run.report;
    last = place.window;
  }
  EXPECT_GE(ok.window.top, last.bottom) << run.report;
  EXPECT_TRUE(ok.window.Inside(panel.window)) << "OK " << ok.window << " in the panel " << panel.window;
  EXPECT_TRUE(panel.window.Inside(Edges{0, 0, 800, 600})) << panel.window;
  EXPECT_LE(std::abs(panel.window.top + panel.window.bottom - 600), 1) << "centred: " << panel.window;
  if (c.golden) ExpectGolden(Frame(world.File("notice.png")), 800, 600, c.golden);
}

INSTANTIATE_TEST_SUITE_P(Notices, NoticeTextTest, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
