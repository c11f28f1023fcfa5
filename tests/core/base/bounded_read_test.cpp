// Whole files read within the bound of their kind (core/base/file_bounds.h): one larger is not
// read, and is said once with its name on the disk and its size, whether its size tells at the
// start, it grows past the bound while it is read, or it is a pack's member; the framework's own
// readers keep to their kinds' bounds (string files, settings, data files, the install text).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/asset_file_list.h"
#include "core/base/file_bounds.h"
#include "core/base/prefs.h"
#include "core/base/settings.h"
#include "core/base/string_table.h"
#include "core/base/whole_file.h"
#include "core/base/xml_node.h"
#include "platform/test_control.h"
#include "tests/core/base/file_fixture.h"
#include "tests/support/bound_cases.h"
#include "tools/kspack/pack_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kBound = 200000;
// What the read of the counter, and the C library's buffer at the last byte, add to the bytes read.
constexpr uint64_t kReadSlack = 16384;

// What the test does to the file at the look, once.
std::function<void()> gAtLook;
void OnStartPoint(const char* point) {
  if (std::string(point) != "boundedlook" || !gAtLook) return;
  auto change = std::move(gAtLook);
  gAtLook = nullptr;
  change();
}

// Occurrences of a piece of text.
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
  return n;
}

}  // namespace

class BoundedReadTest : public FileLayerTest {};

// A file that grew past the bound since its size was taken is read one byte past it and no
// further, and refused; one that grew to the bound is read whole; one past it at the look (past
// 4 GB too, whose size an int cannot hold) is refused before a byte of it is read.
TEST_F(BoundedReadTest, AFileIsNeverReadPastItsBound) {
  const std::string file = UserFolder() + "/input.dat";
  const struct {
    const char* name;
    uint64_t size;                 // at the look
    std::function<void()> atLook;  // after it
    TBoundedRead result;
    uint64_t said;                 // the size the line gives; 0: no line
    uint64_t mostRead;             // of its bytes
  } cases[] = {
      {"grown past the bound", 10, [&] { fs::resize_file(file, 100 * kBound); }, TBoundedRead::kTooLarge,
       100 * kBound, kBound + 1},
      {"grown to the bound", 10, [&] { fs::resize_file(file, kBound); }, TBoundedRead::kRead, 0, kBound},
      {"past the bound at the look", kBound + 1, nullptr, TBoundedRead::kTooLarge, kBound + 1, 0},
      {"4 GB and 100 bytes at the look", (4ull << 30) + 100, nullptr, TBoundedRead::kTooLarge, (4ull << 30) + 100,
       0},
  };
  TestControl::SetStartPointHook(OnStartPoint);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSized(file, "", c.size, 'x');
    gAtLook = c.atLook;
    std::vector<char> out;
    TBoundedRead result = TBoundedRead::kNotOpened;
    ReadWithin(file, c.mostRead + kReadSlack,
               [&] { result = ReadBoundedFile("user:input.dat", kBound, "Input file", &out); });
    gAtLook = nullptr;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out.size(), c.result == TBoundedRead::kRead ? kBound : 0u);
    if (c.said) {
      EXPECT_EQ(Count(LogText(), TooLargeLine("Input file", file, c.said, kBound)), 1u) << LogText();
    }
  }
  TestControl::SetStartPointHook(nullptr);
  EXPECT_EQ(Count(LogText(), "is larger than"), 3u) << LogText();
}

// An XML file is parsed as it is read: one that grows past its bound meanwhile is read one byte
// past it and no further, keeps nothing of what was parsed, and is said once; one that grows to
// the bound is parsed whole.
TEST_F(BoundedReadTest, AnXmlFileGrownPastItsBoundAsItIsParsedKeepsNothing) {
  const std::string file = UserFolder() + "/data.xml";
  const std::string body = "<root><cocoa>taken</cocoa></root>";
  const struct {
    const char* name;
    uint64_t grownTo;
    bool kept;
  } cases[] = {{"grown to the bound", kBound, true}, {"grown past the bound", 100 * kBound, false}};
  TestControl::SetStartPointHook(OnStartPoint);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSized(file, body, body.size());
    // Blanks after the document, added in place: the reader has the file open.
    gAtLook = [&] {
      std::ofstream out(file, std::ios::binary | std::ios::app);
      out << std::string(c.grownTo - body.size(), ' ');
    };
    TXmlNode document;
    uint64_t before = BytesRead();
    EXPECT_EQ(document.LoadFile("user:data.xml", kBound, "Data file"), c.kept);
    uint64_t read = BytesRead() - before;
    gAtLook = nullptr;
    EXPECT_EQ(document.GetChild("root") != nullptr, c.kept);
    EXPECT_FALSE(document.HadParseError());
    EXPECT_LE(read, kBound + 1 + kReadSlack);
    EXPECT_EQ(Count(LogText(), TooLargeLine("Data file", file, c.grownTo, kBound)), c.kept ? 0u : 1u) << LogText();
  }
  TestControl::SetStartPointHook(nullptr);
}

