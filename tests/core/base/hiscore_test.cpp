// TKsHiscores against a loopback server: every request as sent (query strings, deciphered
// documents), every reply path, the local lists and "hiscore.dat": a file that could not be read
// whole (a link to nothing too) kept aside before scores are saved, one that could not be read at
// all never saved over.
#include "core/base/hiscore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "core/base/cipher.h"
#include "core/base/file.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/base/simple_http.h"
#include "tests/core/base/support/loopback_server.h"
#include "tests/support/host_file.h"
#include "tests/support/no_free_files.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
const char kKey[] = "Rk47vbnwJAAA";

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Decipher(const std::string& base64) {
  TCipher cipher(kKey);
  return cipher.DecryptText(TStr(base64.c_str())).c_str();
}

class HiscoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mOldFolder = fs::current_path();
    fs::current_path(folder.Path());  // "::hiscore.xml" is looked for here
    ClearSettingsForTest();
    SetSetting("encryptionkey", kKey);
    SetSetting("ksgamehandle", "qlgame");
    SetSetting("version", "1.2");
    ClearFileMap();
    SetDataFolders((folder.Path() + "/user").c_str(), "", "");
    SetLogPath(logs.Path().c_str());
    ASSERT_TRUE(server.Start());
    server.SetHandler([this](const HttpRequestRecord&) {
      std::lock_guard<std::mutex> lock(mReplyLock);
      return CannedReply{200, "text/xml", mReply};
    });
    UseServerURL(server.Url("/go/hiscore") + "\r\nnot this line\n");
  }
  void TearDown() override {
    SetLogPath(nullptr);
    server.Stop();
    ClearFileMap();
    fs::current_path(mOldFolder);
  }

  void UseServerURL(const std::string& text) {
    WriteFile(folder.Path() + "/hiscoreserver.txt", text);
    GetFileMap()["hiscoreserver.txt"] = TStr((folder.Path() + "/hiscoreserver.txt").c_str());
  }
  void Reply(const std::string& text) {
    std::lock_guard<std::mutex> lock(mReplyLock);
    mReply = text;
  }
  // Polls as a frame loop would, for at most five seconds of real time.
  int Poll(TKsHiscores& h, std::string* message = nullptr, bool* replyFlag = nullptr) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buffer[256] = "untouched";
    int result;
    while ((result = h.PollStatus(buffer, sizeof buffer, replyFlag)) == TKsHiscores::kPollRunning &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (message) *message = buffer;
    return result;
  }
  HttpRequestRecord LastRequest() {
    auto all = server.Requests();
    return all.empty() ? HttpRequestRecord{} : all.back();
  }
  std::string Log() { return ReadHostFile(logs.Path() + "/logfile.txt"); }
  std::string HiscorePath() { return folder.Path() + "/user/hiscore.dat"; }

  TempFolder folder;
  TempFolder logs;
  LoopbackServer server;

 private:
  fs::path mOldFolder;
  std::mutex mReplyLock;
  std::string mReply = "<hiscore/>";
};

