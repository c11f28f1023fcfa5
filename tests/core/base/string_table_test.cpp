// The string table: spreadsheet rows, ZXML files, damaged files, percent escapes, missing labels,
// the string-test mask and the Flash texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/base/asset_file_list.h"
#include "core/base/settings.h"
#include "core/base/string_table.h"
#include "core/base/whole_file.h"
#include "core/base/zxml.h"
#include "tests/core/base/file_fixture.h"
#include "tests/support/fifo_guard.h"

namespace {

// Builds one two-cell worksheet row, label then text, each a String-typed Data element; both go in
// unescaped, so callers write XML entities themselves, as LINES does with &#10; and &amp;.
std::string Row(const std::string& label, const std::string& text) {
  return "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
         "</Data></Cell></Row>\n";
}

// Wraps rows in the workbook, worksheet and table elements under an XML declaration, giving a
// whole spreadsheet file; Row and Sheet make every sheet these tests load.
std::string Sheet(const std::string& rows) {
  return "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n" + rows + "</Table></Worksheet></Workbook>\n";
}

}  // namespace

// Each test starts with mTable loaded from one base sheet, mapped to the bare name strings.xml, on
// top of the file layer the parent fixture sets up.
class StringTableTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    // The rows cover each case the tests look up: numbered arguments, a doubled percent, a
    // reference to another label, an argument past the fifth, a lone trailing percent, a reference
    // to a missing label, XML entities, five arguments at once, and three malformed rows (an empty
    // text cell, a row with only a label, a row with one empty cell).
    std::string sheet = Sheet(Row("HELLO", "Hello %1%!") + Row("SURE", "100%% sure") + Row("SEE", "See %OTHER%") +
                              Row("OTHER", "other %1% text") + Row("GREETING", "Good day") +
                              Row("SCORE", "Score: %2%") + Row("SIX", "bad %6%") + Row("ODD", "ends in 5%") +
                              Row("NOLABEL", "uses %MISSING%") + Row("GO", "Go now") +
                              Row("LINES", "one&#10;two &amp; three") + Row("MANY", "%1%%2%%3%%4%%5%") +
                              "<Row><Cell><Data>EMPTY</Data></Cell><Cell><Data></Data></Cell></Row>\n"
                              "<Row><Cell><Data>ONLY</Data></Cell></Row>\n"
                              "<Row><Cell></Cell></Row>\n");
    Put("assets/strings.xml", sheet);
    // The map entry lets Load find the bare name strings.xml at the path Put wrote.
    GetFileMap()[TStr("strings.xml")] = TStr("assets/strings.xml");
    // Asserting here stops the test at once, so no case runs against an empty table.
    ASSERT_TRUE(mTable.Load(TStr("strings.xml")));
  }
  TStringTable mTable;
};

TEST_F(StringTableTest, ExpansionTable) {
  // "#####" is the expected answer for every failed expansion: an unknown label, a label in the
  // wrong case ("hello"), %6% past the five arguments, or an argument holding an unknown or
  // unmatched escape. Arguments are expanded too: "%GREETING%" becomes that label's text and "%%"
  // one percent, while "50%" stays as it is. A referenced label's own %1% is left unexpanded, as
  // SEE shows.
  const struct {
    const char* label;
    std::vector<const char*> args;
    const char* want;
  } cases[] = {
      {"HELLO", {"World"}, "Hello World!"},
      {"SURE", {}, "100% sure"},
      {"SEE", {}, "See other %1% text"},
      {"SCORE", {"a", ""}, "Score: "},
      {"SIX", {}, "#####"},
      {"HELLO", {"%GREETING%"}, "Hello Good day!"},
      {"HELLO", {"%%"}, "Hello %!"},
      {"HELLO", {"%NOPE%"}, "#####"},
      {"HELLO", {"%x"}, "#####"},
      {"HELLO", {"50%"}, "Hello 50%!"},
      {"NOLABEL", {}, "#####"},
      {"LINES", {}, "one\ntwo & three"},
      {"MANY", {"1", "2", "3", "4", "5"}, "12345"},
      {"EMPTY", {}, ""},
      {"ONLY", {}, ""},
      {"ABSENT", {}, "#####"},
      {"hello", {}, "#####"},
  };
  for (const auto& c : cases) {
    // The five slots start empty and only the case's own arguments are filled, so SCORE's %2%
    // reads the empty second argument and gives "Score: ".
    TStr a[5];
    for (size_t i = 0; i < c.args.size(); ++i) a[i] = TStr(c.args[i]);
    // Streaming the label names the failing case, since several cases share one label.
    EXPECT_STREQ(mTable.GetString(TStr(c.label), a[0], a[1], a[2], a[3], a[4]).c_str(), c.want) << c.label;
  }
}

