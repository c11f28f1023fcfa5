// The saved score table is read only up to its bound (kHiscoreMaxFileSize): a "hiscore.dat" far
// larger than any table the game writes (a sparse file, quick to make) is not read, and costs
// the program no more memory than the bound, whatever its size.
#include "core/base/hiscore.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/base/file.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "tests/support/host_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(HiscoreBoundTest, AHugeTableIsNotReadIntoMemory) {
  TempFolder folder, logs;
  ClearSettingsForTest();
  SetSetting("encryptionkey", "Rk47vbnwJAAA");
  SetSetting("ksgamehandle", "qlgame");
  ClearFileMap();
  SetDataFolders((folder.Path() + "/user").c_str(), "", "");
  SetLogPath(logs.Path().c_str());
  const std::string table = folder.Path() + "/user/hiscore.dat";
  fs::create_directories(folder.Path() + "/user");
  std::ofstream(table, std::ios::binary) << "not a table";
  const uintmax_t kHuge = 256u << 20;
  fs::resize_file(table, kHuge);

  // In a child, whose peak resident memory starts at what it has at the fork: how much the
  // table's load adds to it.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    long before = PeakKilobytes();
    { TKsHiscores scores; }
    long grown = PeakKilobytes() - before;
    _exit(write(ends[1], &grown, sizeof grown) == (ssize_t)sizeof grown ? 0 : 1);
  }
  close(ends[1]);
  long grown = -1;
  ASSERT_EQ(read(ends[0], &grown, sizeof grown), (ssize_t)sizeof grown);
  close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  SetLogPath(nullptr);

  // The bound's worth, with room for the allocator and the sanitizers' shadow (ThreadSanitizer's
  // is four times what is written), and far below the file's size.
  EXPECT_LT(grown, 8 * (long)(kHiscoreMaxFileSize >> 10)) << "the peak grew by " << grown << " KB";
  EXPECT_NE(ReadHostFile(logs.Path() + "/logfile.txt").find("is larger than 8388608 bytes; it is not read"),
            std::string::npos);
  EXPECT_EQ(fs::file_size(table), kHuge);  // left as it is until scores are saved
}

}  // namespace
