// TPrefs: values per user and install key, the chunk file as written and as read back (also by
// another process), damaged files, the older XML layout and saving over a previous file; files
// that could not be read whole (damaged, larger than the bound, found incomplete by their owner's
// check) kept aside before a save, a link to nothing kept aside as a link, and one that could not
// be read at all (too many files open, say) never saved over.
#include "core/base/prefs.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/base/cipher.h"
#include "core/base/file.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "tests/support/host_file.h"
#include "tests/support/no_free_files.h"
#include "tests/support/other_user.h"
#include "tests/support/short_memory.h"
#include "tests/support/temp_folder.h"

namespace {

const char kKey[] = "Rk47vbnwJAAA";

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Builds chunk images by hand, enciphering as the file does.
class ChunkImage {
 public:
  ChunkImage() : mCipher(kKey) {}
  ChunkImage& Raw(const char* tag, const std::string& data) {
    mBytes.append(tag, 4);
    uint32_t n = (uint32_t)data.size();
    for (int i = 0; i < 4; ++i) mBytes += (char)(n >> (8 * i));
    mBytes += data;
    return *this;
  }
  ChunkImage& Enciphered(const char* tag, const std::string& plain) {
    return Raw(tag, Encipher(plain));
  }
  ChunkImage& Ikey(const std::string& key) { return Enciphered("IKEY", key + '\0'); }
  ChunkImage& User(int index) { return Raw("USER", std::string{(char)(index & 0xFF), (char)(index >> 8)}); }
  ChunkImage& Kvpr(const std::string& key, const std::string& value) {
    size_t n = key.size() + 1;
    std::string record{(char)(n & 0xFF), (char)(n >> 8)};
    record += key + '\0' + value + '\0';
    return Enciphered("KVPR", record);
  }
  std::string Encipher(const std::string& plain) {
    uint32_t n = mCipher.Encrypt(plain.data(), (uint32_t)plain.size(), nullptr, 0, false);
    std::string out(n, '\0');
    mCipher.Encrypt(plain.data(), (uint32_t)plain.size(), out.data(), n, false);
    return out;
  }
  std::string Decipher(const std::string& data) {
    uint32_t n = mCipher.Decrypt(data.data(), (uint32_t)data.size(), nullptr, 0, false);
    std::string out(n, '\0');
    if (n) mCipher.Decrypt(data.data(), (uint32_t)data.size(), out.data(), n, false);
    return out;
  }
  const std::string& Bytes() const { return mBytes; }

 private:
  TCipher mCipher;
  std::string mBytes;
};

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSettingsForTest();
    SetSetting("encryptionkey", kKey);
    ClearFileMap();
    SetDataFolders(folder.Path().c_str(), "", "");
    GetFileMap()["install.txt"] = TStr(InstallPath().c_str());
  }
  void TearDown() override { ClearFileMap(); }
  std::string PrefsPath() const { return folder.Path() + "/prefs.dat"; }
  std::string InstallPath() const { return folder.Path() + "/install.txt"; }
  TempFolder folder;
};

TEST_F(PrefsTest, ValuesPerUserWithDefaults) {
  TPrefs prefs(false);
  EXPECT_EQ(prefs.GetUserCount(), 0);
  prefs.SetInt("volume", -5, 0, false);
  prefs.SetString("name", "Ann", 1, false);
  prefs.SetString("mode", "story", -1, false);
  EXPECT_STREQ(prefs.GetString("volume", "x", 0).c_str(), "-5");
  EXPECT_EQ(prefs.GetInt("volume", 9, 0), -5);
  EXPECT_EQ(prefs.GetInt("absent", 9, 0), 9);
  EXPECT_STREQ(prefs.GetString("name", "none", 1).c_str(), "Ann");
  EXPECT_STREQ(prefs.GetString("name", "none", 0).c_str(), "none");
  EXPECT_STREQ(prefs.GetString("mode", "", -1).c_str(), "story");
  EXPECT_EQ(prefs.GetUserCount(), 2);
  // Reading past the last user creates nothing.
  EXPECT_STREQ(prefs.GetString("name", "dflt", 3).c_str(), "dflt");
  EXPECT_EQ(prefs.GetUserCount(), 2);
  prefs.SetString("name", "Bo", 1, false);  // replaces
  EXPECT_STREQ(prefs.GetString("name", "", 1).c_str(), "Bo");

  TPrefs fresh(false);
  fresh.SetString("k", "v", 4, false);  // global plus users 0 to 4
  EXPECT_EQ(fresh.GetUserCount(), 5);
  fresh.DeleteUser(7);  // out of range: nothing happens
  EXPECT_EQ(fresh.GetUserCount(), 5);
  fresh.DeleteUser(0);
  EXPECT_EQ(fresh.GetUserCount(), 4);
  EXPECT_STREQ(fresh.GetString("k", "", 3).c_str(), "v");  // later users moved down
  EXPECT_FALSE(std::filesystem::exists(PrefsPath()));  // saving disabled
}