TEST_F(HiscoreTest, TablesAndScores) {
  TKsHiscores h;
  EXPECT_FALSE(h.HasServiceLibrary());
  EXPECT_STREQ(h.GetServerURL().c_str(), server.Url("/go/hiscore").c_str());
  Reply("<hiscore><tables><table table=\"alltime\" name=\"All time\"/>"
        "<table table=\"weekly\" name=\"This week\"/></tables></hiscore>");
  h.RequestCategoryInformation();
  ASSERT_EQ(Poll(h), TKsHiscores::kPollDone);
  EXPECT_EQ(LastRequest().target, "/go/hiscore?lang=en&ver=1.0&action=tables&game=qlgame");
  ASSERT_EQ(h.GetCategoryCount(), 2);
  char name[5];
  ASSERT_TRUE(h.GetCategoryName(1, name, sizeof name));
  EXPECT_STREQ(name, "This");  // cut to size - 1
  EXPECT_FALSE(h.GetCategoryName(-1, name, sizeof name));
  EXPECT_FALSE(h.GetCategoryName(2, name, sizeof name));

  h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
  h.SetParameter(TKsHiscores::kParamGameMode, "story mode");
  Reply("<hiscore><scores>"
        "<score name=\"Zed\" score=\"900\" rank=\"1\" data=\"d1\" guid=\"g1\" anonymous=\"false\"/>"
        "<score name=\"Ann\" score=\"800\" rank=\"2\" data=\"d2\" guid=\"g2\" anonymous=\"true\" account=\"true\"/>"
        "<score name=\"Bo\" score=\"700\" rank=\"3\"/></scores></hiscore>");
  h.RequestScores(1);
  ASSERT_EQ(Poll(h), TKsHiscores::kPollDone);
  EXPECT_EQ(LastRequest().target,
            "/go/hiscore?lang=en&ver=1.0&action=get&game=qlgame&type=story%20mode&table=weekly&numScores=500");
  ASSERT_EQ(h.GetScoreCount(false), 3);
  int rank = 0, score = 0;
  bool anonymous = false;
  char player[16], data[16];
  ASSERT_TRUE(h.GetScoreEntry(false, 1, &rank, player, sizeof player, &anonymous, &score, data, sizeof data));
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(score, 800);
  EXPECT_STREQ(player, "Ann");
  EXPECT_STREQ(data, "d2");
  EXPECT_TRUE(anonymous);
  EXPECT_TRUE(h.GetScoreEntry(false, 2, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(h.GetScoreEntry(false, 3, &rank, player, sizeof player, &anonymous, &score, data, sizeof data));
  EXPECT_FALSE(h.GetScoreEntry(false, -1, &rank, player, sizeof player, &anonymous, &score, data, sizeof data));
  ASSERT_TRUE(h.GetPlayerScore(1, &score, &rank, data, sizeof data));
  EXPECT_EQ(score, 800);
  EXPECT_EQ(rank, 2);

  h.RequestScores(7);  // no such category: no "table"
  ASSERT_EQ(Poll(h), TKsHiscores::kPollDone);
  EXPECT_EQ(LastRequest().query, "lang=en&ver=1.0&action=get&game=qlgame&type=story%20mode&numScores=500");
}

TEST_F(HiscoreTest, FailedRepliesAndTheirMessages) {
  TKsHiscores h;
  h.SetParameter(TKsHiscores::kParamGameMode, "story");
  struct Case {
    const char* reply;
    bool scores;  // a scores request, else a tables request
    const char* message;
    const char* logLine;
  } cases[] = {
      {"<hiscore><message>Try again tomorrow</message></hiscore>", false, "Try again tomorrow",
       "HiScore User Message: Try again tomorrow"},
      {"<hiscore><protocolError>bad</protocolError></hiscore>", false,
       "Unable to connect to server. Please try again later.", "HiScore Protocol Error: bad"},
      {"not xml at all", false, "Unable to connect to server. Please try again later.",
       "HiScore XML parsing error!"},
      {"<hiscore><other/></hiscore>", false, "Unable to connect to server. Please try again later.",
       "HiScore Tables parsed incorrectly"},
      {"<hiscore><protocolError>Missing required parameter: type</protocolError></hiscore>", true,
       "Score request failed because game mode is not valid", nullptr},
      {"<hiscore><protocolError>x</protocolError></hiscore>", true,
       "Score request failed because no category information has been received yet", nullptr},
      {"<hiscore><message>Closed for repairs</message></hiscore>", true, "Closed for repairs", nullptr},
  };
  for (const Case& c : cases) {
    Reply(c.reply);
    if (c.scores)
      h.RequestScores(0);
    else
      h.RequestCategoryInformation();
    std::string message;
    EXPECT_EQ(Poll(h, &message), TKsHiscores::kPollFailed) << c.reply;
    EXPECT_EQ(message, c.message) << c.reply;
    if (c.logLine) {
      EXPECT_NE(Log().find(c.logLine), std::string::npos) << c.logLine;
    }
  }
  Reply("<hiscore><scores/></hiscore>");  // a scores reply without rows is fine
  h.RequestScores(0);
  EXPECT_EQ(Poll(h), TKsHiscores::kPollDone);
  EXPECT_EQ(h.GetScoreCount(false), 0);
}

TEST_F(HiscoreTest, FailedTransferNeverShowsAnEarlierServerMessage) {
  UseServerURL("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/go/hiscore");
  WriteFile(folder.Path() + "/hiscore.xml",
            "<hiscore><language>de</language><defaulterror>Server asleep</defaulterror></hiscore>");
  TKsHiscores h;
  EXPECT_STREQ(h.GetLanguage().c_str(), "de");
  h.SetParameter(TKsHiscores::kParamLanguage, "fr");  // fixed by hiscore.xml
  EXPECT_STREQ(h.GetLanguage().c_str(), "de");
  h.RequestCategoryInformation();
  std::string message;
  EXPECT_EQ(Poll(h, &message), TKsHiscores::kPollFailed);
  EXPECT_EQ(message, "Server asleep");
}

class HiscoreSubmitTest : public HiscoreTest {
 protected:
  void SetUp() override {
    HiscoreTest::SetUp();
    h = std::make_unique<TKsHiscores>();
    h->SetParameter(TKsHiscores::kParamPlayer, "Ann");
    h->SetParameter(TKsHiscores::kParamGameMode, "story");
  }
  void TearDown() override {
    h.reset();
    HiscoreTest::TearDown();
  }
  std::unique_ptr<TKsHiscores> h;
};

TEST_F(HiscoreSubmitTest, ScoreWithMedals) {
  h->AddLocalScore(1200, false, "lvl=3", "<extra k=\"1\"/>");
  h->AddMedal("Ann", {"Gold \"Star\" & co", "game", "", "", false});
  h->AddMedal("Ann", {"Speed", "type", "story", "", false});
  const TKsScoreEntry entry = h->GetLocalLists().at("story")[0];
  Reply("<hiscore><score rank=\"4\"/></hiscore>");
  ASSERT_TRUE(h->Submit("ann_l", "pw", true, TKsHiscores::kSubmitScore | TKsHiscores::kSubmitMedals));
  bool replyFlag = false;
  ASSERT_EQ(Poll(*h, nullptr, &replyFlag), TKsHiscores::kPollDone);
  EXPECT_TRUE(replyFlag);

  HttpRequestRecord request = LastRequest();
  auto params = request.QueryParams();
  ASSERT_EQ(params.size(), 5u);
  const char* names[] = {"lang", "ver", "game", "action", "score"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(params[i].first, names[i]);
  EXPECT_EQ(request.Param("action"), "submit");
  std::string document = Decipher(request.Param("score"));
  EXPECT_EQ(document,
            "<?xml version=\"1.0\"?>\n<score\n    guid=\"" + std::string(entry.guid.c_str()) +
                "\"\n    name=\"ann_l\"\n    password=\"pw\"\n    type=\"story\"\n    game=\"qlgame\"\n"
                "    score=\"1200\"\n    data=\"lvl=3\"\n    ver=\"1.2\">\n<extra k=\"1\"/>"
                "<medal name=\"Gold &quot;Star&quot; &amp; co\" per=\"game\"/>"
                "<medal name=\"Speed\" per=\"type\"/></score>\n");

  EXPECT_FALSE(h->GetPlayerScore(0, nullptr, nullptr, nullptr, 0));  // submitted now
  for (const TKsMedal& m : *h->GetMedals("Ann")) EXPECT_TRUE(m.submitted);
  TStr user, pass;
  ASSERT_TRUE(h->GetServerLogin(&user, &pass));
  EXPECT_STREQ(user.c_str(), "ann_l");
  EXPECT_STREQ(pass.c_str(), "pw");
  EXPECT_TRUE(fs::exists(HiscorePath()));

  h->RequestScores(0);
  Poll(*h);
  EXPECT_EQ(LastRequest().Param("username"), "ann_l");

  // Nothing left to send: no request, false, and the poll fails.
  size_t before = server.Requests().size();
  EXPECT_FALSE(h->Submit("ann_l", "pw", true, TKsHiscores::kSubmitScore));
  EXPECT_FALSE(h->Submit("ann_l", "pw", true, TKsHiscores::kSubmitMedals));
  EXPECT_EQ(server.Requests().size(), before);
  EXPECT_EQ(Poll(*h), TKsHiscores::kPollFailed);
}

// A game's line sent: offered again only once it shows another standing, sent under the game's
// key; the online row of a standing sent before is the player's, however the line fell since.
TEST_F(HiscoreSubmitTest, AGamesLineIsOfferedAgainOnceItStandsOtherwise) {
  const char kGame[] = "0123456789abcdef0123456789abcdef";
  h->SetLocalGameScore(kGame, 500, "1-1-500", "");
  Reply("<hiscore><score/></hiscore>");
  ASSERT_TRUE(h->Submit("ann_l", "", false, TKsHiscores::kSubmitScore));
  ASSERT_EQ(Poll(*h), TKsHiscores::kPollDone);
  EXPECT_NE(Decipher(LastRequest().Param("score")).find(std::string("guid=\"") + kGame + "\""), std::string::npos);
  EXPECT_FALSE(h->GetPlayerScore(0, nullptr, nullptr, nullptr, 0));
  h->SetLocalGameScore(kGame, 500, "1-1-500", "");  // logged again as it stands
  EXPECT_FALSE(h->GetPlayerScore(0, nullptr, nullptr, nullptr, 0));
  h->SetLocalGameScore(kGame, 100, "1-5-500", "");
  int score = 0;
  char data[16] = "";
  ASSERT_TRUE(h->GetPlayerScore(0, &score, nullptr, data, sizeof data));
  EXPECT_EQ(score, 100);
  EXPECT_STREQ(data, "1-5-500");

  Reply(std::string("<hiscore><scores><score name=\"Zed\" score=\"900\" rank=\"1\" guid=\"g1\"/>"
                    "<score name=\"Ann\" score=\"500\" rank=\"2\" data=\"1-1-500\" guid=\"") +
        kGame + "\"/></scores></hiscore>");
  h->RequestScores(0);
  ASSERT_EQ(Poll(*h), TKsHiscores::kPollDone);
  int rank = 0;
  ASSERT_TRUE(h->GetPlayerScore(1, &score, &rank, data, sizeof data));
  EXPECT_EQ(score, 500);
  EXPECT_EQ(rank, 2);
}

TEST_F(HiscoreSubmitTest, ScoreWithoutPasswordSendsNoPasswordNorMedals) {
  h->AddLocalScore(50, false, "", "");
  h->AddMedal("Ann", {"Speed", "type", "story", "", false});
  ASSERT_TRUE(h->Submit("ann_l", "", false, TKsHiscores::kSubmitScore | TKsHiscores::kSubmitMedals));
  ASSERT_EQ(Poll(*h), TKsHiscores::kPollDone);
  std::string document = Decipher(LastRequest().Param("score"));
  EXPECT_EQ(document.find("password"), std::string::npos) << document;
  EXPECT_EQ(document.find("medal"), std::string::npos) << document;
  EXPECT_EQ(document.find("data="), std::string::npos) << document;
  EXPECT_FALSE(h->GetMedals("Ann")->at(0).submitted);
  EXPECT_FALSE(h->GetServerLogin(nullptr, nullptr));
  h->RequestScores(0);
  Poll(*h);
  EXPECT_EQ(LastRequest().query.find("username"), std::string::npos);
}

TEST_F(HiscoreSubmitTest, MedalsAlone) {
  h->AddMedal("Ann", {"Gold", "game", "", "", false});
  h->AddMedal("Ann", {"Speed", "type", "story", "", false});
  EXPECT_FALSE(h->Submit("ann_l", "", false, TKsHiscores::kSubmitMedals));  // needs a password
  Reply("<hiscore><medals/></hiscore>");
  ASSERT_TRUE(h->Submit("ann_l", "pw", false, TKsHiscores::kSubmitMedals));
  bool replyFlag = true;
  ASSERT_EQ(Poll(*h, nullptr, &replyFlag), TKsHiscores::kPollDone);
  EXPECT_FALSE(replyFlag);
  HttpRequestRecord request = LastRequest();
  EXPECT_EQ(request.Param("action"), "medals");
  EXPECT_EQ(Decipher(request.Param("medals")),
            "<?xml version=\"1.0\"?>\n<medals\n    name=\"ann_l\"\n    password=\"pw\"\n    game=\"qlgame\">\n"
            "<medal name=\"Gold\" per=\"game\"/><medal name=\"Speed\" per=\"type\" type=\"story\"/></medals>\n");
  for (const TKsMedal& m : *h->GetMedals("Ann")) EXPECT_TRUE(m.submitted);
  EXPECT_FALSE(h->Submit("ann_l", "pw", false, TKsHiscores::kSubmitMedals));  // none left
  EXPECT_FALSE(h->Submit("ann_l", "pw", false, 0));
}

TEST_F(HiscoreSubmitTest, RejectedLoginIsForgotten) {
  h->AddLocalScore(10, false, "", "");
  h->AddLocalScore(20, false, "", "");
  Reply("<hiscore><protocolError>hiscore.error.invalidUsernameOrPassword</protocolError></hiscore>");
  ASSERT_TRUE(h->Submit("ann_l", "wrong", true, TKsHiscores::kSubmitScore));
  EXPECT_TRUE(h->GetServerLogin(nullptr, nullptr));  // remembered when sent
  EXPECT_EQ(Poll(*h), TKsHiscores::kPollFailed);
  EXPECT_FALSE(h->GetServerLogin(nullptr, nullptr));
  EXPECT_TRUE(h->GetPlayerScore(0, nullptr, nullptr, nullptr, 0));  // still unsubmitted
}

TEST_F(HiscoreSubmitTest, InvalidUserNameIsRefusedAndThePollFails) {
  h->AddLocalScore(10, false, "", "");
  Reply("<hiscore><tables/></hiscore>");
  h->RequestCategoryInformation();
  ASSERT_EQ(Poll(*h), TKsHiscores::kPollDone);
  size_t before = server.Requests().size();
  EXPECT_FALSE(h->Submit("Ren\xc3\xa9", "pw", true, TKsHiscores::kSubmitScore));
  EXPECT_EQ(server.Requests().size(), before);
  EXPECT_NE(Log().find("ERROR -------- ERROR -------- Invalid User name Ren\xc3\xa9"), std::string::npos);
  std::string message;
  EXPECT_EQ(Poll(*h, &message), TKsHiscores::kPollFailed);  // not the tables request's success
  EXPECT_EQ(message, "Unable to connect to server. Please try again later.");
  EXPECT_FALSE(h->GetServerLogin(nullptr, nullptr));
  EXPECT_TRUE(IsSingleByteText("plain \x7f\xbf"));
  EXPECT_FALSE(IsSingleByteText("\xc0"));
}

TEST_F(HiscoreTest, LocalLists) {
  TKsHiscores h;
  h.SetParameter(TKsHiscores::kParamGameMode, "m");
  auto add = [&](const char* player, int score, bool onePerPlayer) {
    h.SetParameter(TKsHiscores::kParamPlayer, player);
    h.AddLocalScore(score, onePerPlayer, "", "");
  };
  add("Bo", 100, false);
  add("Ann", 100, false);  // after the equal score
  add("Cy", 150, false);
  auto names = [&] {
    std::string out;
    for (const TKsScoreEntry& e : h.GetLocalLists().at("m"))
      out += std::string(e.name.c_str()) + ":" + std::to_string(e.rank) + " ";
    return out;
  };
  EXPECT_EQ(names(), "Cy:1 Bo:2 Ann:3 ");
  TStr annGuid = h.GetLocalLists().at("m")[2].guid;
  EXPECT_EQ(annGuid.Length(), 32);
  add("Ann", 90, true);  // lower than her entry: ignored
  EXPECT_EQ(names(), "Cy:1 Bo:2 Ann:3 ");
  add("Ann", 200, true);  // replaces her entry and keeps its GUID
  EXPECT_EQ(names(), "Ann:1 Cy:2 Bo:3 ");
  EXPECT_STREQ(h.GetLocalLists().at("m")[0].guid.c_str(), annGuid.c_str());
  EXPECT_EQ(h.GetScoreCount(true), 3);
  h.SetParameter(TKsHiscores::kParamGameMode, "other");
  EXPECT_EQ(h.GetScoreCount(true), 0);
  EXPECT_FALSE(h.GetScoreEntry(true, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));

  // A full list (as a saved file would bring it; longer ones are cut when read).
  std::string text = "<score name=\"other\">";
  for (int i = 0; i < TKsHiscores::kMaxLocalEntries + 3; ++i)
    text += "<row rank=\"" + std::to_string(i + 1) + "\" score=\"" + std::to_string(1000 - i) +
            "\" name=\"P\" guid=\"g" + std::to_string(i) + "\"/>";
  text += "</score>";
  h.ReadLocalText(text.c_str(), (int)text.size());
  const auto& list = h.GetLocalLists().at("other");
  ASSERT_EQ(list.size(), (size_t)TKsHiscores::kMaxLocalEntries);
  h.SetParameter(TKsHiscores::kParamPlayer, "Q");
  h.AddLocalScore(5000, false, "", "");  // the lowest entry drops out
  ASSERT_EQ(list.size(), (size_t)TKsHiscores::kMaxLocalEntries);
  EXPECT_STREQ(list[0].name.c_str(), "Q");
  EXPECT_EQ(list.back().score, 1000 - TKsHiscores::kMaxLocalEntries + 2);
  EXPECT_EQ(list.back().rank, TKsHiscores::kMaxLocalEntries);
  h.AddLocalScore(1, false, "", "");  // below every entry of a full list: not kept
  EXPECT_EQ(list.back().score, 1000 - TKsHiscores::kMaxLocalEntries + 2);
}

// One line a game, known by the game's key (the line's GUID): each standing logged replaces it,
// worse as well as better, at its place in the list, under the player's name as it is now (a
// renamed player takes it along); the same standing again changes nothing. Another game of the
// same player has a line of its own; other players' lines, and a line from before keys (the older
// table's Bea), stay as they were. Read back from the file, the line is found again.
TEST_F(HiscoreTest, AGamesLineShowsTheGameAsItStands) {
  const TStr kMode = "quillomer-lorvane-design_storymode";
  const char kGame[] = "0123456789abcdef0123456789abcdef", kOtherGame[] = "fedcba9876543210fedcba9876543210";
  fs::create_directories(folder.Path() + "/user");
  WriteFile(HiscorePath(), ReadHostFile(std::string(getenv("ORVELLA_SOURCE_DIR")) +
                                        "/tests/core/base/fixtures/older_hiscore.dat"));
  auto lines = [&](const TKsHiscores& h) {
    std::vector<std::string> out;
    for (const TKsScoreEntry& e : h.GetLocalLists().at(kMode))
      out.push_back(std::to_string(e.rank) + " " + e.name.c_str() + " " + std::to_string(e.score) + " " +
                    e.gameData.c_str() + (e.guid == TStr(kGame) ? " *" : e.guid == TStr(kOtherGame) ? " +" : ""));
    return out;
  };
  struct Step {
    const char* player;
    const char* game;  // kGame, kOtherGame, or another player's best line (AddLocalScore)
    int score;
    const char* data;
    std::vector<std::string> want;  // "rank name score data", * for kGame's line, + for the other game's
  };
  const Step steps[] = {
      {"Mara", nullptr, 300, "2-9-2700", {"1 Bea 500 1-1-500", "2 Mara 300 2-9-2700"}},
      {"Ada", kGame, 600, "1-1-600", {"1 Ada 600 1-1-600 *", "2 Bea 500 1-1-500", "3 Mara 300 2-9-2700"}},
      // Five weeks: worse, and down to its place.
      {"Ada", kGame, 120, "1-5-600", {"1 Bea 500 1-1-500", "2 Mara 300 2-9-2700", "3 Ada 120 1-5-600 *"}},
      {"Ada", kGame, 198, "1-6-1192", {"1 Bea 500 1-1-500", "2 Mara 300 2-9-2700", "3 Ada 198 1-6-1192 *"}},
      // Another game of Ada's: a line of its own.
      {"Ada", kOtherGame, 250, "1-2-500",
       {"1 Bea 500 1-1-500", "2 Mara 300 2-9-2700", "3 Ada 250 1-2-500 +", "4 Ada 198 1-6-1192 *"}},
      // Renamed: the game's line goes with the player; the other game's stays as it was.
      {"\xd0\x91\xd0\xbe\xd1\x80\xd0\xb8\xd1\x81", kGame, 198, "1-6-1192",
       {"1 Bea 500 1-1-500", "2 Mara 300 2-9-2700", "3 Ada 250 1-2-500 +",
        "4 \xd0\x91\xd0\xbe\xd1\x80\xd0\xb8\xd1\x81 198 1-6-1192 *"}},
      {"Mara", nullptr, 200, "2-10-2000",  // a player's best line stays a best
       {"1 Bea 500 1-1-500", "2 Mara 300 2-9-2700", "3 Ada 250 1-2-500 +",
        "4 \xd0\x91\xd0\xbe\xd1\x80\xd0\xb8\xd1\x81 198 1-6-1192 *"}},
  };
  TStr maraGuid, beaGuid;
  {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamGameMode, kMode.c_str());
    beaGuid = h.GetLocalLists().at(kMode).at(0).guid;
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.player) + " " + std::to_string(step.score));
      h.SetParameter(TKsHiscores::kParamPlayer, step.player);
      if (step.game)
        h.SetLocalGameScore(step.game, step.score, step.data, "");
      else
        h.AddLocalScore(step.score, true, step.data, "");
      EXPECT_EQ(lines(h), step.want);
    }
    maraGuid = h.GetLocalLists().at(kMode).at(1).guid;
  }
  // Read back: the same lines, the game's found again by its key; the others' untouched.
  std::string saved = ReadHostFile(HiscorePath());
  TKsHiscores h;
  h.SetParameter(TKsHiscores::kParamGameMode, kMode.c_str());
  EXPECT_EQ(lines(h), steps[std::size(steps) - 1].want);
  h.SetParameter(TKsHiscores::kParamPlayer, "\xd0\x91\xd0\xbe\xd1\x80\xd0\xb8\xd1\x81");
  h.SetLocalGameScore(kGame, 198, "1-6-1192", "");  // as it stands: nothing to save
  EXPECT_EQ(ReadHostFile(HiscorePath()), saved);
  h.SetLocalGameScore(kGame, 1000, "2-7-7000", "");
  EXPECT_EQ(lines(h), (std::vector<std::string>{"1 \xd0\x91\xd0\xbe\xd1\x80\xd0\xb8\xd1\x81 1000 2-7-7000 *",
                                                "2 Bea 500 1-1-500", "3 Mara 300 2-9-2700", "4 Ada 250 1-2-500 +"}));
  EXPECT_STREQ(h.GetLocalLists().at(kMode).at(1).guid.c_str(), beaGuid.c_str());
  EXPECT_STREQ(h.GetLocalLists().at(kMode).at(2).guid.c_str(), maraGuid.c_str());
  // Without a key, the player's best line, as before.
  h.SetParameter(TKsHiscores::kParamPlayer, "Ada");
  h.SetLocalGameScore("", 240, "1-3-720", "");
  h.SetLocalGameScore(nullptr, 260, "1-2-520", "");
  EXPECT_EQ(lines(h), (std::vector<std::string>{"1 \xd0\x91\xd0\xbe\xd1\x80\xd0\xb8\xd1\x81 1000 2-7-7000 *",
                                                "2 Bea 500 1-1-500", "3 Mara 300 2-9-2700", "4 Ada 260 1-2-520 +"}));
  EXPECT_EQ(Log().find("HiScores"), std::string::npos) << Log();
}

