// A forked child under RLIMIT_NOFILE at its lowest free descriptor stands in for a process that
// has used up its open files.
#include "tests/support/no_free_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

bool InChildWithoutFreeFiles(const std::function<bool()>& body, const char* stderrFile) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (stderrFile) {
      int err = open(stderrFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err < 0 || dup2(err, 2) < 0) _exit(2);
      close(err);
    }
    // The lowest free descriptor: every one below it is taken, so none can be opened under it.
    int lowest = dup(0);
    if (lowest < 0) _exit(2);
    close(lowest);
    struct rlimit r;
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) _exit(2);
    r.rlim_cur = (rlim_t)lowest;
    if (setrlimit(RLIMIT_NOFILE, &r) != 0) _exit(2);
    bool passed = body();
    std::fflush(nullptr);
    _exit(passed ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