TEST_F(PrefsTest, RoundTripAcrossProcesses) {
  auto inChild = [](auto body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  ASSERT_TRUE(inChild([] {
    TPrefs prefs(true);
    prefs.SetString("name", "Ann", 0, false);
    prefs.SetString("name", "Bo", 1, false);
    prefs.SetInt("volume", 70, -1, false);
    return true;  // the destructor saves
  }));
  {
    TPrefs prefs(true);
    ASSERT_EQ(prefs.GetUserCount(), 2);
    EXPECT_STREQ(prefs.GetString("name", "", 0).c_str(), "Ann");
    EXPECT_EQ(prefs.GetInt("volume", 0, -1), 70);
    prefs.DeleteUser(0);
    prefs.SetString("extra", "\xc3\xa9t\xc3\xa9", 0, true);
  }
  EXPECT_TRUE(inChild([] {
    TPrefs prefs(true);
    return prefs.GetUserCount() == 1 && prefs.GetString("name", "", 0) == TStr("Bo") &&
           prefs.GetString("extra", "", 0) == TStr("\xc3\xa9t\xc3\xa9") &&
           prefs.GetInt("volume", 0, -1) == 70;
  }));
}

TEST_F(PrefsTest, FileLayoutIsChunkedAndEnciphered) {
  WriteFile(InstallPath(), "KeyOne\r\n");
  {
    TPrefs first(true);  // without a file the key keeps its case
    EXPECT_STREQ(first.GetInstallKey().c_str(), "KeyOne");
  }
  {
    TPrefs prefs(true);
    EXPECT_STREQ(prefs.GetInstallKey().c_str(), "keyone");  // trimmed and lower-cased
    prefs.SetString("a", "1", -1, true);
  }
  ChunkImage expected;
  expected.Ikey("keyone").Ikey("keyone").User(0).Kvpr("a", "1");
  std::string file = ReadHostFile(PrefsPath());
  EXPECT_EQ(file, expected.Bytes());
  // The enciphered record: 16-bit key size, key with NUL, value with NUL.
  ChunkImage cipher;
  std::string record = cipher.Decipher(file.substr(file.size() - 8));
  EXPECT_EQ(record, std::string("\x02\x00" "a\0" "1\0", 6));
}

TEST_F(PrefsTest, InstallKeysDivideTheFile) {
  WriteFile(InstallPath(), "KeyOne");
  { TPrefs(true).SetString("who", "one", -1, true); }
  WriteFile(InstallPath(), "keytwo\n");
  {
    TPrefs prefs(true);
    EXPECT_STREQ(prefs.GetString("who", "nobody", -1).c_str(), "nobody");
    prefs.SetString("who", "two", -1, true);
  }
  WriteFile(InstallPath(), "KEYONE");
  TPrefs prefs(false);
  EXPECT_STREQ(prefs.GetString("who", "", -1).c_str(), "one");
  auto keys = prefs.GetInstallKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_STREQ(keys[0].c_str(), "keyone");
  EXPECT_STREQ(keys[1].c_str(), "keytwo");
}

TEST_F(PrefsTest, EmptyInstallTextTakesTheKeyFromTheFile) {
  ChunkImage image;
  image.Ikey("FromFile").Ikey("fromfile").User(0).Kvpr("k", "v");
  WriteFile(PrefsPath(), image.Bytes());
  WriteFile(InstallPath(), "");
  TPrefs prefs(false);
  EXPECT_STREQ(prefs.GetInstallKey().c_str(), "fromfile");
  EXPECT_STREQ(prefs.GetString("k", "", -1).c_str(), "v");
}

// Damaged files load what came before the damage and never crash.
TEST_F(PrefsTest, DamagedFiles) {
  std::string goodStart = ChunkImage().Ikey("unknown").Ikey("unknown").User(0).Kvpr("a", "1").Bytes();
  std::string plainRecordNoNul = std::string("\x03\x00", 2) + "abc" + "value";
  std::string overrun = std::string("\x40\x00", 2) + "k" + '\0';
  struct Case {
    const char* name;
    std::string tail;   // appended to goodStart
    bool keepsA;        // "a" loaded
    bool keepsB;        // "b" (after the damage) loaded
  };
  ChunkImage c;
  std::string after = ChunkImage().Kvpr("b", "2").Bytes();
  Case cases[] = {
      {"intact", after, true, true},
      {"user index 1024 accepted", ChunkImage().User(1024).Bytes() + ChunkImage().User(0).Bytes() + after, true, true},
      {"user index 1025 ends", ChunkImage().User(1025).Bytes() + after, true, false},
      {"oversized user", ChunkImage().Raw("USER", std::string(4, '\0')).Bytes() + after, true, false},
      {"kvpr overruns", ChunkImage().Enciphered("KVPR", overrun).Bytes() + after, true, false},
      {"key without NUL", ChunkImage().Enciphered("KVPR", plainRecordNoNul).Bytes() + after, true, false},
      {"bad tag", ChunkImage().Enciphered("XXXX", "junk").Bytes() + after, true, false},
      {"zero length", ChunkImage().Raw("KVPR", "").Bytes() + after, true, false},
      {"length above 4 MiB", std::string("KVPR\x01\x00\x40\x00", 8) + after, true, false},
      {"truncated length", std::string("KVPR\x10\x00", 6), true, false},
      {"truncated data", after.substr(0, after.size() - 3), true, false},
      {"undecipherable", ChunkImage().Raw("KVPR", std::string(8, '\x7f')).Bytes() + after, true, false},
  };
  for (const Case& k : cases) {
    WriteFile(PrefsPath(), goodStart + k.tail);
    TPrefs prefs(false);
    EXPECT_EQ(prefs.GetString("a", "", -1) == TStr("1"), k.keepsA) << k.name;
    EXPECT_EQ(prefs.GetString("b", "", -1) == TStr("2"), k.keepsB) << k.name;
  }

  // Without an IKEY chunk first nothing loads at all.
  for (const std::string& bytes : {ChunkImage().User(0).Kvpr("a", "1").Bytes(),
                                   ChunkImage().Kvpr("a", "1").Bytes(), std::string("IK"),
                                   std::string()}) {
    WriteFile(PrefsPath(), bytes);
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetString("a", "none", -1).c_str(), "none");
    EXPECT_EQ(prefs.GetUserCount(), 0);
  }
}