TEST_F(StringTableTest, MissingAndUnmatchedEscapesAreLoggedUnlessQuiet) {
  // The unmatched escape's empty content reads as "%%".
  EXPECT_STREQ(mTable.GetString(TStr("ODD")).c_str(), "ends in 5%");
  EXPECT_STREQ(mTable.GetString(TStr("ABSENT")).c_str(), "#####");
  // The log is read once after both lookups, so each lookup must have left its own line.
  std::string log = LogText();
  EXPECT_NE(log.find("Non-matched percent (%) escape found in string ODD, 'ends in 5%'"), std::string::npos);
  EXPECT_NE(log.find(" ##### : Missing string for label 'ABSENT'"), std::string::npos);
  // After SetQuiet(true) a missing label still yields "#####", but the test expects no log line
  // naming it.
  mTable.SetQuiet(true);
  mTable.GetString(TStr("QUIETLY"));
  EXPECT_EQ(LogText().find("QUIETLY"), std::string::npos);
}

TEST_F(StringTableTest, StringTestMasksEveryCharacterButBlanks) {
  // With stringtest set to 1, each character but blanks becomes 'x', counted by character and not
  // by byte: the argument's five bytes are three characters, so "Hello " plus them plus "!" gives
  // "xxxxx xxxx".
  SetSetting(TStr("stringtest"), TStr("1"));
  EXPECT_STREQ(mTable.GetString(TStr("GO")).c_str(), "xx xxx");
  EXPECT_STREQ(mTable.GetString(TStr("HELLO"), TStr("\xC3\xA9t\xC3\xA9")).c_str(), "xxxxx xxxx");
}

TEST_F(StringTableTest, LaterFilesReplaceTextsAndCompressedFilesLoad) {
  std::string sheet = Sheet(Row("GO", "Allez") + Row("NEW", "nouveau"));
  std::vector<char> packed;
  // The same sheet packed as ZXML, to show AddFile reads packed files as well as plain ones.
  ASSERT_TRUE(ZxmlEncode(sheet.data(), sheet.size(), &packed));
  Put("data/user/strings_fr.xml", std::string(packed.begin(), packed.end()));
  // The user: prefix reaches the data/user folder that Put wrote into; GO is replaced, NEW added
  // and SURE kept from the base sheet.
  ASSERT_TRUE(mTable.AddFile(TStr("user:strings_fr.xml")));
  EXPECT_STREQ(mTable.GetString(TStr("GO")).c_str(), "Allez");
  EXPECT_STREQ(mTable.GetString(TStr("NEW")).c_str(), "nouveau");
  EXPECT_STREQ(mTable.GetString(TStr("SURE")).c_str(), "100% sure");

  // A missing file makes AddFile fail and leaves every loaded text in place.
  EXPECT_FALSE(mTable.AddFile(TStr("user:none.xml")));
  EXPECT_STREQ(mTable.GetString(TStr("GO")).c_str(), "Allez");
  // Load of a missing file fails too, but the test expects it to leave the table empty, unlike
  // AddFile.
  EXPECT_FALSE(mTable.Load(TStr("user:none.xml")));
  EXPECT_EQ(mTable.GetCount(), 0);
}

