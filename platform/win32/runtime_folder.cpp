// The runtime folder and the folders of ours below it. Without XDG_RUNTIME_DIR, or with one that
// is not the user's alone, they lie in /tmp, which every user shares: a folder there is taken only
// once it is checked to be ours, never trusted for its name.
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

namespace {

// Where our folders go: the runtime folder when it is the user's alone, as XDG asks (mode 700),
// else /tmp, as without one. One that others may read or enter (`/`, a folder of mode 755) would
// hand them our sockets and lock files, and take ours among theirs.
std::string FoldersBase() {
  std::string base = RuntimeBase();
  struct stat st;
  if (base.empty() || stat(base.c_str(), &st) != 0) return "/tmp";
  std::string why;
  if (st.st_uid != geteuid()) {
    why = "another user owns it";
  } else if (st.st_mode & 077) {
    char mode[64];
    snprintf(mode, sizeof mode, " (mode %o, not 700)", (unsigned)(st.st_mode & 07777));
    why = std::string("other users may read or enter it") + mode;
  } else {
    return base;
  }
  std::lock_guard<std::mutex> lock(gSaidLock);
  if (Said().insert("XDG_RUNTIME_DIR " + base).second) {
    fprintf(stderr,
            "The runtime folder %s (XDG_RUNTIME_DIR) is not used: %s. Its folders lie in /tmp instead, taken once "
            "they are checked to be this user's.\n",
            base.c_str(), why.c_str());
    fflush(stderr);
  }
  return "/tmp";
}

}  // namespace

std::string OwnRuntimeFolder(const char* name, const char* lost, std::string* why) {
  std::string folder = FoldersBase() + "/" + name + "-" + std::to_string((unsigned)getuid());
  struct stat st;
  std::string notOurs;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    notOurs = errno == ENAMETOOLONG ? PathTooLong("its path", folder.size())
                                    : std::string("it cannot be made (") + strerrordesc_np(errno) + ")";
  } else if (lstat(folder.c_str(), &st) != 0) {
    notOurs = std::string("it cannot be made (") + strerrordesc_np(errno) + ")";
  } else if (const char* reason = NotOurs(st)) {
    notOurs = reason;
  } else {
    return folder;
  }
  std::string words = SayFolderUnused(folder, notOurs, lost);
  if (why) *why = words;
  return "";
}

std::string PathTooLong(const char* what, size_t length, size_t most) {
  return std::string(what) + " is longer than the system allows (" + std::to_string(length) + " characters, at most " +
         std::to_string(most) + ")";
}

std::string SayFolderUnused(const std::string& folder, const std::string& why, const char* lost) {
  std::lock_guard<std::mutex> lock(gSaidLock);
  if (Said().insert(folder).second) {
    fprintf(stderr, "The folder %s is not used: %s. %s.\n", folder.c_str(), why.c_str(), lost);
    fflush(stderr);
  }
  return "the folder " + folder + " is not used: " + why;
}

}  // namespace win32