// A damaged file is logged, and kept as it was beside the new one, which holds only what was read.
TEST_F(PrefsTest, ADamagedFileIsLoggedAndKeptBeforeItIsSavedOver) {
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  std::string good = ChunkImage().Ikey("unknown").User(0).Kvpr("a", "1").Bytes();
  std::string damaged = good + ChunkImage().Raw("KVPR", std::string(8, '\x7f')).Kvpr("b", "2").Bytes();
  WriteFile(PrefsPath(), damaged);
  { TPrefs prefs(true); }
  SetLogPath(nullptr);
  std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("is damaged at byte " + std::to_string(good.size()) + " (chunk does not decipher)"),
            std::string::npos) << log;
  EXPECT_EQ(ReadHostFile(PrefsPath() + ".damaged"), damaged);
  {
    TPrefs again(false);
    EXPECT_STREQ(again.GetString("a", "", -1).c_str(), "1");
    EXPECT_STREQ(again.GetString("b", "none", -1).c_str(), "none");
  }

  // An intact file leaves no copy and no line.
  std::filesystem::remove(PrefsPath() + ".damaged");
  TempFolder quiet;
  SetLogPath(quiet.Path().c_str());
  { TPrefs prefs(true); }
  SetLogPath(nullptr);
  EXPECT_FALSE(std::filesystem::exists(PrefsPath() + ".damaged"));
  EXPECT_EQ(ReadHostFile(quiet.Path() + "/logfile.txt").find("damaged"), std::string::npos);
}

