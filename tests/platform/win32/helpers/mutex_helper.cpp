// Second process of the cross-process mutex test: exits 1 when the named mutex already exists
// (another process holds it), 0 when it is new, 2 on a bad call. With "--held" first, it takes
// the mutex itself, runs itself again as that second process and exits with its answer. With
// "--hold FILE" first, it takes the mutex, says "held", and closes it once FILE is there, saying
// "let go", then waits to be ended; with "--release FILE" the same, but it releases the mutex and
// keeps it open; with "--open FILE" it only opens the name, unowned, and keeps it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/win32.h"

extern char** environ;

int main(int argc, char** argv) {
  const bool hold = argc == 4 && strcmp(argv[1], "--hold") == 0;
  const bool release = argc == 4 && strcmp(argv[1], "--release") == 0;
  const bool open = argc == 4 && strcmp(argv[1], "--open") == 0;
  if (hold || release || open) {
    HANDLE h = CreateMutexA(nullptr, open ? FALSE : TRUE, argv[3]);
    if (!h || GetLastError() == ERROR_ALREADY_EXISTS) return 2;
    std::printf("held\n");
    std::fflush(stdout);
    while (access(argv[2], F_OK) != 0) usleep(2000);
    if (release ? !ReleaseMutex(h) : !CloseHandle(h)) return 2;
    std::printf("let go\n");
    std::fflush(stdout);
    for (;;) pause();
  }
  bool held = argc == 3 && strcmp(argv[1], "--held") == 0;
  if (argc < 2 || (argc > 2 && !held)) return 2;
  const char* name = argv[argc - 1];
  SetLastError(0);
  HANDLE h = CreateMutexA(nullptr, TRUE, name);
  if (!h) return 2;
  if (!held) return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
  char* second[] = {argv[0], const_cast<char*>(name), nullptr};
  pid_t pid;
  int status = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, second, environ) != 0 || waitpid(pid, &status, 0) != pid)
    return 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