TEST_F(StringTableTest, DamagedFilesNeverBreakTheTable) {
  std::string sheet = Sheet(Row("A", "a"));
  std::vector<char> packed;
  ASSERT_TRUE(ZxmlEncode(sheet.data(), sheet.size(), &packed));
  std::string damaged(packed.begin(), packed.end());
  // Flips bits of the middle byte, inside the packed stream.
  damaged[damaged.size() / 2] ^= 0x5A;
  std::string lying(packed.begin(), packed.end());
  // Overwrites bytes 8 to 10, which the case name calls a lying text size.
  lying[8] = lying[9] = lying[10] = (char)0xFF;
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"damaged stream", damaged, false},
      {"lying text size", lying, false},
      {"cut header", std::string("ZXML\x01", 5), false},
      {"row without cells", "<Row><Row><Data", true},
      {"cell without end", "<Row><Data>abc", true},
      {"nul inside", std::string("<Row><Data>A</Data>\0<Data>B</Data>", 33), true},
  };
  // Packed input that is damaged, inconsistent or cut short must be refused. Plain text fragments
  // are accepted even when malformed or holding a NUL, which the explicit length keeps along with
  // the bytes after it.
  for (const auto& c : cases) {
    // A fresh table for each case, so one case's entries cannot change the next one's result.
    TStringTable table;
    EXPECT_EQ(table.AddText(c.bytes.data(), (int)c.bytes.size()), c.ok) << c.what;
  }
  TStringTable table;
  std::string cut = "<Row><Data>abc";
  table.AddText(cut.data(), (int)cut.size());
  EXPECT_FALSE(table.HasLabel(TStr("abc")));  // a row cut short replaces no label
  // The damaged ZXML cases above must have logged this line.
  EXPECT_NE(LogText().find("TStringTable: damaged ZXML container"), std::string::npos);
  // A file that cannot be read is named by its path on the disk, in its own case there.
  Put("data/user/Broken.xml", damaged);
  EXPECT_FALSE(table.AddFile(TStr("user:broken.XML")));
  // The expected text ends in a newline, so the on-disk path must end the log line.
  EXPECT_NE(LogText().find("TStringTable::AddFile: cannot read " + Root() + "/data/user/Broken.xml\n"),
            std::string::npos)
      << LogText();
}

