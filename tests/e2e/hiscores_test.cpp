// End to end: the high scores from the menu against a loopback score server. The player's own
// list (written beforehand as the game writes it), a score sent under a name that reads like
// script (the server first fails, the dialog is left and opened again: the name comes back as
// typed and nothing in it ran), then sent again and qualified, the online tables with their
// categories and scrolling; a server that holds its reply past the time limit, a score sent with
// an account that is remembered and not qualified, no server at all, and the next game's dialog
// starting with the stored login. Golden frames of the local list, the dialogs, the online
// tables and the waiting screen.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/cipher.h"
#include "core/base/xml_node.h"
#include "tests/core/base/support/loopback_server.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/local_scores.h"
#include "tests/e2e/size_limit.h"
#include "tests/support/golden.h"
#include "tests/support/host_file.h"

namespace {

const char kName[] = "a'..os.exit(3)..'\\";  // typed into the dialog as it stands
constexpr int kReturn = 13, kBackspace = 8;

// Spots on the screens (drawn for 800 x 600).
constexpr int kMenuScores[] = {138, 445};
constexpr int kSend[] = {668, 276}, kOnline[] = {668, 332}, kBack[] = {668, 540};
constexpr int kCategoryRight[] = {756, 76}, kMyScores[] = {668, 316}, kScrollDown[] = {506, 512};
constexpr int kDialogSend[] = {330, 440}, kDialogCancel[] = {470, 440}, kErrorOk[] = {400, 416};
constexpr int kAccount[] = {470, 314}, kPassword[] = {470, 350}, kRemember[] = {368, 386};

// The player's local scores, written into the game's "hiscore.dat" as the game itself does.
void AddLocalScores(const GameWorld& world, const std::vector<std::pair<int, const char*>>& scores) {
  LocalScores local(world);
  for (const auto& [score, data] : scores) local.Client().AddLocalScore(score, false, data, "");
}

// The server's replies by request: tables, scores and submissions, each list in turn (its last
// reply again once the others are used).
class ScoreServer {
 public:
  ScoreServer() {
    EXPECT_TRUE(mServer.Start());
    mServer.SetHandler([this](const HttpRequestRecord& r) {
      std::lock_guard<std::mutex> lock(mLock);
      std::string action = r.Param("action");
      if (action == "tables") return Next(mTables);
      if (action == "get") return Next(mScores);
      mSubmitted.push_back(r.Param("score"));
      return Next(mSubmits);
    });
  }
  std::string Url() { return mServer.Url("/go/hiscore"); }
  void Set(std::vector<CannedReply> tables, std::vector<CannedReply> scores, std::vector<CannedReply> submits) {
    std::lock_guard<std::mutex> lock(mLock);
    mTables = std::move(tables);
    mScores = std::move(scores);
    mSubmits = std::move(submits);
  }
  // The submitted documents' "name" (and "/password" where one went), deciphered and read.
  std::vector<std::string> SubmittedNames() {
    std::lock_guard<std::mutex> lock(mLock);
    std::vector<std::string> names;
    for (const std::string& score : mSubmitted) {
      TCipher cipher(kGameKey);
      TXmlNode document;
      TStr text = cipher.DecryptText(TStr(score.c_str()));
      document.LoadString(text.c_str(), text.Length());
      TXmlNode* element = document.GetChild("score");
      std::string name = element ? element->GetAttribute("name").c_str() : "<no score element>";
      std::string password = element ? element->GetAttribute("password").c_str() : "";
      names.push_back(password.empty() ? name : name + "/" + password);
    }
    return names;
  }
  std::vector<HttpRequestRecord> Requests() { return mServer.Requests(); }

 private:
  static CannedReply Next(std::vector<CannedReply>& replies) {
    if (replies.empty()) return CannedReply{200, "text/xml", "<hiscore/>"};
    CannedReply reply = replies.front();
    if (replies.size() > 1) replies.erase(replies.begin());
    return reply;
  }