// Damaged again and again: each damaged file is kept under a name of its own (prefs.dat.damaged,
// then .2, .3, ...), none written over; a link to nothing at the next name stays too. An empty file
// holds nothing to keep: it is said in the log, and read as no players.
TEST_F(PrefsTest, EveryDamagedFileIsKeptUnderANameOfItsOwn) {
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  std::vector<std::string> damaged;
  for (int i = 0; i < 3; i++) {
    std::string good = ChunkImage().Ikey("unknown").User(0).Kvpr("a", std::to_string(i)).Bytes();
    damaged.push_back(good + ChunkImage().Raw("KVPR", std::string(8, '\x7f')).Bytes());
    if (i == 2) std::filesystem::create_symlink(folder.Path() + "/nowhere", PrefsPath() + ".damaged.3");
    WriteFile(PrefsPath(), damaged.back());
    TPrefs prefs(true);
    EXPECT_TRUE(prefs.IsFileDamaged());
    EXPECT_STREQ(prefs.GetDamagedCopy().c_str(), i == 0 ? "prefs.dat.damaged" : i == 1 ? "prefs.dat.damaged.2"
                                                                                      : "prefs.dat.damaged.4");
  }
  EXPECT_EQ(ReadHostFile(PrefsPath() + ".damaged"), damaged[0]);
  EXPECT_EQ(ReadHostFile(PrefsPath() + ".damaged.2"), damaged[1]);
  EXPECT_TRUE(std::filesystem::is_symlink(PrefsPath() + ".damaged.3"));
  EXPECT_EQ(ReadHostFile(PrefsPath() + ".damaged.4"), damaged[2]);
  std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("Prefs: the damaged file is kept as " + PrefsPath() + ".damaged.4"), std::string::npos) << log;

  WriteFile(PrefsPath(), "");
  {
    TPrefs prefs(true);
    EXPECT_TRUE(prefs.IsFileDamaged());
    EXPECT_TRUE(prefs.IsFileEmpty());
    EXPECT_STREQ(prefs.GetDamagedCopy().c_str(), "");
    EXPECT_EQ(prefs.GetUserCount(), 0);
    prefs.SetString("name", "Ann", 0, true);
  }
  SetLogPath(nullptr);
  log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("Prefs: " + PrefsPath() + " is empty; the players start empty"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(PrefsPath() + ".damaged.5"));
  TPrefs back(false);
  EXPECT_STREQ(back.GetString("name", "", 0).c_str(), "Ann");
}

// The leading keys come first in every section, in their order, the rest after them in key order;
// the file says which install wrote it last. Read back, it is the same store.
TEST_F(PrefsTest, LeadingKeysAreWrittenFirstInEverySection) {
  {
    TPrefs prefs(true);
    prefs.SetLeadingKeys({"savegame", "name"});
    for (int u = -1; u < 2; u++)
      for (const char* key : {"ambientlevel", "name", "savegame", "soundoff", "zeta"})
        prefs.SetString(key, TStr::Format("%s%d", key, u), u, false);
  }
  std::string file = ReadHostFile(PrefsPath());
  ChunkImage cipher;
  std::vector<std::vector<std::string>> sections;
  for (size_t at = 0; at + 8 <= file.size();) {
    uint32_t length = 0;
    for (int i = 0; i < 4; i++) length |= (uint32_t)(uint8_t)file[at + 4 + i] << (8 * i);
    std::string tag = file.substr(at, 4), data = file.substr(at + 8, length);
    at += 8 + length;
    if (tag == "USER") sections.emplace_back();
    if (tag == "KVPR") sections.back().push_back(cipher.Decipher(data).c_str() + 2);
  }
  ASSERT_EQ(sections.size(), 3u);
  for (const auto& keys : sections)
    EXPECT_EQ(keys, (std::vector<std::string>{"savegame", "name", "ambientlevel", "soundoff", "zeta"}));
  TPrefs back(false);
  EXPECT_STREQ(back.GetString("zeta", "", 1).c_str(), "zeta1");
  EXPECT_STREQ(back.GetString("savegame", "", -1).c_str(), "savegame-1");
  EXPECT_STREQ(back.GetWriterInstallKey().c_str(), "unknown");
}

