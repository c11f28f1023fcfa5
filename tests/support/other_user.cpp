// A child process that gave up root stands in for a player whose files another user owns.
#include "tests/support/other_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

// A folder whose own change of owner fails is passed over whole; inside one, the walk stops at the
// first entry that will not change.
void GiveFolders(const std::vector<std::string>& folders, unsigned user) {
  for (const std::string& folder : folders) {
    std::error_code ec;
    // A file that will not change hands shows in what the caller checks after.
    if (lchown(folder.c_str(), user, user) != 0) continue;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (lchown(it->path().c_str(), user, user) != 0) break;
  }
}

OtherUserRun WithUnreadableFiles(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                                 const std::function<bool()>& body) {
  bool root = geteuid() == 0;
  if (root) GiveFolders(folders, kOtherUserId);
  for (const std::string& file : files) {
    // As root the files stay root's with mode 600, so only the child that gave up root is shut
    // out; without root, mode 000 shuts out the caller itself.
    if (root && lchown(file.c_str(), 0, 0) != 0) return OtherUserRun::kFailed;
    if (chmod(file.c_str(), root ? 0600 : 0) != 0) return OtherUserRun::kFailed;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Groups first, then the group id, then the user id: once the user id is dropped, the others
    // can no longer be changed.
    if (root && (setgroups(0, nullptr) != 0 || setgid(kOtherUserId) != 0 || setuid(kOtherUserId) != 0)) _exit(3);
    for (const std::string& folder : folders)
      if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0) _exit(77);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Ownership comes back before the modes, whatever the body's outcome.
  if (root) GiveFolders(folders, 0);
  for (const std::string& file : files)
    if (chmod(file.c_str(), 0600) != 0) return OtherUserRun::kFailed;
  // Exit 77 means the folders were out of reach, so the run is a skip; a signal or any other
  // status is a failure.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return OtherUserRun::kSkipped;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? OtherUserRun::kPassed : OtherUserRun::kFailed;
}
