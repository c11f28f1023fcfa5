// The process heap under an address-space limit (prlimit, `ulimit -v`). The C library gives each
// thread that meets a busy heap an arena of its own, and each reserves 64 MB of address space
// whether used or not: a limit the game plays in with one heap is then spent on reservations, and
// which run fails depends on how the threads happened to meet. Under a limit there is one heap,
// as on the system the program was made for.
#include <malloc.h>
#include <sys/resource.h>

namespace {

__attribute__((constructor)) void OneHeapUnderALimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
}

}  // namespace
