// Building the file map: manifests, packs, loose files, data folders and damaged packs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/asset_file_list.h"
#include "core/base/file_bounds.h"
#include "core/base/file_map_handler.h"
#include "core/base/settings.h"
#include "core/base/win32/platform_impl.h"
#include "platform/test_control.h"
#include "tests/core/base/file_fixture.h"
#include "tests/support/bound_cases.h"
#include "tests/support/guard.h"
#include "tools/kspack/pack_writer.h"

namespace fs = std::filesystem;

class AssetFileListTest : public FileLayerTest {
 protected:
  TStr Mapped(const char* key) {
    auto it = GetFileMap().find(TStr(key));
    return it == GetFileMap().end() ? TStr("<none>") : it->second;
  }
};

TEST_F(AssetFileListTest, LooseFilesBeatPacksAndLaterPacksBeatEarlierOnes) {
  ASSERT_TRUE(WritePack(Root() + "/assets/a.ksp", {{"UI/X.lua", "from a"}, {"only/a.txt", "A"}}));
  ASSERT_TRUE(WritePack(Root() + "/assets/b.ksp", {{"ui/x.lua", "from b"}, {"ui/y.lua", "y from b"}}));
  Put("assets/ui/y.lua", "loose y");
  BuildFileMap();
  ASSERT_EQ(GetPackList().size(), 2u);
  EXPECT_EQ(ReadAll("ui/x.lua"), "from b");
  EXPECT_EQ(std::string(Mapped("ui/x.lua").c_str()).substr(0, 3), "@1:");
  EXPECT_EQ(ReadAll("UI/Y.LUA"), "loose y");
  EXPECT_STREQ(Mapped("ui/y.lua").c_str(), "assets/ui/y.lua");
  EXPECT_EQ(ReadAll("only/a.txt"), "A");
  EXPECT_EQ(ReadAll("assets/only/a.txt"), "A");
}

TEST_F(AssetFileListTest, LooseNamesKeepTheirCaseInTheValue) {
  fs::remove_all(Root() + "/assets");
  Put("Assets/UI/Menu.lua", "menu");
  Put("Assets/Packs.KSP", BuildPack({{"Fonts/Big.MVEC", "font"}}));
  BuildFileMap();
  EXPECT_STREQ(Mapped("ui/menu.lua").c_str(), "Assets/UI/Menu.lua");
  EXPECT_EQ(ReadAll("ui/menu.lua"), "menu");
  EXPECT_EQ(ReadAll("fonts/big.mvec"), "font");
}

TEST_F(AssetFileListTest, ManifestWordsExcludeAndMinusStarCancelsWhatCameBefore) {
  Put("final.txt", "a.lua\t-*\r\nb.lua  Debug\n");
  for (const char* f : {"assets/a.lua", "assets/b.lua", "assets/debug/tool.lua", "assets/c.lua"}) Put(f, "x");
  BuildFileMap();
  EXPECT_EQ(GetExclusionSet().size(), 2u);
  EXPECT_NE(Mapped("a.lua"), TStr("<none>"));
  EXPECT_EQ(Mapped("b.lua"), TStr("<none>"));
  EXPECT_EQ(Mapped("debug/tool.lua"), TStr("<none>"));
  EXPECT_NE(Mapped("c.lua"), TStr("<none>"));
  EXPECT_FALSE(IsPathAllowed(TStr("B.lua")));
  EXPECT_TRUE(IsPathAllowed(TStr("a.lua")));
}

TEST_F(AssetFileListTest, ManifestOfOneHundredThousandBytesIsIgnored) {
  for (int size : {99999, 100000}) {
    Reset();
    std::string text = "b.lua ";
    text.resize((size_t)size, ' ');
    Put("final.txt", text);
    Put("assets/b.lua", "x");
    BuildFileMap();
    EXPECT_EQ(GetExclusionSet().count(TStr("b.lua")), size < 100000 ? 1u : 0u) << size;
    EXPECT_EQ(Mapped("b.lua") == TStr("<none>"), size < 100000) << size;
  }
}

