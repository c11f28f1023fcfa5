// The game string table: spreadsheet rows (none from an entry cut short), the fall-back to the
// framework table, reference expansion, hostile texts (cycles, explosive references) and the
// script functions' lifetime.
#include "game/shell/qrn_string_file.h"

#include <memory>

#include "tests/game/shell/game_script_fixture.h"

namespace {

class StringFileTest : public game_test::GameScriptFixture {
 protected:
  void SetUp() override {
    GameScriptFixture::SetUp();
    file = std::make_unique<QRNStringFile>();
  }
  void TearDown() override {
    file.reset();
    GameScriptFixture::TearDown();
  }
  std::unique_ptr<QRNStringFile> file;
};

}  // namespace

TEST_F(StringFileTest, ReadsRowsAndLaterFilesWin) {
  AddFile("strings/one.xml",
          "<?xml version=\"1.0\"?><Workbook><Worksheet><Table><Column/>"
          "<Row><Cell><Data>greeting</Data></Cell><Cell><Data>Hello &amp; welcome</Data></Cell></Row>"
          "<Row><Cell><Data>lonely</Data></Cell></Row>"
          "<Row><Cell><Data></Data></Cell><Cell><Data>no label</Data></Cell></Row>"
          "<Row><Other/><Cell><Data>skipped</Data></Cell></Row>"
          "<Row><Cell><Data>twice</Data></Cell><Cell><Data>first</Data></Cell></Row>"
          "<Row><Cell><Data>twice</Data></Cell><Cell><Data>second</Data></Cell></Row>"
          "</Table></Worksheet></Workbook>");
  AddFile("strings/two.xml", Spreadsheet({{"greeting", "Hi"}}));
  Run("qrnLoadStringFile('strings/one.xml') qrnLoadStringFile('strings/missing.xml')");
  EXPECT_EQ(std::string(file->GetString("greeting").c_str()), "Hello & welcome");
  EXPECT_TRUE(file->StringExists("lonely"));
  EXPECT_EQ(std::string(file->GetString("lonely").c_str()), "");
  EXPECT_FALSE(file->StringExists(""));
  EXPECT_FALSE(file->StringExists("skipped"));
  EXPECT_EQ(std::string(file->GetString("twice").c_str()), "second");

  Run("qrnLoadStringFile('strings/two.xml')");
  Run("gText = qrnGetString('greeting') gHas = qrnStringExists('greeting')");
  EXPECT_EQ(GlobalString("gText"), "Hi");
  EXPECT_EQ(GlobalString("gHas"), "true");
  EXPECT_EQ(Log().find("is damaged"), std::string::npos) << Log();

  // A file cut short, even before its first element, says so and keeps the texts there are.
  AddFile("strings/empty.xml", "");
  AddFile("strings/declared.xml", "<?xml version=\"1.0\"?>\n<!-- texts -->\n");
  AddFile("strings/cut.xml", Spreadsheet({{"farewell", "Bye"}}).substr(0, 90));
  Run("qrnLoadStringFile('strings/empty.xml') qrnLoadStringFile('strings/declared.xml') qrnLoadStringFile('strings/cut.xml')");
  for (const char* name : {"empty", "declared", "cut"})
    EXPECT_NE(Log().find(std::string("Data file \"strings/") + name + ".xml\" is damaged"), std::string::npos) << name << Log();
  EXPECT_EQ(std::string(file->GetString("greeting").c_str()), "Hi");
}