// A string file of the per-user folder damaged: cut short (between two entries, inside one's
// label, text or end tag, inside the file's own end tags, at half its length), random bytes or
// empty. It is logged as a damaged data file; its whole entries before the damage replace their
// labels' texts, and an entry cut short replaces none: the label keeps its text from strings.xml.
TEST_F(StringTableTest, ADamagedStringFileIsLoggedAndAnEntryItCutsReplacesNoLabel) {
  const std::string longText = "Allez \"" + std::string(300, '!');  // a lone quote is text like any other
  const std::string sheet = Sheet(Row("HELLO", "Bonjour %1%!") + Row("GO", longText) + Row("NEW", "nouveau"));
  // Offsets of GO's label, of its text and of its row's end tag; every cut below is measured from
  // them.
  const size_t go = sheet.find("GO</Data>"), goText = sheet.find("Allez"), goEnd = sheet.find("</Row>", goText);
  // Together the two asserts place half the file between five characters into GO's text and twenty
  // before its row ends; the 300 '!' make room for that.
  ASSERT_GT(sheet.size() / 2, goText + 5);  // half the file ends inside GO's text
  ASSERT_LT(sheet.size() / 2, goEnd - 20);
  // A fixed seed gives the same noise each run, and the assert checks it holds no "<Row", so no
  // entry can be read from it.
  std::mt19937 generator(7);
  std::string noise(400, '\0');
  for (char& c : noise) c = (char)(generator() & 0xFF);
  ASSERT_EQ(noise.find("<Row"), std::string::npos);

  const struct {
    const char* what;
    std::string bytes;
    int replaced;  // how many of its entries, from the first, replaced their labels' texts
  } cases[] = {
      {"whole", sheet, 3},
      {"cut between two entries", sheet.substr(0, sheet.rfind("<Row", go)), 1},
      {"cut inside an entry's label", sheet.substr(0, go + 1), 1},
      {"cut inside an entry's text", sheet.substr(0, goText + 3), 1},
      {"cut before an entry's end tag", sheet.substr(0, goEnd), 1},
      {"cut inside an entry's end tag", sheet.substr(0, goEnd + 3), 1},
      {"cut inside the file's end tags", sheet.substr(0, sheet.find("</Worksheet>") + 4), 3},
      {"half of it", sheet.substr(0, sheet.size() / 2), 1},
      {"random bytes", noise, 0},
      {"empty", "", 0},
  };
  // Each case writes its own bytes over the user file, then the file map is rebuilt and
  // strings.xml pointed at the base sheet again before loading.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("data/user/strings_fr.xml", c.bytes);
    Reset();
    BuildFileMap();
    GetFileMap()[TStr("strings.xml")] = TStr("assets/strings.xml");
    // The log's length before this case, so the search below sees only this case's lines.
    size_t logged = LogText().size();
    TStringTable table;
    // Quiet keeps NEW's missing-label line out of the log; the damage line must still appear, so
    // quiet does not hide it.
    table.SetQuiet(true);
    // Start-up loading succeeds in every case, even for random bytes or an empty file, since the
    // base sheet loads.
    EXPECT_TRUE(table.LoadStartupTables());
    EXPECT_STREQ(table.GetString(TStr("HELLO"), TStr("x")).c_str(), c.replaced >= 1 ? "Bonjour x!" : "Hello x!");
    EXPECT_STREQ(table.GetString(TStr("GO")).c_str(), c.replaced >= 2 ? longText.c_str() : "Go now");
    // NEW exists only in the user file, so where its entry is not taken it is missing and reads
    // "#####".
    EXPECT_STREQ(table.GetString(TStr("NEW")).c_str(), c.replaced >= 3 ? "nouveau" : "#####");
    const std::string file = Root() + "/data/user/strings_fr.xml";
    bool said = LogText().find("Data file \"" + file + "\" is damaged", logged) != std::string::npos;
    // Every case but the whole sheet, the empty file included, must log the damage.
    EXPECT_EQ(said, c.bytes != sheet) << LogText().substr(logged);
  }
}

TEST_F(StringTableTest, FlashTextsPreferTheFlashPrefix) {
  std::vector<std::pair<TStr, TStr>> list;
  TStringTable numbered;
  std::string rows = Sheet(Row("flash1_2", "one-two") + Row("flash10_1", "ten") + Row("flashy", "no") + Row("X", "x"));
  numbered.AddText(rows.data(), (int)rows.size());
  // flashy and X are left out, and flash10_1 comes before flash1_2, which is plain character order
  // ('0' sorts before '_').
  numbered.GetFlashStrings(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].first.c_str(), "flash10_1");
  EXPECT_STREQ(list[1].second.c_str(), "one-two");

  std::string more = Sheet(Row("FLASH_TITLE", "Title"));
  numbered.AddText(more.data(), (int)more.size());
  // Cleared so the size check counts only what the second call gives.
  list.clear();
  numbered.GetFlashStrings(list);
  // Once a FLASH_ entry exists, the test expects only it, with the numbered flash entries no
  // longer listed.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0].second.c_str(), "Title");
}