// A player's lines, by their ids in the list's order: a best line of earlier games and a game's
// line alike; none of another player's, nor of another mode's list.
TEST_F(HiscoreTest, APlayersLines) {
  const char kGame[] = "0123456789abcdef0123456789abcdef";
  TKsHiscores h;
  h.SetParameter(TKsHiscores::kParamGameMode, "story");
  h.SetParameter(TKsHiscores::kParamPlayer, "Ada");
  EXPECT_TRUE(h.GetPlayerLines().empty());
  h.AddLocalScore(500, true, "1-1-500", "");
  h.SetParameter(TKsHiscores::kParamPlayer, "Bea");
  h.AddLocalScore(900, true, "1-1-900", "");
  h.SetParameter(TKsHiscores::kParamPlayer, "Ada");
  h.SetLocalGameScore(kGame, 700, "1-1-700", "");
  const std::vector<TKsScoreEntry>& list = h.GetLocalLists().at("story");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(h.GetPlayerLines(), (std::vector<TStr>{kGame, list[2].guid}));
  h.SetParameter(TKsHiscores::kParamGameMode, "other");
  EXPECT_TRUE(h.GetPlayerLines().empty());
}

TEST_F(HiscoreTest, SavedFile) {
  {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamPlayer, "Ann \"the\" <best>");
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    h.AddMedal("Ann \"the\" <best>", {"Gold", "type", "story", "gd", true});
    h.AddLocalScore(321, false, "a&b", "<s/>");
  }
  std::string first = ReadHostFile(HiscorePath());
  ASSERT_GT(first.size(), 8u);
  {
    TKsHiscores h;  // loads, then saves the same lists again
    ASSERT_EQ(h.GetLocalLists().count("story"), 1u);
    const TKsScoreEntry& e = h.GetLocalLists().at("story")[0];
    EXPECT_EQ(e.score, 321);
    EXPECT_STREQ(e.name.c_str(), "Ann \"the\" <best>");
    EXPECT_STREQ(e.gameData.c_str(), "a&b");
    EXPECT_STREQ(e.serverData.c_str(), "<s/>");
    EXPECT_STREQ(e.version.c_str(), "1.2");
    ASSERT_NE(h.GetMedals("Ann \"the\" <best>"), nullptr);
    EXPECT_TRUE(h.GetMedals("Ann \"the\" <best>")->at(0).submitted);
    h.SaveLocalFile();
  }
  EXPECT_EQ(ReadHostFile(HiscorePath()), first);  // byte-identical

  // A flipped byte anywhere, body or checksum block, makes the whole file ignored.
  for (size_t at : {(size_t)0, first.size() / 2, first.size() - 9, first.size() - 8, first.size() - 1}) {
    std::string damaged = first;
    damaged[at] ^= 0x20;
    WriteFile(HiscorePath(), damaged);
    SetLogPath(nullptr);
    SetLogPath(logs.Path().c_str());
    TKsHiscores h;
    EXPECT_TRUE(h.GetLocalLists().empty()) << at;
    // A change in the block that ends the text hides that end: where the changed block deciphers
    // to a NUL in its last byte, or the checksum's last byte is 0 (the score's guid is new each
    // run: about one run in 40), a text's end is read further on, and the file is told as cut
    // short. Kept aside alike.
    bool said = Log().find("HiScores: Checksum did not match! Ignoring saved score data.") != std::string::npos ||
                (at == first.size() - 9 && Log().find(" is cut short (") != std::string::npos);
    EXPECT_TRUE(said) << at << "\n" << Log();
    EXPECT_NE(Log().find("kept aside before scores are saved"), std::string::npos) << at;
  }
  WriteFile(HiscorePath(), first.substr(0, 8));
  SetLogPath(nullptr);
  SetLogPath(logs.Path().c_str());
  TKsHiscores h;
  EXPECT_TRUE(h.GetLocalLists().empty());
  EXPECT_EQ(Log().find("Checksum"), std::string::npos);
}