  LoopbackServer mServer;
  std::mutex mLock;
  std::vector<CannedReply> mTables, mScores, mSubmits;
  std::vector<std::string> mSubmitted;
};

std::string Tables() {
  return "<hiscore><tables><table table=\"all\" name=\"All time\"/><table table=\"week\" name=\"This week\"/>"
         "</tables></hiscore>";
}

// 14 rows, among them a name in markup that must show as it stands.
std::string Scores() {
  std::string xml = "<hiscore><scores>";
  const char* names[] = {"Mara", "Bram", "&lt;b&gt;Lou&lt;/b&gt;", "Ines", "Otto", "Pia", "Quentin", "Rosa",
                         "Sam", "Tove", "Ugo", "Vera", "Wim", "Xan"};
  for (int i = 0; i < 14; i++)
    xml += std::string("<score name=\"") + names[i] + "\" score=\"" + std::to_string(98000 - 6500 * i) + "\" rank=\"" +
           std::to_string(i + 1) + "\" data=\"" + std::to_string(6 - i / 3) + "-" + std::to_string(20 + 3 * i) + "-" +
           std::to_string(250000 - 15000 * i) + "\" anonymous=\"" + (i % 3 ? "true" : "false") + "\"/>";
  return xml + "</scores></hiscore>";
}

Steps& ClickAt(Steps& s, const int at[2]) { return s.Click(at[0], at[1]); }

TEST(HiscoresTest, HighScoresLocallyAndOnlineWithANameThatReadsLikeScript) {
  GameWorld world;
  ScoreServer server;
  world.SetAsset("hiscoreserver.txt", server.Url() + "\n");
  AddLocalScores(world, {{7250, "3-14-18200"}, {4100, "2-9-8800"}, {1900, "1-4-2600"}});
  server.Set({{200, "text/xml", Tables()}}, {{200, "text/xml", Scores()}},
             {{200, "text/xml", "<hiscore><message>The tables are closed for a moment.</message></hiscore>"},
              {200, "text/xml", "<hiscore><score/></hiscore>"}});
  Steps s;
  // After each awaited reply, 200 frames let the window's 20 ms poll take it in.
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  ClickAt(s, kMenuScores).Wait(10).Capture(world.File("local.png"));
  // The name is sent, typed over the player's own; the server fails it; OK, the dialog is left
  // and opened again.
  ClickAt(s, kSend).Wait(5).Key(kBackspace).Key(kBackspace).Key(kBackspace).Type(kName).Wait(5);
  s.Capture(world.File("typed.png"));
  ClickAt(s, kDialogSend).Add("await requests 1").Wait(200).Capture(world.File("failed.png"));
  ClickAt(s, kErrorOk);
  ClickAt(s, kDialogCancel);
  ClickAt(s, kSend).Wait(5).Capture(world.File("reopened.png"));
  // Sent again: qualified. The dialog closes and the table asks for the categories, then scores.
  ClickAt(s, kDialogSend).Add("await requests 4").Wait(200).Capture(world.File("online.png"));
  s.Locate("categoryleft", "categoryright", "tablecaption", "category", "privacy");
  ClickAt(s, kScrollDown).Capture(world.File("scrolled.png"));
  ClickAt(s, kCategoryRight).Add("await requests 5").Wait(200).Capture(world.File("category.png"));
  s.Locate("categoryleft", "categoryright", "category");
  ClickAt(s, kMyScores).Capture(world.File("sent.png"));
  ClickAt(s, kBack).Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_EQ(run.report.find("quit 3"), std::string::npos) << "the game did not end at the close button";
  // With two tables the arrows show with the table's name between them, and step to the other;
  // there is no Privacy button (no policy page to open).
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{"categoryleft", "categoryright", "tablecaption", "category",
                                                          "-privacy", "categoryleft", "categoryright", "category"}))
      << run.report;
  std::string log = world.Log();
  for (const char* bad : {"#####", "Lua Error", "lua_resume ERROR", "ended: timed out"})
    EXPECT_EQ(log.find(bad), std::string::npos) << bad << "\n" << log;

  // The name went out twice as typed, and came back into the reopened dialog as typed.
  EXPECT_EQ(server.SubmittedNames(), (std::vector<std::string>{kName, kName}));
  EXPECT_NE(world.Prefs().find(std::string("_anonusername = ") + kName), std::string::npos) << world.Prefs();
  std::vector<uint32_t> typed = Frame(world.File("typed.png")), reopened = Frame(world.File("reopened.png"));
  EXPECT_FALSE(Differs(typed, reopened, 200, 224, 316, 252));  // the text, not the blinking caret
  ExpectGolden(typed, 800, 600, "tests/e2e/golden/hiscores_submit.png");
  // The server's message showed; the requests were the submissions, then tables and scores.
  EXPECT_TRUE(Differs(typed, Frame(world.File("failed.png")), 200, 250, 600, 400));
  auto requests = server.Requests();
  std::vector<std::string> actions;
  for (const auto& r : requests) actions.push_back(r.Param("action") + r.Param("table"));
  EXPECT_EQ(actions, (std::vector<std::string>{"submit", "submit", "tables", "getall", "getweek"}));

  std::vector<uint32_t> local = Frame(world.File("local.png")), online = Frame(world.File("online.png"));
  ExpectGolden(local, 800, 600, "tests/e2e/golden/hiscores_local.png");
  ExpectGolden(online, 800, 600, "tests/e2e/golden/hiscores_online.png");
  // Scrolling moved the rows; the second category was asked for; the sent score is no longer
  // waiting in the local list (its button is off).
  EXPECT_TRUE(Differs(online, Frame(world.File("scrolled.png")), 30, 100, 500, 520));
  EXPECT_TRUE(Differs(online, Frame(world.File("category.png")), 560, 50, 780, 110));
  EXPECT_TRUE(Differs(local, Frame(world.File("sent.png")), 580, 250, 760, 300));
}

