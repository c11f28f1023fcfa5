// The committed fonts against their generator: scripts/make-fonts run into a fresh folder with
// the built mvecgen must give every font of assets/fonts byte for byte (a change of a font's
// characters or of the generator that was not committed with its output is caught).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/host_file.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

TEST(Mvecgen, MakesEveryCommittedFontAsItIs) {
  if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "no DejaVu fonts";
  std::string source = std::getenv("ORVELLA_SOURCE_DIR");
  std::string bin = fs::path(std::getenv("ORVELLA_BIN_DIR")).parent_path().string();
  TempFolder out;
  std::string command = source + "/scripts/make-fonts " + bin + " " + out.Path() + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int fonts = 0;
  for (const auto& e : fs::directory_iterator(source + "/assets/fonts")) {
    if (e.path().extension() != ".mvec") continue;
    fonts++;
    std::string name = e.path().filename().string();
    ASSERT_TRUE(fs::exists(out.File(name))) << name << " is committed but make-fonts does not make it";
    EXPECT_TRUE(ReadHostFile(out.File(name)) == ReadHostFile(e.path().string()))
        << name << " differs from what make-fonts makes (run scripts/make-fonts and commit the fonts)";
  }
  EXPECT_EQ(fonts, 6);
}