// A score table that could not be read whole (a byte changed, cut short, far too large) is left
// where it is until scores are saved, then moved aside as it was, said in the log; the new table
// holds the new score.
TEST_F(HiscoreTest, ADamagedTableIsKeptAsideBeforeScoresAreSaved) {
  {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    for (int i = 0; i < 20; i++) {
      h.SetParameter(TKsHiscores::kParamPlayer, ("P" + std::to_string(i)).c_str());
      h.AddLocalScore(100 + i, true, "12-4-900", "");
    }
  }
  std::string good = ReadHostFile(HiscorePath());
  ASSERT_GT(good.size(), 400u);
  std::string flipped = good;
  flipped[good.size() / 3] ^= 1;
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* line;
  };
  const Case cases[] = {
      {"one byte changed", [&] { WriteFile(HiscorePath(), flipped); }, "Checksum did not match!"},
      {"cut at 200 bytes", [&] { WriteFile(HiscorePath(), good.substr(0, 200)); }, "is cut short (200 bytes)"},
      {"100 MB", [&] {
         WriteFile(HiscorePath(), good);
         fs::resize_file(HiscorePath(), 100u << 20);  // sparse: quick to make
       }, "is larger than 8388608 bytes; it is not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(HiscorePath() + ".damaged");
    c.make();
    // The file as it was: its size, and its bytes up to the sparse tail of the large one.
    auto size = fs::file_size(HiscorePath());
    auto head = [&](const std::string& path) {
      std::string bytes(good.size(), '\0');
      std::ifstream(path, std::ios::binary).read(bytes.data(), (std::streamsize)bytes.size());
      return bytes;
    };
    std::string before = head(HiscorePath());
    SetLogPath(nullptr);
    SetLogPath(logs.Path().c_str());
    TKsHiscores h;
    EXPECT_TRUE(h.GetLocalLists().empty());
    EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(HiscorePath() + ".damaged"));  // nothing moved while nothing is saved
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
    h.AddLocalScore(5, true, "", "");
    ASSERT_TRUE(fs::exists(HiscorePath() + ".damaged"));
    EXPECT_EQ(fs::file_size(HiscorePath() + ".damaged"), size);
    EXPECT_EQ(head(HiscorePath() + ".damaged"), before);
    EXPECT_NE(Log().find("HiScores: the damaged file is kept as " + HiscorePath() + ".damaged"), std::string::npos) << Log();
    TKsHiscores back;
    ASSERT_EQ(back.GetLocalLists().count("story"), 1u);
    EXPECT_EQ(back.GetLocalLists().at("story").size(), 1u);
  }
}