// Send score says the score in the words of the table it stands in: a week's money, not money.
TEST(HiscoresTest, SendScoreSaysTheScoreAsTheTableDoes) {
  GameWorld world;
  AddLocalScores(world, {{157, "2-11-1736"}});
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  ClickAt(s, kMenuScores).Wait(10).Add("read score1");
  ClickAt(s, kSend).Wait(5).Add("read submitscore");
  s.Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_EQ(ReadText(run.report, "score1"), "$157 a week") << run.report;
  EXPECT_EQ(ReadText(run.report, "submitscore"), "Your score: " + ReadText(run.report, "score1")) << run.report;
}

// A server that holds its reply (20 s of real time): the table says it is asking until the HTTP
// client's time limit gives up, then says it failed; the screen stays usable. The limit runs on
// the transfer clock, which stands still under the harness until the test moves it past 60 s
// (however far the game's own clock runs meanwhile). A score sent with an account and its password, remembered,
// is answered "success" (not in the table). With the server gone the table says it cannot
// connect; back again, the next game's dialog starts with the stored login, which goes out again.
TEST(HiscoresTest, ASlowServerNoServerAndAStoredLogin) {
  GameWorld world;
  ScoreServer server;
  world.SetAsset("hiscoreserver.txt", server.Url() + "\n");
  AddLocalScores(world, {{3300, "2-6-4100"}});
  // Held past when the program gives up on it, however slow the build (the game's time limit
  // runs on the transfer clock, which the script moves on).
  CannedReply held{200, "text/xml", Tables(), 0, 0, false, GuardMs(20000)};
  server.Set({held, {200, "text/xml", Tables()}}, {{200, "text/xml", Scores()}},
             {{200, "text/xml", "<hiscore/>"}, {200, "text/xml", "<hiscore><score/></hiscore>"}});
  Steps s;
  s.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  ClickAt(s, kMenuScores).Wait(10);
  ClickAt(s, kOnline).Capture(world.File("waiting.png")).Locate("global");
  s.Add("await started 1").Add("netclock 60000").Add("await requests 1").Wait(200).Capture(world.File("timedout.png"));
  ClickAt(s, kMyScores).Capture(world.File("local.png"));
  ClickAt(s, kSend).Wait(5);
  ClickAt(s, kAccount).Type("ada42");
  ClickAt(s, kPassword).Type("cocoa");
  ClickAt(s, kRemember);
  ClickAt(s, kDialogSend).Add("await requests 4").Wait(200).Capture(world.File("success.png"));
  ClickAt(s, kBack).Add("close").Wait(30);
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  // The online view has its heading while it waits, as when the tables are shown.
  EXPECT_EQ(Located(run.report), std::vector<std::string>{"global"}) << run.report;
  EXPECT_NE(world.Log().find("HTTP request took longer than 60 s; it fails"), std::string::npos) << world.Log();
  EXPECT_EQ(server.SubmittedNames(), std::vector<std::string>{"ada42/cocoa"});
  std::vector<uint32_t> waiting = Frame(world.File("waiting.png")), timedout = Frame(world.File("timedout.png"));
  ExpectGolden(waiting, 800, 600, "tests/e2e/golden/hiscores_waiting.png");
  EXPECT_TRUE(Differs(waiting, timedout, 30, 240, 500, 330));
  EXPECT_TRUE(Differs(timedout, Frame(world.File("local.png")), 30, 100, 500, 160));
  ExpectGolden(Frame(world.File("success.png")), 800, 600, "tests/e2e/golden/hiscores_not_qualified.png");

  // No server: the table says it cannot connect, and the way back works.
  world.SetAsset("hiscoreserver.txt", "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/go/hiscore\n");
  Steps again;
  again.Park().Wait(10);
  ClickAt(again, kMenuScores).Wait(10);
  ClickAt(again, kOnline).Add("await requests 1").Wait(200).Capture(world.File("nothing.png"));
  again.Locate("categoryleft", "categoryright", "tablecaption", "error", "global");
  ClickAt(again, kBack).Add("close").Wait(30);
  run = world.Run(again.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_NE(run.report.find("await requests 1: 1 ended"), std::string::npos) << run.report;
  // No table was fetched: no arrows and no caption over an empty place, only the error under
  // the view's heading.
  EXPECT_EQ(Located(run.report),
            (std::vector<std::string>{"-categoryleft", "-categoryright", "-tablecaption", "error", "global"}))
      << run.report;
  EXPECT_FALSE(Differs(timedout, Frame(world.File("nothing.png")), 30, 240, 500, 330));

  // The server back and a new game: the dialog has the stored account and password; sent as it is.
  world.SetAsset("hiscoreserver.txt", server.Url() + "\n");
  AddLocalScores(world, {{5100, "3-8-9000"}});
  Steps login;
  login.Park().Wait(10);
  ClickAt(login, kMenuScores).Wait(10);
  ClickAt(login, kSend).Wait(5).Capture(world.File("login.png"));
  ClickAt(login, kDialogSend).Add("await requests 3").Wait(200).Capture(world.File("qualified.png"));
  ClickAt(login, kBack).Add("close").Wait(30);
  run = world.Run(login.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_EQ(server.SubmittedNames(), (std::vector<std::string>{"ada42/cocoa", "ada42/cocoa"}));
  ExpectGolden(Frame(world.File("login.png")), 800, 600, "tests/e2e/golden/hiscores_stored_login.png");
  EXPECT_TRUE(Differs(Frame(world.File("success.png")), Frame(world.File("qualified.png")), 560, 90, 780, 160));
}

// The world's ports on the map (drawn for 800 x 600).
constexpr int kCocoaCove[] = {170, 420}, kBeanHarbour[] = {420, 300};

Steps& ClickOn(Steps& s, const std::string& name) { return s.Add("click " + name).Park().Wait(10); }

// From the menu: the high scores, their first rows read (a third shows its name, if any) and
// the screen captured (unless `shot' is empty), and back.
Steps& ReadTheHighScores(Steps& s, const std::string& shot) {
  ClickOn(s, "hiscores").Wait(10);
  for (const char* row : {"name1", "info1", "score1", "name2", "info2", "score2", "name3"})
    s.Add(std::string("read ") + row);
  if (!shot.empty()) s.Capture(shot);
  return ClickOn(s, "hiscoreback");
}

// From the menu: Play, a journey to the port (a week), back to the menu by the map; then the
// high scores.
Steps& AWeekThenTheHighScores(Steps& s, const int port[2], const std::string& shot) {
  ClickOn(s, "play");
  s.Press(port).Park().Add("await window portmap").Wait(20);
  ClickOn(s, "portmap");
  ClickOn(s, "mapmenu").Wait(10);
  return ReadTheHighScores(s, shot);
}

// The save with its values replaced, as an older game or another week would have left it.
void EditSave(const GameWorld& world, const std::vector<std::pair<std::string, std::string>>& changes) {
  if (changes.empty()) return;
  std::string path = world.GameFolder() + "/ada.quill3", save = ReadHostFile(path);
  for (const auto& [from, to] : changes) {
    size_t at = save.find("\n" + from + "\n");
    ASSERT_NE(at, std::string::npos) << from << "\n" << save;
    save.replace(at + 1, from.size(), to);
  }
  std::ofstream(path, std::ios::binary) << save;
}

// What the high scores' first rows showed: "name | information | score" each.
std::vector<std::string> Rows(const std::string& report) {
  std::vector<std::string> rows;
  for (const char* i : {"1", "2", "3"}) {
    std::string name = ReadText(report, std::string("name") + i);
    if (name.empty()) break;
    rows.push_back(name + " | " + ReadText(report, std::string("info") + i) + " | " +
                   ReadText(report, std::string("score") + i));
  }
  return rows;
}

// A game's line on the high scores shows the game as it stands after each week: after its first
// week ($500 a week), after five (a save brought to week 4, then a journey) and after six with
// $1,192; one line for the game throughout, worse or better, and another player's line as it was.
// Renamed (to a name in Cyrillic letters), the player takes the game's line along. Goldens of the
// table after six weeks and after the rename.
TEST(HiscoresTest, AGamesLineShowsItAsItStandsAndGoesWithARename) {
  GameWorld world;
  LocalScores(world, "Mara").Client().AddLocalScore(1295, true, "3-14-18200", "");
  const char kMara[] = "Mara | Chocolatier, $18,200 in 14 weeks | $1,295 a week";
  const std::string kBoris = "\xd0\x91\xd0\xbe\xd1\x80\xd0\xb8\xd1\x81";
  struct Week {
    const char* name;
    std::vector<std::pair<std::string, std::string>> save;  // changed before the run
    const int* port;
    std::vector<std::string> rows;    // as the table shows them
    std::vector<std::string> scores;  // as "hiscore.dat" holds them
  };
  const Week weeks[] = {
      {"the first week", {}, kBeanHarbour,
       {kMara, "Ada | Apprentice, $500 in 1 week | $500 a week"}, {"Mara 1295 3-14-18200", "Ada 500 1-1-500"}},
      {"five weeks", {{"time=n:1", "time=n:4"}}, kCocoaCove,
       {kMara, "Ada | Apprentice, $500 in 5 weeks | $100 a week"}, {"Mara 1295 3-14-18200", "Ada 100 1-5-500"}},
      {"six weeks", {{"money=n:500", "money=n:1192"}}, kBeanHarbour,
       {kMara, "Ada | Apprentice, $1,192 in 6 weeks | $198 a week"}, {"Mara 1295 3-14-18200", "Ada 198 1-6-1192"}},
  };
  for (const Week& week : weeks) {
    SCOPED_TRACE(week.name);
    Steps s;
    s.Park().Wait(10);
    if (&week == &weeks[0]) s.Type("Ada").Key(kReturn).Wait(10);
    EditSave(world, week.save);
    AWeekThenTheHighScores(s, week.port, world.File("week.png"));
    s.Add("close").Wait(30).Add("quit 3");
    HarnessRun run = world.Run(s.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
    // Every window clicked was there; the table has no third line.
    EXPECT_EQ(Located(run.report), std::vector<std::string>{"-name3"}) << run.report;
    EXPECT_EQ(Rows(run.report), week.rows) << run.report;
    EXPECT_EQ(LocalScores(world).Entries(), week.scores);
  }
  ExpectGolden(Frame(world.File("week.png")), 800, 600, "tests/e2e/golden/hiscores_six_weeks.png");

  // Renamed from the profiles: the game's line goes under the new name, the only line it has.
  Steps s;
  s.Park().Wait(10);
  ClickOn(s, "profiles");
  ClickOn(s, "renameprofile").Key(kBackspace).Key(kBackspace).Key(kBackspace).Type(kBoris).Key(kReturn).Wait(5);
  ClickOn(s, "back");
  ReadTheHighScores(s, world.File("renamed.png")).Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_EQ(Located(run.report), std::vector<std::string>{"-name3"}) << run.report;
  EXPECT_EQ(Rows(run.report),
            (std::vector<std::string>{kMara, kBoris + " | Apprentice, $1,192 in 6 weeks | $198 a week"}))
      << run.report;
  EXPECT_EQ(LocalScores(world).Entries(), (std::vector<std::string>{"Mara 1295 3-14-18200", kBoris + " 198 1-6-1192"}));
  ExpectGolden(Frame(world.File("renamed.png")), 800, 600, "tests/e2e/golden/hiscores_renamed.png");
  EXPECT_EQ(world.Log().find("Lua Error"), std::string::npos) << world.Log();
}

// Under a limit on the size of files that the save passes and the high scores do not, two
// journeys after the first week: the save stays at week 1 (the player told), and so does the
// game's line on the high scores, then and after a start again without the limit, whose next week
// brings the line to the save's.
TEST(HiscoresTest, AGamesLineIsNeverAheadOfItsSave) {
  constexpr size_t kLimit = 650;
  GameWorld world;
  const std::string save = world.GameFolder() + "/ada.quill3", scores = world.GameFolder() + "/hiscore.dat";
  const char kWeek1[] = "Apprentice, $500 in 1 week", kWeek2[] = "Apprentice, $500 in 2 weeks";
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  AWeekThenTheHighScores(first, kBeanHarbour, "").Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(first.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_EQ(ReadTexts(run.report, "info1"), std::vector<std::string>{kWeek1}) << run.report;
  const std::string saved = ReadHostFile(save);
  ASSERT_NE(saved.find("\ntime=n:1\n"), std::string::npos) << saved;
  ASSERT_GT(saved.size(), kLimit);
  ASSERT_LT(std::filesystem::file_size(scores), kLimit);  // a line of another week would fit

  // Under the limit: to Cocoa Cove (week 2, not saved, told), back to Bean Harbour (week 3), the
  // menu (the world left) and the high scores.
  SizeLimitedRun limited(world, kLimit);
  Steps s = limited.Begin();
  s.Park().Wait(10);
  ClickOn(s, "play");
  s.Press(kCocoaCove).Park().Add("await window noticeok").Wait(20).Locate("noticeok");
  ClickOn(s, "noticeok");
  ClickOn(s, "portmap");
  s.Press(kBeanHarbour).Park().Add("await window portmap").Wait(20);
  ClickOn(s, "portmap");
  ClickOn(s, "mapmenu").Wait(10);
  ReadTheHighScores(s, "").Add("close").Wait(30).Add("quit 3");
  ASSERT_TRUE(limited.Start(s.text));
  ASSERT_EQ(limited.Finish(), 0) << limited.Out();
  EXPECT_EQ(Located(limited.Out()), (std::vector<std::string>{"noticeok", "-name2", "-info2", "-score2", "-name3"}))
      << limited.Out();
  EXPECT_EQ(ReadTexts(limited.Out(), "info1"), std::vector<std::string>{kWeek1}) << limited.Out();
  EXPECT_EQ(ReadHostFile(save), saved);
  EXPECT_EQ(LocalScores(world).Entries(), std::vector<std::string>{"Ada 500 1-1-500"});

  // Started again without it: the table as the save, week 1; a journey, and both are at week 2.
  Steps again;
  again.Park().Wait(10);
  ReadTheHighScores(again, "");
  AWeekThenTheHighScores(again, kCocoaCove, "").Add("close").Wait(30).Add("quit 3");
  run = world.Run(again.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_EQ(ReadTexts(run.report, "info1"), (std::vector<std::string>{kWeek1, kWeek2})) << run.report;
  EXPECT_EQ(ReadTexts(run.report, "score1"), (std::vector<std::string>{"$500 a week", "$250 a week"})) << run.report;
  EXPECT_NE(ReadHostFile(save).find("\ntime=n:2\n"), std::string::npos) << ReadHostFile(save);
  EXPECT_EQ(LocalScores(world).Entries(), std::vector<std::string>{"Ada 250 1-2-500"});
  EXPECT_EQ(world.Log().find("Lua Error"), std::string::npos) << world.Log();
}

// A save whose week was damaged (not a number, below 0) goes on at week 0: its game's line on the
// high scores, at week 3 before, is brought to week 0 as the game loads, and stays there through
// the save at Quit.
TEST(HiscoresTest, AGamesLineFollowsItsSaveMendedAtLoad) {
  for (const char* week : {"time=n:x", "time=n:-2"}) {
    SCOPED_TRACE(week);
    GameWorld world;
    Steps first;
    first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
    AWeekThenTheHighScores(first, kBeanHarbour, "").Add("close").Wait(30).Add("quit 3");
    HarnessRun run = world.Run(first.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
    // The line as a save at week 3 left it; the save's week damaged since.
    const std::string save = ReadHostFile(world.GameFolder() + "/ada.quill3");
    const size_t key = save.find("\ngameKey=s:");
    ASSERT_NE(key, std::string::npos) << save;
    LocalScores(world).Client().SetLocalGameScore(save.substr(key + 11, 32).c_str(), 166, "1-3-500", "");
    EditSave(world, {{"time=n:1", week}});

    Steps s;
    s.Park().Add("await window noticeok").Wait(20);
    ClickOn(s, "noticeok");
    ReadTheHighScores(s, "").Add("close").Wait(30).Add("quit 3");
    run = world.Run(s.text);
    ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
    EXPECT_EQ(Rows(run.report), std::vector<std::string>{"Ada | Apprentice, $500 in 0 weeks | $0 a week"})
        << run.report;
    EXPECT_NE(ReadHostFile(world.GameFolder() + "/ada.quill3").find("\ntime=n:0\n"), std::string::npos);
    EXPECT_EQ(LocalScores(world).Entries(), std::vector<std::string>{"Ada 0 1-0-500"});
    EXPECT_EQ(world.Log().find("Lua Error"), std::string::npos) << world.Log();
  }
}

// A game saved before games had keys (its save without one) takes over its player's line of
// those days (one a player, under the player's name, its id random): after a week the table holds
// the game once, with its new standing, the save the line's key; renamed before that, the player
// takes the line along. A line of another game of the player's (whose save lies beside) and
// another player's line stay as they were.
struct OldLineCase {
  const char* name;
  bool rename;                      // else a week
  std::vector<std::string> scores;  // as "hiscore.dat" holds them afterwards
};
const OldLineCase kOldLines[] = {
    {"AWeek", false, {"Mara 1295 3-14-18200", "Ada 250 1-2-500", "Ada 100 1-5-500"}},
    {"ARenameFirst", true, {"Mara 1295 3-14-18200", "Ada 250 1-2-500", "Bea 125 1-4-500"}},
};

void PrintTo(const OldLineCase& c, std::ostream* out) { *out << c.name; }

class OldLineTest : public testing::TestWithParam<OldLineCase> {};

TEST_P(OldLineTest, AGameFromBeforeKeysTakesOverItsPlayersLine) {
  const OldLineCase& c = GetParam();
  GameWorld world;
  const char kOtherGame[] = "fedcba9876543210fedcba9876543210";
  Steps first;
  first.Park().Wait(10).Type("Ada").Key(kReturn).Wait(10);
  ClickOn(first, "play");
  first.Press(kBeanHarbour).Park().Add("await window portmap").Wait(20);
  ClickOn(first, "portmap");
  ClickOn(first, "mapmenu").Wait(10).Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(first.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  // Ada's save as an earlier game left it: four weeks, no key; another game of hers beside it.
  const std::string path = world.GameFolder() + "/ada.quill3";
  std::string save = ReadHostFile(path);
  const size_t key = save.find("\ngameKey=s:");
  ASSERT_NE(key, std::string::npos) << save;
  std::string other = save;
  other.replace(key + 11, 32, kOtherGame);
  std::ofstream(world.GameFolder() + "/ada_old.quill3", std::ios::binary) << other;
  save.erase(key, save.find('\n', key + 1) - key);
  std::ofstream(path, std::ios::binary) << save;
  EditSave(world, {{"time=n:1", "time=n:4"}});
  // The lines as earlier games wrote them: each player's best line, its id random.
  std::filesystem::remove(world.GameFolder() + "/hiscore.dat");
  LocalScores(world, "Mara").Client().AddLocalScore(1295, true, "3-14-18200", "");
  TStr oldLine;
  {
    LocalScores ada(world, "Ada");
    ada.Client().AddLocalScore(500, true, "1-1-500", "");
    ada.Client().SetLocalGameScore(kOtherGame, 250, "1-2-500", "");
    oldLine = ada.Client().GetPlayerLines().at(0);
  }

  Steps s;
  s.Park().Wait(10);
  if (c.rename) {
    ClickOn(s, "profiles");
    ClickOn(s, "renameprofile").Key(kBackspace).Key(kBackspace).Key(kBackspace).Type("Bea").Key(kReturn).Wait(5);
    ClickOn(s, "back");
    ReadTheHighScores(s, "");
  } else {
    AWeekThenTheHighScores(s, kCocoaCove, "");
  }
  s.Add("close").Wait(30).Add("quit 3");
  run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  LocalScores after(world);
  EXPECT_EQ(after.Entries(), c.scores);
  // The game's line is the old one, its id now the save's key; the other game's keeps its own.
  const auto& lines = after.Client().GetLocalLists().begin()->second;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_STREQ(lines[1].guid.c_str(), kOtherGame);
  EXPECT_STREQ(lines[2].guid.c_str(), oldLine.c_str());
  EXPECT_NE(ReadHostFile(path).find("\ngameKey=s:" + std::string(oldLine.c_str()) + "\n"), std::string::npos)
      << ReadHostFile(path);
  EXPECT_NE(world.Log().find("High scores: the game of " + world.GameFolder() + "/ada.quill3, saved before games had keys, takes over the line "
                            "of Ada"),
            std::string::npos)
      << world.Log();
  EXPECT_EQ(world.Log().find("Lua Error"), std::string::npos) << world.Log();
}

INSTANTIATE_TEST_SUITE_P(Hiscores, OldLineTest, testing::ValuesIn(kOldLines),
                         [](const testing::TestParamInfo<OldLineCase>& info) { return std::string(info.param.name); });

// The dialog starts with the player's own name when no score has gone under a name before, so
// Send sends it at once; a name with letters beyond the single bytes the service takes is left
// for the player to type (the field empty, Send off until then), and the dialog says which
// letters, digits and signs the service takes, as it does when such a letter is typed (and
// refused), until a name the service takes is typed.
struct OwnNameCase {
  const char* name;
  const char* player;
  const char* typed;  // into the name field once the dialog is open
  const char* sent;   // nullptr: nothing (Send stays off)
  bool lettersSaid;
};
const OwnNameCase kOwnNames[] = {{"Latin", "Ada", "", "Ada", false},
                                 {"Greek", "\xce\x96\xcf\x89\xce\xae", "", nullptr, true},
                                 {"LatinWithAnAccentTyped", "Ada", "\xc3\x85", "Ada", true},
                                 {"GreekThenALatinNameTyped", "\xce\x96\xcf\x89\xce\xae", "Zoe", "Zoe", false},
                                 {"AnAccentThenALetterTyped", "Ada", "\xc3\x85" "b", "Adab", false}};

void PrintTo(const OwnNameCase& c, std::ostream* out) { *out << c.name; }

// What the hint says, line by line as its text sets them: every sign the name field takes, after
// the letters and digits, the single bytes of plain text.
std::string LettersTaken() {
  std::string text = "The score service takes only the letters A to Z and a to z without accents, the digits 0 to 9, "
                     "spaces and these signs:\n";
  for (char c = '!'; c <= '~'; c++)
    if (!isalnum((unsigned char)c)) text += std::string(text.back() == '\n' ? "" : " ") + c;
  return text;
}

// A label's text as the player reads it: its line breaks, its escaped characters as themselves
// and its no-break spaces as spaces.
std::string AsRead(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text.compare(i, 4, "<br>") == 0) {
      out += '\n';
      i += 3;
    } else if (text.compare(i, 2, "\xc2\xa0") == 0) {
      out += ' ';
      i++;
    } else {
      if (text[i] == '\\' && i + 1 < text.size()) i++;
      out += text[i];
    }
  }
  return out;
}

class SubmitNameTest : public testing::TestWithParam<OwnNameCase> {};

TEST_P(SubmitNameTest, StartsWithThePlayersOwnName) {
  const OwnNameCase& c = GetParam();
  GameWorld world;
  ScoreServer server;
  world.SetAsset("hiscoreserver.txt", server.Url() + "\n");
  LocalScores(world, c.player).Client().AddLocalScore(2400, false, "1-5-3000", "");
  server.Set({{200, "text/xml", Tables()}}, {{200, "text/xml", Scores()}}, {{200, "text/xml", "<hiscore><score/></hiscore>"}});
  Steps s;
  s.Park().Wait(10).Type(c.player).Key(kReturn).Wait(10);
  ClickAt(s, kMenuScores).Wait(10);
  ClickAt(s, kSend).Wait(5);
  if (*c.typed) s.Type(c.typed).Wait(5);
  s.Locate("submittoserver", "submitletters").Capture(world.File("dialog.png"));
  if (c.lettersSaid) s.Add("read submitletters");
  // Sent, the dialog closes and the table it qualified for shows (a dialog that sent nothing
  // ends the wait at once).
  if (c.sent) ClickAt(s, kDialogSend).Add("await window category submitcancel").Wait(20);
  s.Add("close").Wait(30).Add("quit 3");
  HarnessRun run = world.Run(s.text);
  ASSERT_EQ(run.result.status, 0) << run.result.out << world.Log() << run.report;
  EXPECT_EQ(Located(run.report), (std::vector<std::string>{c.sent ? "submittoserver" : "-submittoserver",
                                                          c.lettersSaid ? "submitletters" : "-submitletters"}))
      << run.report;
  if (c.lettersSaid) {
    EXPECT_EQ(AsRead(ReadText(run.report, "submitletters")), LettersTaken());
  }
  EXPECT_EQ(server.SubmittedNames(), c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
  EXPECT_EQ(world.Log().find("#####"), std::string::npos) << world.Log();
  if (!c.sent) ExpectGolden(Frame(world.File("dialog.png")), 800, 600, "tests/e2e/golden/hiscores_submit_letters.png");
}

INSTANTIATE_TEST_SUITE_P(Hiscores, SubmitNameTest, testing::ValuesIn(kOwnNames),
                         [](const testing::TestParamInfo<OwnNameCase>& info) { return std::string(info.param.name); });

}  // namespace