// A file that is there but may not be read holds the players: it is not taken for none and
// replaced, however often the store saves; the log says so.
TEST_F(PrefsTest, AnUnreadableFileIsNeverSavedOver) {
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  std::string file = ChunkImage().Ikey("unknown").Ikey("unknown").User(0).Kvpr("curuser", "0").User(1)
                         .Kvpr("name", "Ada").Bytes();
  WriteFile(PrefsPath(), file);
  OtherUserRun run = WithUnreadableFiles({folder.Path(), logs.Path()}, {PrefsPath()}, [] {
    TPrefs prefs(true);
    bool seen = prefs.IsFileUnreadable() && prefs.GetUserCount() == 0;
    prefs.SetString("name", "Bea", 0, true);
    prefs.SetInt("curuser", 0, -1, true);
    return seen;
  });  // and the destructor saves
  SetLogPath(nullptr);
  if (run == OtherUserRun::kSkipped) GTEST_SKIP() << "the user nobody cannot reach " << folder.Path();
  EXPECT_EQ(run, OtherUserRun::kPassed);
  EXPECT_EQ(ReadHostFile(PrefsPath()), file);
  EXPECT_FALSE(std::filesystem::exists(PrefsPath() + ".tmp"));
  EXPECT_FALSE(std::filesystem::exists(PrefsPath() + ".damaged"));
  std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("Prefs: " + PrefsPath() + " is there but cannot be read"), std::string::npos) << log;
  EXPECT_NE(log.find("Prefs: not saved: " + PrefsPath() + " is left as it is"), std::string::npos) << log;
  EXPECT_EQ(log.find("Could not save"), std::string::npos) << log;

  // A missing file is no such thing: the store saves.
  std::filesystem::remove(PrefsPath());
  {
    TPrefs prefs(true);
    EXPECT_FALSE(prefs.IsFileUnreadable());
    prefs.SetString("name", "Bea", 0, true);
  }
  TPrefs back(false);
  EXPECT_STREQ(back.GetString("name", "", 0).c_str(), "Bea");
}

// A file read while the game has too many files open is there but cannot be read: the log says
// why, and nothing is saved over it.
TEST_F(PrefsTest, AFileReadWithTooManyFilesOpenIsSaidSoAndNeverSavedOver) {
  if (kSanitizerNeedsFreeFiles) GTEST_SKIP() << "the sanitizer's type checks need files of their own";
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  std::string file = ChunkImage().Ikey("unknown").Ikey("unknown").User(0).Kvpr("curuser", "0").Bytes();
  WriteFile(PrefsPath(), file);
  EXPECT_TRUE(InChildWithoutFreeFiles([] {
    TPrefs prefs(true);
    prefs.SetString("name", "Bea", 0, true);
    return prefs.IsFileUnreadable() && prefs.GetFileTrouble() == TFileTrouble::kTooManyFiles;
  }));
  SetLogPath(nullptr);
  EXPECT_EQ(ReadHostFile(PrefsPath()), file);
  std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("Prefs: " + PrefsPath() + " is there but cannot be read (too many files are open)"),
            std::string::npos)
      << log;
}

// A file that is a link to a file that is not there (its target on a drive not mounted, say) is
// kept aside as it stands, the link as a link, under the first free copy's name, and the store
// starts empty and saves a file of its own in its place. A tool's store (saving off) moves
// nothing. A link that cannot be kept aside is never replaced.
TEST_F(PrefsTest, ALinkToNothingIsKeptAsideAndTheStoreStartsEmpty) {
  namespace fs = std::filesystem;
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  const std::string target = folder.Path() + "/elsewhere/prefs.dat";
  fs::create_symlink(target, PrefsPath());
  WriteFile(PrefsPath() + ".damaged", "an earlier copy");
  {
    TPrefs tool(false);
    EXPECT_EQ(tool.GetFileTrouble(), TFileTrouble::kLinkToNothing);
    EXPECT_TRUE(fs::is_symlink(PrefsPath()));
  }
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetFileTrouble(), TFileTrouble::kLinkToNothing);
    EXPECT_FALSE(prefs.IsFileUnreadable());
    EXPECT_FALSE(prefs.IsFileDamaged());
    EXPECT_STREQ(prefs.GetDamagedCopy().c_str(), "prefs.dat.damaged.2");
    EXPECT_EQ(prefs.GetUserCount(), 0);
    prefs.SetString("name", "Ada", 0, true);
  }
  ASSERT_TRUE(fs::is_symlink(PrefsPath() + ".damaged.2"));
  EXPECT_EQ(fs::read_symlink(PrefsPath() + ".damaged.2"), target);
  EXPECT_EQ(ReadHostFile(PrefsPath() + ".damaged"), "an earlier copy");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::is_symlink(PrefsPath()));
  {
    TPrefs back(false);
    EXPECT_STREQ(back.GetString("name", "", 0).c_str(), "Ada");
    EXPECT_EQ(back.GetFileTrouble(), TFileTrouble::kNone);
  }
  std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("Prefs: " + PrefsPath() + " is a link to a file that is not there; the link is kept as " +
                     PrefsPath() + ".damaged.2, and the players start empty"),
            std::string::npos)
      << log;

  // No copy can be made where the copies go (a block of memory is mapped there): left alone.
  fs::remove(PrefsPath());
  fs::create_symlink(target, PrefsPath());
  GetFileMap()["user:prefs.dat.damaged"] = TStr("&1,1");
  {
    TPrefs prefs(true);
    EXPECT_TRUE(prefs.IsFileUnreadable());
    EXPECT_EQ(prefs.GetFileTrouble(), TFileTrouble::kLinkToNothing);
    EXPECT_STREQ(prefs.GetDamagedCopy().c_str(), "");
    prefs.SetString("name", "Bea", 0, true);
  }
  SetLogPath(nullptr);
  EXPECT_TRUE(fs::is_symlink(PrefsPath()));
  EXPECT_FALSE(fs::exists(PrefsPath() + ".tmp"));
  log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("is a link to a file that is not there, and it could not be kept aside; the players start "
                     "empty and nothing is written over it while the game runs"),
            std::string::npos)
      << log;
}