TEST_F(StringTableTest, StartUpTablesAddTheDataFoldersStringFilesInOrder) {
  Put("data/user/strings_b.xml", Sheet(Row("GO", "user b")));
  Put("data/user/Strings_A.XML", Sheet(Row("GO", "user a") + Row("A", "a")));
  Put("data/user/mystrings.xml", Sheet(Row("GO", "never")));
  Put("data/user/sub/strings.xml", Sheet(Row("GO", "never")));
  Put("data/common/strings.xml", Sheet(Row("GO", "common")));
  Put("data/common/stringsfr.txt", Sheet(Row("GO", "never")));
  // Only top-level files named strings*.xml, in any case, count: mystrings.xml, the one in sub and
  // the .txt file must never be read.
  Reset();
  BuildFileMap();
  GetFileMap()[TStr("strings.xml")] = TStr("assets/strings.xml");
  TStringTable table;
  EXPECT_TRUE(table.LoadStartupTables());
  // GO ends as "common", so the common folder's file is read after the user folder's files.
  EXPECT_STREQ(table.GetString(TStr("GO")).c_str(), "common");
  EXPECT_STREQ(table.GetString(TStr("A")).c_str(), "a");
  EXPECT_STREQ(table.GetString(TStr("SURE")).c_str(), "100% sure");
  GetFileMap().erase(TStr("strings.xml"));
  // Erasing both base entries makes start-up loading fail, yet the user files still load, and
  // "user b" after "user a" shows Strings_A.XML is read before strings_b.xml.
  GetFileMap().erase(TStr("common:strings.xml"));
  EXPECT_FALSE(table.LoadStartupTables());
  EXPECT_STREQ(table.GetString(TStr("GO")).c_str(), "user b");
}

// A string file in either data folder that is no plain file (a pipe, a folder with files in it or
// none, a link to nothing, a link that loops) is passed over, never waited on, with a log line
// saying what stands there and where; the string files beside it are read as ever.
TEST_F(StringTableTest, StartUpTablesPassOverWhatIsNoFileAndSayIt) {
  namespace fs = std::filesystem;
  Put("data/user/strings_b.xml", Sheet(Row("GO", "user b")));
  Put("data/common/strings_c.xml", Sheet(Row("A", "common c")));
  const std::string user = Root() + "/data/user/", common = Root() + "/data/common/";
  // A pipe in each folder; opening one for reading can block until a writer appears.
  ASSERT_EQ(mkfifo((user + "strings_pipe.xml").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((common + "strings_pipe.xml").c_str(), 0600), 0);
  // A folder named like a string file, with a file in it, and an empty one in mixed case in the
  // other folder.
  Put("data/user/strings_full.xml/strings.xml", Sheet(Row("GO", "never")));
  fs::create_directories(common + "Strings_Empty.xml");
  // A link to a name that does not exist, and a link that points at itself.
  fs::create_symlink(user + "gone.xml", user + "strings_nowhere.xml");
  fs::create_symlink(user + "strings_loop.xml", user + "strings_loop.xml");
  Reset();
  BuildFileMap();
  GetFileMap()[TStr("strings.xml")] = TStr("assets/strings.xml");
  TStringTable table;
  // The load runs inside ReturnsWithoutWaiting, given the user folder's pipe, and must still
  // report success and read the files beside the pipe.
  EXPECT_TRUE(ReturnsWithoutWaiting(user + "strings_pipe.xml", [&] { EXPECT_TRUE(table.LoadStartupTables()); }));
  EXPECT_STREQ(table.GetString(TStr("GO")).c_str(), "user b");
  EXPECT_STREQ(table.GetString(TStr("A")).c_str(), "common c");
  // Each named by its place on the disk, as it stands there.
  const struct {
    std::string place;
    const char* why;
  } cases[] = {
      {user + "strings_pipe.xml", FileTroubleWords(TFileTrouble::kNotAFile)},
      {common + "strings_pipe.xml", FileTroubleWords(TFileTrouble::kNotAFile)},
      {user + "strings_full.xml", FileTroubleWords(TFileTrouble::kFolder)},
      {common + "Strings_Empty.xml", FileTroubleWords(TFileTrouble::kFolder)},
      {user + "strings_nowhere.xml", FileTroubleWords(TFileTrouble::kLinkToNothing)},
      {user + "strings_loop.xml", FileTroubleWords(TFileTrouble::kLinkLoop)},
  };
  const std::string log = LogText();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    // Finds the line for each place, then compares it whole up to its newline, so the reason must
    // be all that follows the colon.
    const size_t at = log.find("String file \"" + c.place + "\" is passed over: ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(line, "String file \"" + c.place + "\" is passed over: " + c.why) << line;
  }
  // The readable file beside the others must not be reported as passed over.
  EXPECT_EQ(log.find("strings_b.xml\" is passed over"), std::string::npos) << log;
}
