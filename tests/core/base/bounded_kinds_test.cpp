// Every kind of file the framework's base reads, past its bound: said one way, in the log and on
// standard error, with its place and size, whether its size tells at the start or it grows past
// the bound as it is read; and never read further than one byte past the bound, whatever its
// kind's reader then does with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/file_bounds.h"
#include "core/base/hiscore.h"
#include "core/base/prefs.h"
#include "core/base/settings.h"
#include "core/base/whole_file.h"
#include "tests/core/base/file_fixture.h"
#include "tests/support/bound_cases.h"

namespace {

namespace fs = std::filesystem;

// What reading the counter adds to the bytes read: the counter's own text. A C library buffer
// filled at the last piece would add a block of the disk (4 KB) or more.
constexpr uint64_t kCounterSlack = 512;

}  // namespace

class BoundedKindsTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    SetSetting("encryptionkey", "Rk47vbnwJAAA");
    SetSetting("ksgamehandle", "qlgame");
    WatchBoundedLook(true);
  }
  void TearDown() override {
    WatchBoundedLook(false);
    ChangeAtLook() = nullptr;
    FileLayerTest::TearDown();
  }
};

TEST_F(BoundedKindsTest, EveryKindPastItsBoundIsSaidOneWayAndReadNoFurther) {
  const std::string user = UserFolder();
  const struct Kind {
    const char* name;
    std::string disk;
    std::string place;  // as the line names it: beside the program, from its folder
    uint64_t bound;
    std::string what;
    std::string then;           // what becomes of it, after the bound
    std::function<void()> read;  // as the game reads it
  } kinds[] = {
      {"the preferences", user + "/prefs.dat", user + "/prefs.dat", kPrefsMaxFileSize, "Preferences file", "the rest is ignored",
       [] { TPrefs prefs(false); }},
      {"the saved scores", user + "/hiscore.dat", user + "/hiscore.dat", kHiscoreMaxFileSize, "High score file",
       "it is not read, and kept aside before scores are saved", [] { TKsHiscores scores; }},
      {"a save", user + "/ada.quill3", user + "/ada.quill3", kMaxSaveFileBytes, "Save file", "it is not read",
       [] {
         std::vector<char> out;
         ReadBoundedFile("user:ada.quill3", kMaxSaveFileBytes, "Save file", &out);
       }},
      {"the settings", Root() + "/assets/settings.xml", "assets/settings.xml", kMaxSettingsFileBytes, "Settings file", "it is not read",
       [] { LoadSettingsFile("::assets/settings.xml"); }},
  };
  const struct {
    const char* name;
    uint64_t size;     // at the look
    uint64_t grownTo;  // after it, in 4 KB pieces; 0: as it was
  } cases[] = {{"one byte past the bound", 1, 0},
               {"5 GB past it", 5ull << 30, 0},
               {"grown past it from 1,000 bytes under as it is read", 0, 1u << 20}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // Sizes from the bound: past it, or under it and growing.
      const uint64_t size = c.grownTo ? kind.bound - 1000 : kind.bound + c.size;
      const uint64_t said = c.grownTo ? kind.bound + c.grownTo : size;
      WriteSized(kind.disk, "", size, 'x');
      if (c.grownTo) {
        // Grown in place, in 4 KB pieces.
        ChangeAtLook() = [&] {
          std::ofstream out(kind.disk, std::ios::binary | std::ios::app);
          const std::string piece(4096, 'x');
          for (uint64_t at = size; at < said; at += piece.size())
            out.write(piece.data(), (std::streamsize)std::min<uint64_t>(piece.size(), said - at));
        };
      }
      const std::string before = LogText();
      testing::internal::CaptureStderr();
      uint64_t start = BytesRead();
      kind.read();
      uint64_t read = BytesRead() - start;
      const std::string err = testing::internal::GetCapturedStderr(), log = LogText().substr(before.size());
      EXPECT_EQ(ChangeAtLook(), nullptr) << "the reader never looked";
      ChangeAtLook() = nullptr;

      const std::string line = kind.what + " \"" + kind.place + "\" (" + std::to_string(said) +
                               " bytes) is larger than " + std::to_string(kind.bound) + " bytes; " + kind.then;
      EXPECT_EQ(Occurrences(log, line), 1u) << line << "\n" << log;
      EXPECT_EQ(Occurrences(err, line), 1u) << line << "\n" << err;
      // Said once, in no other words besides.
      EXPECT_EQ(Occurrences(log, "larger than"), 1u) << log;
      EXPECT_LE(read, kind.bound + 1 + kCounterSlack) << "read " << read << " bytes";
      for (const std::string& left : {kind.disk, kind.disk + ".damaged", user + "/hiscore.dat.damaged"})
        fs::remove(left);
    }
  }
}