// A file larger than the bound is none the game wrote: what lies within the bound is read, and the
// whole file, not what was read of it, is kept aside.
TEST_F(PrefsTest, AFileLargerThanTheBoundIsKeptWhole) {
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  ChunkImage image;
  std::string big(3u << 20, 'v');
  image.Ikey("unknown").Ikey("unknown").User(0).Kvpr("a", "1").Kvpr("b", big).Kvpr("c", big).Kvpr("d", big);
  ASSERT_GT(image.Bytes().size(), kPrefsMaxFileSize);
  WriteFile(PrefsPath(), image.Bytes());
  {
    TPrefs prefs(true);
    EXPECT_STREQ(prefs.GetString("a", "", -1).c_str(), "1");
    EXPECT_EQ(prefs.GetString("c", "", -1).Length(), (int)big.size());
    EXPECT_STREQ(prefs.GetString("d", "cut", -1).c_str(), "cut");
  }
  SetLogPath(nullptr);
  EXPECT_EQ(ReadHostFile(PrefsPath() + ".damaged"), image.Bytes());
  EXPECT_LT(ReadHostFile(PrefsPath()).size(), kPrefsMaxFileSize);  // what was read, saved
  std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("Prefs: the damaged file is kept as " + PrefsPath() + ".damaged"), std::string::npos) << log;
}

