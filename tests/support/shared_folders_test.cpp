// The fresh shared folders keep the folders the runs need at their places: the test's, the source
// tree's and a build tree of its own elsewhere (`cmake -S … -B /var/tmp/…`), each in a shared
// folder; and count what the runs leave, but those.
#include "tests/support/shared_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"

namespace fs = std::filesystem;

namespace {

// A folder made in one of the shared folders (whatever TMPDIR says), removed with its contents.
class FolderIn {
 public:
  explicit FolderIn(const std::string& shared) : mPath(shared + "/orvella-XXXXXX") {
    if (!mkdtemp(mPath.data())) mPath.clear();
  }
  ~FolderIn() {
    std::error_code error;
    if (!mPath.empty()) fs::remove_all(mPath, error);
  }
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;
};

// An environment variable set for a while and put back after.
class HeldVariable {
 public:
  HeldVariable(const char* name, const std::string& value) : mName(name) {
    if (const char* before = getenv(name)) mBefore = before, mHad = true;
    setenv(name, value.c_str(), 1);
  }
  ~HeldVariable() {
    if (mHad)
      setenv(mName, mBefore.c_str(), 1);
    else
      unsetenv(mName);
  }

 private:
  const char* mName;
  std::string mBefore;
  bool mHad = false;
};

}  // namespace

TEST(SharedFoldersTest, TheTestsFolderAndTheSourceAndBuildTreesStayWhereverTheyLie) {
  FolderIn test("/tmp"), source("/tmp"), build("/var/tmp");
  ASSERT_FALSE(test.Path().empty() || source.Path().empty() || build.Path().empty());
  fs::create_directories(build.Path() + "/bin");
  const std::vector<std::string> marks{test.Path() + "/mark", source.Path() + "/mark", build.Path() + "/bin/mark"};
  for (const std::string& mark : marks) std::ofstream(mark) << mark;
  HeldVariable sources("ORVELLA_SOURCE_DIR", source.Path()), programs("ORVELLA_BIN_DIR", build.Path() + "/bin");

  FreshSharedFolders shared(test.Path());
  if (!shared.Lacking().empty()) GTEST_SKIP() << shared.Lacking();
  ASSERT_TRUE(shared.Ready()) << "the shared folders' holder hung: " << shared.Said();
  for (const std::string& mark : marks) EXPECT_EQ(RunCommand(shared.Prefix("/") + " cat " + mark).out, mark);
  EXPECT_EQ(shared.Left(), std::vector<std::string>{});
  // Named after the test's folder, so that no other program's file of the machine's is taken for it.
  const std::string left = fs::path(test.Path()).filename().string() + ".left";
  ASSERT_EQ(RunCommand(shared.Prefix("/") + " touch /tmp/" + left + " /var/tmp/" + left).status, 0);
  EXPECT_EQ(shared.Left(), (std::vector<std::string>{"/tmp/" + left, "/var/tmp/" + left}));
  EXPECT_FALSE(fs::exists("/var/tmp/" + left));
}