// A table too short to hold even its checksum (a cut after 1 to 8 bytes; the game never writes
// one) is said in the log and kept aside before scores are saved, and so is every later damaged
// table: each copy under a name of its own, none written over. An empty one holds nothing to keep
// and is said in the log all the same.
TEST_F(HiscoreTest, AShortTableIsSaidAndEveryDamagedTableIsKept) {
  {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
    h.AddLocalScore(77, true, "", "");
  }
  const std::string good = ReadHostFile(HiscorePath());
  std::vector<std::string> kept;
  for (size_t size = 0; size <= 8; size++) {
    SCOPED_TRACE(size);
    WriteFile(HiscorePath(), good.substr(0, size));
    SetLogPath(nullptr);
    SetLogPath(logs.Path().c_str());
    TKsHiscores h;
    EXPECT_TRUE(h.GetLocalLists().empty());
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    h.SetParameter(TKsHiscores::kParamPlayer, "Bo");
    h.AddLocalScore(5, true, "", "");
    if (size == 0) {
      EXPECT_NE(Log().find("HiScores: " + HiscorePath() + " is empty; no saved scores are read"), std::string::npos) << Log();
      EXPECT_EQ(Log().find("kept as"), std::string::npos) << Log();
      continue;
    }
    EXPECT_NE(Log().find("HiScores: " + HiscorePath() + " is cut short (" + std::to_string(size) + " bytes)"),
              std::string::npos) << Log();
    std::string copy = "hiscore.dat.damaged" + (kept.empty() ? std::string() : "." + std::to_string(kept.size() + 1));
    EXPECT_NE(Log().find("HiScores: the damaged file is kept as " + folder.Path() + "/user/" + copy), std::string::npos) << Log();
    kept.push_back(good.substr(0, size));
    for (size_t i = 0; i < kept.size(); i++) {
      std::string name = HiscorePath() + ".damaged" + (i == 0 ? std::string() : "." + std::to_string(i + 1));
      EXPECT_EQ(ReadHostFile(name), kept[i]) << name;
    }
  }
}