// The owner's check of what a whole file holds: asked only of a file read whole, chunks or the
// older layout; a file it finds incomplete is kept as it was before the first save, with a log
// line; one it passes is not.
TEST_F(PrefsTest, AFileItsOwnerFindsIncompleteIsKeptBeforeItIsSavedOver) {
  static int asked;
  TPrefsCheck needsB = [](TPrefs& prefs) -> TStr {
    ++asked;
    return prefs.HasValue("b", -1) ? TStr() : TStr("no b");
  };
  std::string whole = ChunkImage().Ikey("unknown").Ikey("unknown").User(0).Kvpr("a", "1").Kvpr("b", "2").Bytes();
  std::string cut = ChunkImage().Ikey("unknown").Ikey("unknown").User(0).Kvpr("a", "1").Bytes();
  std::string damaged = cut + ChunkImage().Raw("KVPR", std::string(8, '\x7f')).Bytes();
  struct Case {
    const char* name;
    std::string file;
    int asked;
    bool kept;
    const char* line;
  };
  const Case cases[] = {
      {"whole", whole, 1, false, nullptr},
      {"cut at a chunk boundary", cut, 1, true, "is incomplete (no b); what it holds is read"},
      {"damaged chunk", damaged, 0, true, "is damaged at byte"},
      {"no file", "", 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(PrefsPath());
    std::filesystem::remove(PrefsPath() + ".damaged");
    if (!c.file.empty()) WriteFile(PrefsPath(), c.file);
    TempFolder logs;
    SetLogPath(logs.Path().c_str());
    asked = 0;
    {
      TPrefs prefs(true, needsB);
      EXPECT_STREQ(prefs.GetString("a", "", -1).c_str(), c.file.empty() ? "" : "1");
      prefs.SetString("c", "3", -1, true);
    }
    SetLogPath(nullptr);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(std::filesystem::exists(PrefsPath() + ".damaged"), c.kept);
    if (c.kept) {
      EXPECT_EQ(ReadHostFile(PrefsPath() + ".damaged"), c.file);
    }
    std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
    if (c.line) {
      EXPECT_NE(log.find(c.line), std::string::npos) << log;
      EXPECT_NE(log.find("Prefs: the damaged file is kept as " + PrefsPath() + ".damaged"), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
    }
  }
}

TEST_F(PrefsTest, OlderLayoutIsImportedAndRewritten) {
  ChunkImage c;
  std::string content = "<section gamma=\"g\"/><section name=\"Ann\" volume=\"3\"/>";
  // Enciphered content with its NUL, as Base64 text.
  TCipher cipher(kKey);
  std::string plain = content + '\0';
  uint32_t n = cipher.Encrypt(plain.data(), (uint32_t)plain.size(), nullptr, 0, true);
  std::string text(n, '\0');
  cipher.Encrypt(plain.data(), (uint32_t)plain.size(), text.data(), n, true);
  text.resize(strlen(text.c_str()));
  std::string old = "<>\n    <data1\n        data=\"" + text + "\">\n    </data1>\n"
                    "    <data2\n        data=\"" + std::to_string(content.size()) +
                    "\">\n    </data2>\n</>\n";
  WriteFile(PrefsPath(), old);
  {
    TPrefs prefs(true);
    EXPECT_STREQ(prefs.GetString("gamma", "", -1).c_str(), "g");
    EXPECT_STREQ(prefs.GetString("name", "", 0).c_str(), "Ann");
    EXPECT_EQ(prefs.GetInt("volume", 0, 0), 3);
  }
  std::string rewritten = ReadHostFile(PrefsPath());
  ASSERT_GE(rewritten.size(), 4u);
  EXPECT_EQ(rewritten.substr(0, 4), "IKEY");
  TPrefs again(false);
  EXPECT_STREQ(again.GetString("name", "", 0).c_str(), "Ann");

  // The older install file names the install key the sections are filed under.
  WriteFile(PrefsPath(), old);
  WriteFile(InstallPath(), "<install ksinstallkey=\"OldKey\"/>");
  TPrefs filed(false);
  EXPECT_EQ(filed.GetSectionCount("oldkey"), 2);
  auto entries = filed.GetSectionEntries("oldkey", 1);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[0].first.c_str(), "name");
  EXPECT_STREQ(entries[0].second.c_str(), "Ann");
}

TEST_F(PrefsTest, FailedSaveKeepsThePreviousFile) {
  { TPrefs(true).SetString("keep", "me", -1, true); }
  std::string before = ReadHostFile(PrefsPath());
  ASSERT_FALSE(before.empty());
  // The temporary file cannot be made: a folder holds its name.
  std::filesystem::create_directories(PrefsPath() + ".tmp/blocked");
  {
    TPrefs prefs(true);
    prefs.SetString("keep", "changed", -1, true);
  }
  EXPECT_EQ(ReadHostFile(PrefsPath()), before);
  std::filesystem::remove_all(PrefsPath() + ".tmp");
  { TPrefs(true).SetString("keep", "changed", -1, true); }
  EXPECT_NE(ReadHostFile(PrefsPath()), before);
  EXPECT_FALSE(std::filesystem::exists(PrefsPath() + ".tmp"));
}

// A file naming high user sections under many install keys costs memory and write-back in
// proportion to its own size, not to the sections it names; the user counts survive.
TEST_F(PrefsTest, HighSectionNumbersCostWhatTheFileHolds) {
  ChunkImage image;
  image.Ikey("unknown");
  for (int k = 0; k < 300; ++k) image.Ikey("k" + std::to_string(k)).User(1024);
  image.Ikey("unknown").User(1).Kvpr("a", "1");
  WriteFile(PrefsPath(), image.Bytes());
  size_t before = mallinfo2().uordblks;
  {
    TPrefs prefs(true);
    size_t used = mallinfo2().uordblks - before;
    EXPECT_EQ(prefs.GetSectionCount("k7"), 1025);
    EXPECT_EQ(prefs.GetUserCount(), 1);
    EXPECT_STREQ(prefs.GetString("a", "", 0).c_str(), "1");
    EXPECT_STREQ(prefs.GetString("a", "none", 1023).c_str(), "none");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(used, 40 * image.Bytes().size());
#endif
    (void)used;
  }  // saved here
  EXPECT_LE(ReadHostFile(PrefsPath()).size(), image.Bytes().size() + 32);
  TPrefs again(false);
  EXPECT_EQ(again.GetSectionCount("k299"), 1025);
  EXPECT_EQ(again.GetUserCount(), 1);
  EXPECT_STREQ(again.GetString("a", "", 0).c_str(), "1");
  again.DeleteUser(0);
  EXPECT_EQ(again.GetUserCount(), 0);
  EXPECT_STREQ(again.GetString("a", "gone", 0).c_str(), "gone");
}

// Loading stops at a bound on entries and on bytes read; saving never writes a file the
// loader would cut short.
TEST_F(PrefsTest, LoadingAndSavingAreBounded) {
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  ChunkImage many;
  many.Ikey("unknown").Ikey("unknown").User(0);
  for (int i = 0; i < kPrefsMaxItems + 10; ++i) many.Kvpr("k" + std::to_string(i), "");
  WriteFile(PrefsPath(), many.Bytes());
  {
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetString("k100", "absent", -1).c_str(), "");
    EXPECT_STREQ(prefs.GetString(TStr::Format("k%d", kPrefsMaxItems + 9), "absent", -1).c_str(), "absent");
  }
  std::filesystem::remove(PrefsPath());
  std::string big(3u << 20, 'v');
  {
    TPrefs prefs(true);
    for (const char* key : {"one", "two", "three"}) prefs.SetString(key, TStr(big.c_str()), -1, false);
  }
  EXPECT_LE(ReadHostFile(PrefsPath()).size(), kPrefsMaxFileSize);
  TPrefs back(false);
  EXPECT_EQ(back.GetString("one", "", -1).Length(), (int)big.size());
  EXPECT_EQ(back.GetString("three", "", -1).Length(), (int)big.size());
  EXPECT_STREQ(back.GetString("two", "skipped", -1).c_str(), "skipped");  // key order: one, three, two
  // A file past the byte bound loads what lies within it.
  WriteFile(PrefsPath(), ReadHostFile(PrefsPath()) + ChunkImage().Kvpr("two", big).Kvpr("late", "x").Bytes());
  TPrefs cut(false);
  EXPECT_STREQ(cut.GetString("late", "cut", -1).c_str(), "cut");
  EXPECT_EQ(cut.GetString("three", "", -1).Length(), (int)big.size());
  SetLogPath(nullptr);
  std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("Prefs: more than 65536 entries; the rest of the file is ignored"), std::string::npos);
  EXPECT_NE(log.find("Prefs: entry too large to save, skipped"), std::string::npos);
  EXPECT_NE(log.find("is larger than 8388608 bytes; the rest is ignored"), std::string::npos);
}