TEST_F(AssetFileListTest, EarlyViewPicksItsOwnManifest) {
  Put("final.txt", "a.lua");
  Put("earlyview.txt", "b.lua");
  SetSetting(TStr("earlyview"), TStr("1"));
  BuildFileMap();
  EXPECT_EQ(GetExclusionSet().count(TStr("b.lua")), 1u);
  EXPECT_EQ(GetExclusionSet().count(TStr("a.lua")), 0u);
}

TEST_F(AssetFileListTest, ParseExclusionListRemovesWhenNotAdding) {
  std::string add = "A B c";
  std::string remove = "b";
  EXPECT_FALSE(ParseExclusionList(add.data(), true));
  EXPECT_FALSE(ParseExclusionList(remove.data(), false));
  EXPECT_EQ(GetExclusionSet(), (std::set<TStr>{TStr("a"), TStr("c")}));
  std::string clear = "-*";
  EXPECT_TRUE(ParseExclusionList(clear.data(), false));
  EXPECT_TRUE(GetExclusionSet().empty());
}

TEST_F(AssetFileListTest, DataFoldersAreScannedWithPrefixesUnlessEmbedded) {
  Put("data/user/prefs.dat", "p");
  Put("data/user/Strings_fr.xml", "s");
  Put("data/user/.svn/entries", "e");
  Put("data/common/display.xml", "d");
  Put("data/user/user.ksp", BuildPack({{"ui/x.lua", "never"}}));
  Put("assets/notes.ksp.txt", "not a pack");
  BuildFileMap();
  EXPECT_NE(Mapped("user:prefs.dat"), TStr("<none>"));
  EXPECT_NE(Mapped("user:strings_fr.xml"), TStr("<none>"));
  EXPECT_EQ(Mapped("user:.svn/entries"), TStr("<none>"));
  EXPECT_NE(Mapped("common:display.xml"), TStr("<none>"));
  // Packs only open from the assets folder; a name holding ".ksp" is only tried.
  EXPECT_EQ(Mapped("ui/x.lua"), TStr("<none>"));
  EXPECT_TRUE(GetPackList().empty());
  EXPECT_NE(Mapped("notes.ksp.txt"), TStr("<none>"));

  Reset();
  SetSetting(TStr("activex"), TStr("1"));
  BuildFileMap();
  EXPECT_EQ(Mapped("user:prefs.dat"), TStr("<none>"));
  EXPECT_EQ(ReadAll("user:prefs.dat"), "p");
}

TEST_F(AssetFileListTest, RemountingAPackReusesItsSlot) {
  Put("assets/a.ksp", BuildPack({{"x.txt", "one"}}));
  ASSERT_TRUE(MountPack(TStr("::assets/a.ksp"), GetFileMap()));
  Put("assets/a.ksp", BuildPack({{"x.txt", "two!"}}));
  ASSERT_TRUE(MountPack(TStr("::assets/a.ksp"), GetFileMap()));
  EXPECT_EQ(GetPackList().size(), 1u);
  EXPECT_EQ(ReadAll("x.txt"), "two!");
}

namespace {
std::string Le32(uint32_t v) {
  std::string s;
  PackPut32(s, v);
  return s;
}
std::string Entry(const std::string& name, uint32_t offset, uint32_t size) {
  return std::string(1, (char)name.size()) + name + Le32(offset) + Le32(size);
}
}  // namespace

