// Files on a read-only file system (a tmpfs mounted read-only in a mount namespace of a child's
// own): every write the file layer refuses there fails as on a write-protected disk
// (ERROR_WRITE_PROTECT), which callers tell apart from a full disk or a refused folder. Skipped
// where no mount namespace can be had.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/win32/win32.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kNoNamespace = 77;

struct Write {
  const char* name;
  std::function<bool(const std::string& folder)> call;  // true when it worked
};

const Write kWrites[] = {
    {"a new file created",
     [](const std::string& f) {
       HANDLE h = CreateFileA((f + "/new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
       if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
       return h != INVALID_HANDLE_VALUE;
     }},
    {"a file there opened to write",
     [](const std::string& f) {
       HANDLE h = CreateFileA((f + "/there.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
       if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
       return h != INVALID_HANDLE_VALUE;
     }},
    {"a folder created", [](const std::string& f) { return CreateDirectoryA((f + "/folder").c_str(), nullptr) != 0; }},
    {"a file deleted", [](const std::string& f) { return DeleteFileA((f + "/there.txt").c_str()) != 0; }},
    {"a file renamed",
     [](const std::string& f) {
       return MoveFileExA((f + "/there.txt").c_str(), (f + "/moved.txt").c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
     }},
};

TEST(ReadOnlyDiskTest, WritesFailAsOnAWriteProtectedDisk) {
  TempFolder folder;
  const std::string f = folder.Path();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    // A tmpfs of the child's own, holding a file, made read-only.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", f.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(kNoNamespace);
    std::ofstream(f + "/there.txt") << "kept";
    if (mount(nullptr, f.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) _exit(kNoNamespace);
    std::string results;
    for (const Write& w : kWrites) {
      SetLastError(ERROR_SUCCESS);
      bool worked = w.call(f);
      results += std::string(w.name) + ": " + (worked ? "worked" : std::to_string(GetLastError())) + "\n";
    }
    _exit(write(ends[1], results.data(), results.size()) == (ssize_t)results.size() ? 0 : 1);
  }
  close(ends[1]);
  std::string results;
  char buffer[512];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) results.append(buffer, (size_t)n);
  close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace with a tmpfs here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::string expected;
  for (const Write& w : kWrites) expected += std::string(w.name) + ": " + std::to_string(ERROR_WRITE_PROTECT) + "\n";
  EXPECT_EQ(results, expected);
}

}  // namespace
