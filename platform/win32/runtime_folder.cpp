// The runtime folder and the folders of ours below it. Without XDG_RUNTIME_DIR they lie in /tmp,
// which every user shares: a folder there is taken only once it is checked to be ours, never
// trusted for its name.
#include "platform/win32/runtime_folder.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace win32 {

namespace {

std::mutex gSaidLock;
std::set<std::string>& Said() {  // guarded by gSaidLock: the folders refused and said
  static auto* said = new std::set<std::string>;
  return *said;
}

// Why the folder is not ours; null when it is.
const char* NotOurs(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a link";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != geteuid()) return "another user owns it";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users may write to it";
  return nullptr;
}

}  // namespace

std::string RuntimeBase() {
  const char* base = getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (!base || base[0] != '/' || stat(base, &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return base;
}

std::string OwnRuntimeFolder(const char* name, const char* lost) {
  std::string base = RuntimeBase();
  std::string folder = (base.empty() ? std::string("/tmp") : base) + "/" + name + "-" +
                       std::to_string((unsigned)getuid());
  struct stat st;
  const char* why = nullptr;
  std::string madeWhy;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    madeWhy = errno == ENAMETOOLONG ? PathTooLong("its path", folder.size())
                                    : std::string("it cannot be made (") + strerrordesc_np(errno) + ")";
    why = madeWhy.c_str();
  } else {
    why = lstat(folder.c_str(), &st) != 0 ? "it cannot be made" : NotOurs(st);
  }
  if (!why) return folder;
  SayFolderUnused(folder, why, lost);
  return "";
}

std::string PathTooLong(const char* what, size_t length, size_t most) {
  return std::string(what) + " is longer than the system allows (" + std::to_string(length) + " characters, at most " +
         std::to_string(most) + ")";
}

void SayFolderUnused(const std::string& folder, const std::string& why, const char* lost) {
  std::lock_guard<std::mutex> lock(gSaidLock);
  if (Said().insert(folder).second) {
    fprintf(stderr, "The folder %s is not used: %s. %s.\n", folder.c_str(), why.c_str(), lost);
    fflush(stderr);
  }
}

}  // namespace win32