TEST_F(AssetFileListTest, LyingPacksAreSkippedWholeAndTheRestMount) {
  const struct {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"count too large", "KSPK" + Le32(1000) + Entry("bad/a", 0, 4)},
      {"negative count", "KSPK" + Le32(0x80000000u) + Entry("bad/a", 0, 4)},
      {"member past the end", "KSPK" + Le32(2) + Entry("bad/a", 0, 4) + Entry("bad/b", 20, 4000)},
      {"offset wraps", "KSPK" + Le32(1) + Entry("bad/a", 0xFFFFFFF0u, 0x20)},
      {"directory cut short", "KSPK" + Le32(2) + Entry("bad/a", 0, 4) + std::string("\x09" "bad/", 5)},
      {"count cut short", std::string("KSPK\x01\x00", 6)},
      {"name with NUL", "KSPK" + Le32(1) + Entry(std::string("bad\0a", 5), 0, 4)},
  };
  char name = 'a';
  for (const auto& b : bad) Put(std::string("assets/") + name++ + ".ksp", b.bytes);
  Put("assets/z.ksp", BuildPack({{"good/x.txt", "good"}}));
  Put("assets/wrongmagic.ksp", "KSPX" + Le32(0));
  BuildFileMap();
  for (const char* key : {"bad/a", "bad/b"}) EXPECT_EQ(Mapped(key), TStr("<none>")) << key;
  ASSERT_EQ(GetPackList().size(), 1u);
  EXPECT_EQ(ReadAll("good/x.txt"), "good");
  std::string log = LogText();
  for (char c = 'a'; c < name; ++c)
    EXPECT_NE(log.find(std::string("Skipping damaged pack ::assets/") + c + ".ksp"), std::string::npos) << c;
  EXPECT_EQ(log.find("wrongmagic"), std::string::npos);
}

// A pack's directory is held in memory, each member a name and a place: one of more members than a
// pack may hold (empty ones here, nine bytes each in the directory) is skipped whole, said as
// damaged; one of that many mounts.
TEST_F(AssetFileListTest, APackOfMoreMembersThanAPackMayHoldIsSkipped) {
  for (int32_t count : {kMaxPackMembers, kMaxPackMembers + 1}) {
    SCOPED_TRACE(count);
    Reset();
    const std::string path = Put("assets/many.ksp", "KSPK" + Le32((uint32_t)count));
    fs::resize_file(path, 8 + (uint64_t)count * 9);  // each entry: an empty name at 0, of 0 bytes
    EXPECT_EQ(MountPack(TStr("::assets/many.ksp"), GetFileMap()), count == kMaxPackMembers);
    EXPECT_EQ(LogText().find("Skipping damaged pack ::assets/many.ksp: more members than a pack may hold") !=
                  std::string::npos,
              count > kMaxPackMembers);
  }
}

TEST_F(AssetFileListTest, MemberReadsStayInsideTheirPack) {
  std::string pack = BuildPack({{"m/one", "0123456789"}});
  Put("assets/p.ksp", pack);
  BuildFileMap();
  TFile f;
  ASSERT_TRUE(f.Open(TStr("m/one"), kFileReadBinary));
  char buf[64];
  EXPECT_EQ(f.Read(buf, 64), 10);
  f.Seek(-100, kSeekEnd);
  EXPECT_EQ(f.Read(buf, 64), 0);
}

namespace {

// Holds a scan to a guard: a walk that follows a loop of links for ever ends the test process
// (SIGALRM) in seconds, rather than at CTest's limit.
struct ScanGuard {
  ScanGuard() { alarm((unsigned)GuardMs(10000) / 1000); }
  ~ScanGuard() { alarm(0); }
};

}  // namespace

