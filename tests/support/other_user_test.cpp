// The build as the other user runs it: every file of the copy within that user's reach, also
// where the test's user makes files for itself alone (umask 077); the sanitizers' suppression
// files, which the environment names in the checkout, read from the copy; and the copy gone once
// the process that made it has ended, also when a kill ended it (CTest's time-out).
#include "tests/support/other_user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/guard.h"
#include "tests/support/host_file.h"
#include "tests/support/killed_child.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// What the body returns, run in a child process: a copy of its own, whatever this process made.
std::string InChild(const std::function<std::string()>& body) {
  TempFolder folder;
  const std::string said = folder.File("said.txt");
  pid_t pid = fork();
  if (pid == 0) {
    std::ofstream(said) << body();
    _exit(0);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return ReadHostFile(said);
}

}  // namespace

TEST(OtherUserTest, TheOtherUserReachesEveryFileOfTheCopy) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  for (mode_t mask : {022, 077}) {
    SCOPED_TRACE(mask);
    std::string said = InChild([mask] {
      umask(mask);
      const std::string copy = OtherUserCopy();
      std::string missing;
      for (const char* file : {"bin/quillomer-lorvane", "bin/ksHarness.so", "bin/assets/strings.xml",
                               "lib/libVexaAPI.so"})
        if (!fs::exists(copy + "/" + file)) missing += std::string(file) + " is not in the copy\n";
      // Folders the user cannot list or enter, files it cannot read, as find run by that user says them.
      const std::string unreached = " '(' '(' -type d '(' '!' -readable -o '!' -executable ')' ')' -o '(' '!' -type d "
                                    "'!' -readable ')' ')' -print";
      return missing + RunCommand(AsOtherUser() + " find " + copy + unreached).out;
    });
    EXPECT_EQ(said, "");
  }
}

TEST(OtherUserTest, TheSanitizersSuppressionsAreReadFromTheCopy) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  TempFolder checkout;  // mode 700, as tests/sanitizers in a checkout that lies in a private folder
  const std::string suppressions = checkout.File("lsan.supp");
  std::ofstream(suppressions) << "leak:libthirdparty\n";
  std::string said = InChild([&] {
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions + ":print_suppressions=0").c_str(), 1);
    return RunCommand(AsOtherUser() +
                      " sh -c 'o=$LSAN_OPTIONS; f=${o#suppressions=}; echo \"${o#*:}\"; cat \"${f%%:*}\"'")
        .out;
  });
  EXPECT_EQ(said, "print_suppressions=0\nleak:libthirdparty\n");
}

TEST(OtherUserTest, TheCopyGoesWithTheProcessThatMadeItAlsoWhenKilled) {
  TempFolder folder;
  const std::string said = folder.File("copy.txt");
  ASSERT_TRUE(KillChildAtReady([&](const std::function<void()>& ready) {
    const std::string copy = OtherUserCopy();
    std::ofstream(said) << (fs::exists(copy + "/bin/quillomer-lorvane") ? copy : "");
    ready();
    pause();
  }));
  const std::string copy = ReadHostFile(said);
  ASSERT_EQ(copy.rfind("/tmp/", 0), 0u) << "no copy was made: " << copy;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs(10000));
  while (fs::exists(copy) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(fs::exists(copy)) << "left behind";
}