TEST_F(PrefsTest, MissingKeyIsLoggedAndUsersBeyondTheLimitAreRefused) {
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  ClearSettingsForTest();
  TPrefs prefs(false);
  prefs.SetString("k", "v", kPrefsMaxUserIndex, false);  // section 1025: never loadable
  prefs.SetString("k", "v", -2, false);
  EXPECT_EQ(prefs.GetUserCount(), 0);
  prefs.SetString("k", "v", kPrefsMaxUserIndex - 1, false);
  EXPECT_EQ(prefs.GetUserCount(), kPrefsMaxUserIndex);
  SetLogPath(nullptr);
  EXPECT_NE(ReadHostFile(logs.Path() + "/logfile.txt").find("ERROR: No encryption key set before TPrefs construction!"),
            std::string::npos);
}

}  // namespace

// The closing save the destructor makes, short of memory, leaves the file as it was last saved
// and says so, instead of ending the process (a destructor must not throw).
TEST_F(PrefsTest, TheClosingSaveShortOfMemoryKeepsTheFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  {
    TPrefs prefs(true);
    prefs.SetString("name", "Ann", 0, false);
  }
  const std::string saved = ReadHostFile(PrefsPath());
  ASSERT_FALSE(saved.empty());
  auto prefs = std::make_unique<TPrefs>(true);
  prefs->SetString("name", std::string(1u << 20, 'x').c_str(), 1, false);  // more than the room left
  ChildEnd end = InShortMemoryChild(16u << 10, [&] {
    prefs.reset();
    return true;
  });
  EXPECT_TRUE(end.exited && end.status == 0) << end.Describe();
  EXPECT_EQ(ReadHostFile(PrefsPath()), saved);
}