// A pack's member is a file as any other: its size in the directory is its size.
TEST_F(BoundedReadTest, APacksMemberPastTheBoundIsNotRead) {
  Put("assets/p.ksp", BuildPack({{"small.xml", std::string(kBound, 's')}, {"big.xml", std::string(kBound + 1, 'b')}}));
  ASSERT_TRUE(MountPack(TStr("::assets/p.ksp"), GetFileMap()));
  std::vector<char> out;
  EXPECT_EQ(ReadBoundedFile("small.xml", kBound, "Data file", &out), TBoundedRead::kRead);
  EXPECT_EQ(out.size(), kBound);
  EXPECT_EQ(ReadBoundedFile("big.xml", kBound, "Data file", &out), TBoundedRead::kTooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(LogText().find(TooLargeLine("Data file", "big.xml", kBound + 1, kBound)), std::string::npos) << LogText();
  EXPECT_EQ(ReadBoundedFile("absent.xml", kBound, "Data file", &out), TBoundedRead::kNotOpened);
}

// Each reader of the framework's base, on files of its kind just under, at and past its bound: one
// past it is not taken, said once, and the rest goes on as without it.
TEST_F(BoundedReadTest, EachReaderKeepsToTheBoundOfItsKind) {
  const std::string user = UserFolder();
  const struct Kind {
    const char* name;
    std::string disk;  // the file's place, as the line names it
    std::string body;  // what a reader takes from it
    char pad;
    size_t bound;
    const char* what;
    std::function<bool()> takes;  // reads it as the game does: whether it took the body
  } kinds[] = {
      {"a string file of the player's", user + "/string_x.xml",
       "<Workbook><Worksheet><Table><Row><Cell><Data>BIG</Data></Cell><Cell><Data>taken</Data></Cell></Row>"
       "</Table></Worksheet></Workbook>",
       ' ', kMaxStringFileBytes, "String file",
       [] {
         ClearFileMap();
         ScanFolder(GetUserFolder(), "user:");
         TStringTable table;
         table.LoadStartupTables();
         return table.HasLabel("BIG");
       }},
      {"the settings", "assets/settings.xml", "<settings><bigsetting>7</bigsetting></settings>", ' ',
       kMaxSettingsFileBytes, "Settings file",
       [] {
         ClearSettingsForTest();
         LoadSettingsFile("::assets/settings.xml");
         return GetSetting("bigsetting") == TStr("7");
       }},
      {"a data file", user + "/ingredients.xml", "<root><cocoa>taken</cocoa></root>", ' ', kMaxDataFileBytes,
       "Data file",
       [] {
         TXmlNode document;
         LoadXmlFileLoggingDamage(document, "user:ingredients.xml", "Data", kMaxDataFileBytes);
         return document.GetChild("root") != nullptr && !document.HadParseError();
       }},
      {"the install text", "assets/install.txt", "install-key", '\n', kMaxTextFileBytes, "Install file",
       [] {
         ClearFileMap();
         GetFileMap()["install.txt"] = "assets/install.txt";
         bool present = false;
         return ReadInstallText(&present) == TStr("install-key") && present;
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (const BoundCase& c : BoundCases(kind.bound)) {
      SCOPED_TRACE(c.name);
      const std::string path = kind.disk[0] == '/' ? kind.disk : Root() + "/" + kind.disk;
      WriteSized(path, kind.body, c.size, kind.pad);
      bool took = false;
      ReadWithin(path, kind.bound + kReadsBeside, [&] { took = kind.takes(); });
      EXPECT_EQ(took, c.read);
      const std::string line = TooLargeLine(kind.what, kind.disk, c.size, kind.bound);
      EXPECT_EQ(Count(LogText(), line), c.read ? 0u : 1u) << LogText();
      fs::remove(path);
    }
  }
  // Nothing read too large is said damaged besides.
  EXPECT_EQ(LogText().find("is damaged"), std::string::npos) << LogText();
}