// A file cut inside an entry (its label, its text, before or inside its end tag) is logged, and
// that entry replaces no label: the label keeps the text an earlier file gave it.
TEST_F(StringFileTest, AnEntryCutShortReplacesNoLabel) {
  AddFile("strings/first.xml", Spreadsheet({{"greeting", "Hi"}}));
  file->LoadStringFile("strings/first.xml");
  const std::string whole = Spreadsheet({{"greeting", "Good evening"}});
  const size_t label = whole.find("greeting"), text = whole.find("Good"), end = whole.find("</Row>");
  for (size_t cut : {label + 4, text + 4, end, end + 3}) {
    SCOPED_TRACE(whole.substr(0, cut));
    AddFile("strings/cut.xml", whole.substr(0, cut));
    file->LoadStringFile("strings/cut.xml");
    EXPECT_EQ(std::string(file->GetString("greeting").c_str()), "Hi");
    EXPECT_FALSE(file->StringExists("gree"));
    EXPECT_NE(Log().find("Data file \"strings/cut.xml\" is damaged"), std::string::npos) << Log();
  }
  // Cut after it, the entry is whole.
  AddFile("strings/cut.xml", whole.substr(0, end + 6));
  file->LoadStringFile("strings/cut.xml");
  EXPECT_EQ(std::string(file->GetString("greeting").c_str()), "Good evening");
}

TEST_F(StringFileTest, ExpansionTable) {
  strings.strings = {{"framework_only", "from the framework"}, {"fw_ref", "[%a%]"}};
  AddFile("game.xml", Spreadsheet({{"a", "apple"},
                                   {"b", "banana"},
                                   {"pair", "%a%%b%"},
                                   {"twice", "%a% and %a%"},
                                   {"percent", "100%% sure"},
                                   {"hash", "#%a%"},
                                   {"missing", "x %nothing% y"},
                                   {"nested", "<%pair%>"},
                                   {"inserted", "%pct%b%"},
                                   {"pct", "50%"},
                                   {"lone", "a % sign"},
                                   {"self", "loop %self%"},
                                   {"ping", "%pong%"},
                                   {"pong", "%ping%"}}));
  file->LoadStringFile("game.xml");
  struct Case {
    const char* label;
    const char* text;
  } cases[] = {
      {"#word", "word"},
      {"#%a%", "%a%"},  // not a label: nothing expands
      {"pair", "applebanana"},
      {"twice", "apple and apple"},
      {"percent", "100% sure"},
      {"hash", "#apple"},
      {"missing", "x -->nothing<-- y"},
      {"nested", "<applebanana>"},
      {"inserted", "50%b%"},  // a percent that came in with the text is not scanned again
      {"lone", "a % sign"},
      {"framework_only", "from the framework"},
      {"fw_ref", "[apple]"},
      {"nowhere", "#####"},
      // Cycles end: the innermost reference reads as missing.
      {"self", "loop loop loop loop loop loop loop loop loop loop loop loop loop loop loop loop loop -->self<--"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(file->GetString(c.label).c_str()), c.text) << c.label;
  EXPECT_FALSE(file->StringExists("framework_only"));
  std::string pingPong = file->GetString("ping").c_str();
  EXPECT_NE(pingPong.find("<--"), std::string::npos);
}

TEST_F(StringFileTest, ExplosiveReferencesStayBounded) {
  // Each level holds its lower level 32 times: fully expanded it would be 32^12 characters.
  std::map<std::string, std::string> rows{{"l0", "word"}};
  for (int level = 1; level <= 12; ++level) {
    std::string text;
    for (int k = 0; k < 32; ++k) text += "%l" + std::to_string(level - 1) + "%.";
    rows["l" + std::to_string(level)] = text;
  }
  AddFile("bomb.xml", Spreadsheet(rows));
  file->LoadStringFile("bomb.xml");
  std::string text = file->GetString("l12").c_str();
  EXPECT_LE(text.size(), (size_t)2 << 20);
  EXPECT_EQ(text.compare(0, 5, "word."), 0);
  EXPECT_NE(Log().find("grows too long"), std::string::npos);
}

TEST_F(StringFileTest, FunctionsLiveExactlyAsLongAsTheTable) {
  EXPECT_EQ(QRNStringFile::Get(), file.get());
  EXPECT_FALSE(GlobalIsNil("qrnGetString"));
  file.reset();
  EXPECT_EQ(QRNStringFile::Get(), nullptr);
  for (const char* name : {"qrnLoadStringFile", "qrnStringExists", "qrnGetString"}) EXPECT_TRUE(GlobalIsNil(name)) << name;
}