// Links to folders are followed where they lead to a folder met for the first time; a folder met
// again, however links reach it, is not listed again, and the tree's own folders keep their keys,
// also where a link to one comes before it in the listing. The folders met again are said once, in
// the log alone.
TEST_F(AssetFileListTest, EachFolderIsListedOnceHoweverLinksReachIt) {
  for (const char* f : {"assets/keep/x.txt", "assets/one/x.txt", "assets/one/two/x.txt", "assets/two/x.txt",
                        "assets/ui/x.txt", "assets/z.txt", "outside/music/tune.txt", "data/user/keep/x.txt"})
    Put(f, "x");
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // where (below the working folder), to what
    std::vector<std::pair<const char*, const char*>> mapped;  // key, the real path it leads to
    std::vector<const char*> unmapped;
    int metAgain;
  } cases[] = {
      {"TwoLinksToItself",
       {{"assets/keep/a", "."}, {"assets/keep/b", "."}},
       {{"keep/x.txt", "assets/keep/x.txt"}, {"z.txt", "assets/z.txt"}},
       {"keep/a/x.txt", "keep/b/x.txt", "keep/a/b/x.txt"},
       2},
      {"APerUserFolderWithTwoLinksToItself",
       {{"data/user/keep/a", "."}, {"data/user/keep/b", "."}},
       {{"user:keep/x.txt", "/data/user/keep/x.txt"}},
       {"user:keep/a/x.txt", "user:keep/b/x.txt"},
       2},
      {"ALoopBetweenTwoFolders",
       {{"assets/one/to_two", "../two"}, {"assets/two/to_one", "../one"}},
       {{"one/x.txt", "assets/one/x.txt"}, {"two/x.txt", "assets/two/x.txt"}},
       {"one/to_two/x.txt", "two/to_one/x.txt", "one/to_two/to_one/x.txt"},
       2},
      {"ALinkToAnAncestor",
       {{"assets/one/two/up", "../.."}},
       {{"one/two/x.txt", "assets/one/two/x.txt"}, {"z.txt", "assets/z.txt"}},
       {"one/two/up/z.txt", "one/two/up/one/x.txt"},
       1},
      {"ALinkIntoTheTreeBeforeTheFolderItLeadsTo",
       {{"assets/a_ui", "ui"}},
       {{"ui/x.txt", "assets/ui/x.txt"}},
       {"a_ui/x.txt"},
       1},
      {"ALinkToAFolderMetForTheFirstTime",
       {{"assets/music", "../outside/music"}},
       {{"music/tune.txt", "assets/music/tune.txt"}, {"ui/x.txt", "assets/ui/x.txt"}},
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    fs::remove(Root() + "/log/logfile.txt");
    for (const auto& link : c.links) {
      std::error_code ec;
      fs::create_directory_symlink(link.second, Root() + "/" + link.first, ec);
      if (ec) GTEST_SKIP() << "no symbolic links here";
    }
    {
      ScanGuard guard;
      BuildFileMap();
    }
    for (const auto& m : c.mapped) {
      std::string want = m.second[0] == '/' ? Root() + m.second : m.second;
      EXPECT_STREQ(Mapped(m.first).c_str(), want.c_str()) << m.first;
    }
    for (const char* key : c.unmapped) EXPECT_EQ(Mapped(key), TStr("<none>")) << key;
    const std::string log = LogText();
    EXPECT_EQ(Occurrences(log, "again through links"), c.metAgain ? 1u : 0u) << log;
    if (c.metAgain) {
      const std::string said = "met " + std::to_string(c.metAgain) + (c.metAgain == 1 ? " folder" : " folders");
      EXPECT_NE(log.find(said + " again through links"), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("stopped"), std::string::npos) << log;
    for (const auto& link : c.links) fs::remove(Root() + "/" + link.first);
  }
}

// Trees past the bounds: the scan stops where it met one, said once in the log and on standard
// error with that place; what lies past is not listed, and nothing else is lost: a large tree linked
// into the per-user folder never crowds out the folders beside it, and whatever lies below, the
// files of the folder itself (the players' saves among them) all are listed. A folder holding more
// entries itself than a scan takes in from it is cut at its own bound, said once too; the next
// folder's scan goes on as usual.
TEST_F(AssetFileListTest, TreesPastTheBoundsStopTheScanThereAndSayWhereOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> crowded;  // folders below the working folder, and their entries
    std::pair<const char*, const char*> link;  // in the per-user folder, to a folder below the working one
    const char* keys;   // how the crowded entries' keys begin
    int listed;         // how many of the files are
    const char* line;   // what is said, behind the scan's folder
    std::vector<const char*> mapped, unmapped;
  } cases[] = {
      {"ALinkToALargeTree",
       {{"outside/big/d0", 1100}, {"outside/big/d1", 1100}, {"outside/big/d2", 1100}, {"outside/big/d3", 1100}},
       {"aaa", "outside/big"},
       "user:aaa/",
       kMaxScanFolderEntries - 4,  // its four folders are entries too
       "stopped in \"{user}/aaa/d3\": more than 4096 entries lie there and below",
       {"user:later/x.txt", "user:zoe.quill3", "user:prefs.dat", "common:display.xml"},
       {}},
      {"AllBelowTheFolder",
       {{"data/user/d0", 3500}, {"data/user/d1", 3500}, {"data/user/d2", 3500}, {"data/user/d3", 3500},
        {"data/user/d4", 3500}},
       {},
       "user:d",
       kMaxScanEntries,
       "stopped in \"{user}/d4\": the folders below it hold more than 16384 entries",
       {"user:zoe.quill3", "user:prefs.dat", "common:display.xml"},
       {"user:later/x.txt"}},
      {"TheFolderItself",
       {{"data/user", kMaxScanEntries + 1}},
       {},
       "user:f",
       kMaxScanEntries,
       "stopped: the folder holds more than 16384 entries",
       {"common:display.xml"},
       {"user:zoe.quill3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    fs::remove_all(Root() + "/data/user");
    fs::remove_all(Root() + "/outside");
    fs::remove(Root() + "/log/logfile.txt");
    for (const char* f : {"data/user/prefs.dat", "data/user/zoe.quill3", "data/user/later/x.txt",
                          "data/common/display.xml"})
      Put(f, "x");
    for (const auto& folder : c.crowded) {
      const std::string path = Root() + "/" + folder.first;
      fs::create_directories(path);
      for (int i = 0; i < folder.second; ++i) std::ofstream(path + "/f" + std::to_string(i));
    }
    if (c.link.first) {
      std::error_code ec;
      fs::create_directory_symlink(Root() + "/" + c.link.second, UserFolder() + "/" + c.link.first, ec);
      if (ec) GTEST_SKIP() << "no symbolic links here";
    }
    testing::internal::CaptureStderr();
    BuildFileMap();
    const std::string said = testing::internal::GetCapturedStderr(), log = LogText();
    for (const char* key : c.mapped) EXPECT_NE(Mapped(key), TStr("<none>")) << key;
    for (const char* key : c.unmapped) EXPECT_EQ(Mapped(key), TStr("<none>")) << key;
    int listed = 0;
    for (const auto& entry : GetFileMap()) listed += strncmp(entry.first.c_str(), c.keys, strlen(c.keys)) == 0;
    EXPECT_EQ(listed, c.listed);
    std::string line = std::string("The scan of the folder \"") + UserFolder() + "\" " + c.line;
    for (size_t at = line.find("{user}"); at != std::string::npos; at = line.find("{user}"))
      line.replace(at, 6, UserFolder());
    EXPECT_EQ(Occurrences(log, "The scan of the folder"), 1u) << log;
    EXPECT_EQ(Occurrences(log, line), 1u) << line << "\n" << log;
    EXPECT_EQ(Occurrences(said, line), 1u) << said;
  }
}

// A request to end that comes while the folders are scanned ends the program there and then, with
// status 0, the request in the log: nothing was loaded, so nothing is lost, and nothing is written
// from the part of the map made. One that came before the scan lets it list everything (the start
// ends the game in order later).
TEST_F(AssetFileListTest, ARequestToEndDuringTheScanEndsTheProgramAtOnce) {
  for (int i = 0; i < 20; ++i) Put("assets/f" + std::to_string(100 + i) + "/x.txt", "x");
  TestControl::SetStartPointHook(+[](const char* point) {
    static int folders = 0;
    if (strcmp(point, "scan") != 0) return;
    if (++folders == 3) TPlatformImpl::EndRequested(CTRL_C_EVENT);
    if (folders > 3) _exit(3);  // the scan went on into another folder
  });
  EXPECT_EXIT(
      {
        BuildFileMap();
        _exit(4);
      },
      testing::ExitedWithCode(0), "Interrupted from the terminal");
  TestControl::SetStartPointHook(nullptr);
  EXPECT_EXIT(
      {
        TPlatformImpl::EndRequested(CTRL_C_EVENT);
        BuildFileMap();
        _exit(GetFileMap().count(TStr("f119/x.txt")) ? 7 : 8);
      },
      testing::ExitedWithCode(7), "");
}