// A table cut short anywhere past its first block is said as cut short, not as one whose checksum
// did not match: inside its text, inside the block that ends the text, before or inside the
// checksum's block. One of its whole length with a byte changed (in its text, in the block that
// ends the text, in the checksum's) is said as damaged.
TEST_F(HiscoreTest, ATableCutShortIsToldFromOneChanged) {
  {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    for (int i = 0; i < 5; i++) {
      h.SetParameter(TKsHiscores::kParamPlayer, ("P" + std::to_string(i)).c_str());
      h.AddLocalScore(100 + i, true, "12-4-900", "");
    }
  }
  const std::string good = ReadHostFile(HiscorePath());
  ASSERT_GT(good.size(), 240u);  // more text than the cuts below keep
  ASSERT_EQ(good.size() % 8, 0u);
  const size_t size = good.size(), checksum = size - 8, lastText = size - 16;
  const std::string cutShort = "HiScores: " + HiscorePath() + " is cut short (", damaged = "Checksum did not match!";
  const struct {
    const char* what;
    size_t length;  // the file's bytes kept
    size_t flip;    // a byte changed, or npos
    const std::string& line;
  } cases[] = {
      {"cut after its first blocks", 24, std::string::npos, cutShort},
      {"cut inside a block of its text", 203, std::string::npos, cutShort},
      {"cut before the block that ends its text", lastText, std::string::npos, cutShort},
      {"cut inside the block that ends its text", lastText + 3, std::string::npos, cutShort},
      {"cut before its checksum", checksum, std::string::npos, cutShort},
      {"cut inside its checksum", size - 1, std::string::npos, cutShort},
      {"a byte of its text changed", size, 40, damaged},
      {"a byte of the block that ends its text changed", size, lastText + 2, damaged},
      {"a byte of its checksum changed", size, checksum + 1, damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good.substr(0, c.length);
    if (c.flip != std::string::npos) bytes[c.flip] ^= 0x20;
    WriteFile(HiscorePath(), bytes);
    SetLogPath(nullptr);
    SetLogPath(logs.Path().c_str());
    TKsHiscores h;
    EXPECT_TRUE(h.GetLocalLists().empty());
    const std::string log = Log();
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    if (&c.line == &cutShort) {
      EXPECT_NE(log.find(cutShort + std::to_string(c.length) + " bytes); no saved scores are read"), std::string::npos)
          << log;
      EXPECT_EQ(log.find(damaged), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find(cutShort), std::string::npos) << log;
    }
  }
}

// A table is never written larger than the loader reads: the previous one stays.
TEST_F(HiscoreTest, ATableTooLargeToReadBackIsNotSaved) {
  TKsHiscores h;
  h.SetParameter(TKsHiscores::kParamGameMode, "story");
  h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
  h.AddLocalScore(5, true, "", "");
  std::string small = ReadHostFile(HiscorePath());
  std::string huge(kHiscoreMaxFileSize, 'd');
  h.SetParameter(TKsHiscores::kParamPlayer, "Bo");
  h.AddLocalScore(6, true, huge.c_str(), "");
  EXPECT_EQ(ReadHostFile(HiscorePath()), small);
  EXPECT_NE(Log().find("HiScores: the scores take more than 8388608 bytes; " + HiscorePath() + " is kept as it was"),
            std::string::npos) << Log();
}

// A table that is there but may not be read is not replaced by the scores of this run.
TEST_F(HiscoreTest, AnUnreadableTableIsNeverSavedOver) {
  {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
    h.AddLocalScore(77, true, "", "");
  }
  std::string table = ReadHostFile(HiscorePath());
  OtherUserRun run = WithUnreadableFiles({folder.Path(), logs.Path()}, {HiscorePath()}, [] {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    h.SetParameter(TKsHiscores::kParamPlayer, "Bo");
    h.AddLocalScore(5, true, "", "");
    h.AddLocalScore(6, true, "", "");
    return h.GetScoreCount(true) == 1;  // this run's score, shown for the run
  });
  if (run == OtherUserRun::kSkipped) GTEST_SKIP() << "the user nobody cannot reach " << folder.Path();
  EXPECT_EQ(run, OtherUserRun::kPassed);
  EXPECT_EQ(ReadHostFile(HiscorePath()), table);
  EXPECT_FALSE(fs::exists(HiscorePath() + ".damaged"));
  EXPECT_NE(Log().find("HiScores: " + HiscorePath() + " is there but cannot be read"), std::string::npos) << Log();
  EXPECT_NE(Log().find("HiScores: scores not saved: " + HiscorePath() + " is left as it is"), std::string::npos) << Log();
}

// A table read while the game has too many files open is there but cannot be read: the log says
// why, and this run's scores are not saved over it.
TEST_F(HiscoreTest, ATableReadWithTooManyFilesOpenIsSaidSoAndLeftAlone) {
  if (kSanitizerNeedsFreeFiles) GTEST_SKIP() << "the sanitizer's type checks need files of their own";
  {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
    h.AddLocalScore(77, true, "", "");
  }
  std::string table = ReadHostFile(HiscorePath());
  EXPECT_TRUE(InChildWithoutFreeFiles([] {
    TKsHiscores h;
    h.SetParameter(TKsHiscores::kParamGameMode, "story");
    h.SetParameter(TKsHiscores::kParamPlayer, "Bo");
    h.AddLocalScore(5, true, "", "");
    return h.GetScoreCount(true) == 1;
  }));
  EXPECT_EQ(ReadHostFile(HiscorePath()), table);
  EXPECT_NE(Log().find("HiScores: " + HiscorePath() + " is there but cannot be read (too many files are open)"),
            std::string::npos)
      << Log();
}

// A table that is a link to a file that is not there (its target on a drive not mounted, say), or
// a link that loops, is said in the log as what it is and, as a damaged table is, kept aside as it
// stands, the link as a link, before scores are saved in its place.
TEST_F(HiscoreTest, ALinkToNothingIsKeptAsideAsALinkBeforeScoresAreSaved) {
  fs::create_directories(folder.Path() + "/user");
  const struct {
    const char* what;
    std::string target;
    const char* words;
  } cases[] = {
      {"a link to nothing", folder.Path() + "/elsewhere/hiscore.dat", "a link to a file that is not there"},
      {"a link that loops", "hiscore.dat", "a link that loops"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(HiscorePath());
    fs::remove(HiscorePath() + ".damaged");
    SetLogPath(nullptr);
    SetLogPath(logs.Path().c_str());
    fs::create_symlink(c.target, HiscorePath());
    {
      TKsHiscores h;
      EXPECT_TRUE(h.GetLocalLists().empty());
      EXPECT_TRUE(fs::is_symlink(HiscorePath()));  // nothing moved while nothing is saved
      h.SetParameter(TKsHiscores::kParamGameMode, "story");
      h.SetParameter(TKsHiscores::kParamPlayer, "Ann");
      h.AddLocalScore(5, true, "", "");
    }
    EXPECT_NE(Log().find("HiScores: " + HiscorePath() + " is " + c.words +
                         "; no saved scores are read, and the link is kept aside before scores are saved"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("HiScores: the damaged file is kept as " + HiscorePath() + ".damaged"), std::string::npos) << Log();
    ASSERT_TRUE(fs::is_symlink(HiscorePath() + ".damaged"));
    EXPECT_EQ(fs::read_symlink(HiscorePath() + ".damaged"), c.target);
    EXPECT_FALSE(fs::exists(folder.Path() + "/elsewhere/hiscore.dat"));
    EXPECT_FALSE(fs::is_symlink(HiscorePath()));
    TKsHiscores back;
    ASSERT_EQ(back.GetLocalLists().count("story"), 1u);
    EXPECT_EQ(back.GetLocalLists().at("story").size(), 1u);
  }
}

// A table the game wrote before tables were bounded and kept aside (fixtures/older_hiscore.dat:
// Bea's standing after her first journey) loads, without a word, and saves back byte for byte.
TEST_F(HiscoreTest, AnOlderTableStillLoads) {
  std::string older = ReadHostFile(std::string(getenv("ORVELLA_SOURCE_DIR")) + "/tests/core/base/fixtures/older_hiscore.dat");
  ASSERT_FALSE(older.empty());
  fs::create_directories(folder.Path() + "/user");
  WriteFile(HiscorePath(), older);
  {
    TKsHiscores h;
    ASSERT_EQ(h.GetLocalLists().count("quillomer-lorvane-design_storymode"), 1u);
    const std::vector<TKsScoreEntry>& list = h.GetLocalLists().at("quillomer-lorvane-design_storymode");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].name.c_str(), "Bea");
    EXPECT_EQ(list[0].score, 500);
    EXPECT_STREQ(list[0].gameData.c_str(), "1-1-500");
    EXPECT_STREQ(list[0].version.c_str(), "3.0.0.1");
    h.SaveLocalFile();
  }
  EXPECT_EQ(ReadHostFile(HiscorePath()), older);
  EXPECT_FALSE(fs::exists(HiscorePath() + ".damaged"));
  EXPECT_EQ(Log().find("HiScores"), std::string::npos) << Log();
}

}  // namespace
