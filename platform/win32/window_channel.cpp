// The per-user channel between processes for FindWindowA and SetForegroundWindow/ShowWindow on
// another process's window (a second instance bringing the first forward).
//
// Each process that owns a top-level SDL window binds a datagram socket "<pid>.sock" in a
// per-user folder and leaves one file "<class>@<pid>" per such window, holding the handle.
// FindWindowA that finds nothing of its own looks there (skipping processes that are gone) and
// answers a proxy handle; SetForegroundWindow and ShowWindow on a proxy send a request to the
// owner, whose SDL thread applies it at its next message pump.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/runtime_folder.h"
#include "platform/win32/user_internal.h"

namespace {

struct Remote {
  pid_t pid;
  uintptr_t handle;
};

std::mutex gChannelLock;  // guards everything below
int gSocket = -1;
std::map<uintptr_t, Remote> gProxies;         // proxy handle -> remote window
std::map<uintptr_t, std::string> gPublished;  // own window -> its file
uintptr_t gNextProxy = 0x7F000001;            // odd, above the window table's handles

// Empty when there is no folder of ours: the windows are then found in this process alone.
constexpr const char* kChannelLost =
    "Windows are found in this process alone: a second copy of the program cannot bring this one forward";

std::string Folder(std::string* why = nullptr) {
  return win32::OwnRuntimeFolder("orvella-windows", kChannelLost, why);
}

// The address of a process's socket; false when the path does not fit in one, or there is no
// folder for it (why, in `why` when given).
bool SocketAddress(pid_t pid, sockaddr_un* addr, std::string* why = nullptr) {
  std::string folder = Folder(why);
  if (folder.empty()) return false;
  std::string path = folder + "/" + std::to_string((long)pid) + ".sock";
  *addr = sockaddr_un{};
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) {
    std::string words = win32::SayFolderUnused(
        folder, win32::PathTooLong("the path of a socket in it", path.size(), sizeof addr->sun_path - 1), kChannelLost);
    if (why) *why = words;
    return false;
  }
  strcpy(addr->sun_path, path.c_str());
  return true;
}

// Class names become file names: anything but letters, digits, "_", "-" and "." is escaped.
std::string Escape(const std::string& name) {
  std::string out;
  char hex[4];
  for (unsigned char c : name) {
    if (isalnum(c) || c == '_' || c == '-' || c == '.') {
      out += (char)c;
    } else {
      snprintf(hex, sizeof hex, "%%%02x", c);
      out += hex;
    }
  }
  return out;
}

void RemoveOwnSocket() {
  std::lock_guard<std::mutex> lock(gChannelLock);
  for (auto& [h, file] : gPublished) unlink(file.c_str());
  gPublished.clear();
  sockaddr_un addr;
  if (gSocket >= 0 && SocketAddress(getpid(), &addr)) unlink(addr.sun_path);
}

// Says that nothing can be made in the folder, where that is the folder's fault (read-only, not
// writable), not this process's (short of descriptors or memory); the words, empty when it is not.
std::string SayCannotMake(const std::string& folder, int error, std::string* why = nullptr) {
  if (error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS || error == EINTR) return "";
  std::string words =
      win32::SayFolderUnused(folder, std::string("its files cannot be made (") + strerrordesc_np(error) + ")", kChannelLost);
  if (why) *why = words;
  return words;
}

bool OpenSocketLocked(const std::string& folder) {
  if (gSocket >= 0) return true;
  sockaddr_un addr;
  if (!SocketAddress(getpid(), &addr)) return false;
  int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  unlink(addr.sun_path);
  if (bind(s, (sockaddr*)&addr, sizeof addr) != 0) {
    SayCannotMake(folder, errno);
    close(s);
    return false;
  }
  gSocket = s;
  atexit(RemoveOwnSocket);
  return true;
}

bool SendRequest(pid_t pid, const std::string& request) {
  sockaddr_un addr;
  if (!SocketAddress(pid, &addr)) return false;
  int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  bool ok = sendto(s, request.data(), request.size(), 0, (sockaddr*)&addr, sizeof addr) == (ssize_t)request.size();
  close(s);
  return ok;
}

}  // namespace

namespace win32 {

void ChannelPublish(HWND h, const std::string& className) {
  std::lock_guard<std::mutex> lock(gChannelLock);
  std::string folder = Folder();
  if (folder.empty() || !OpenSocketLocked(folder)) return;
  std::string file = folder + "/" + Escape(className) + "@" + std::to_string((long)getpid()) + "." +
                     std::to_string((uintptr_t)h);
  FILE* f = fopen(file.c_str(), "w");
  if (!f) {
    SayCannotMake(folder, errno);
    return;
  }
  fprintf(f, "%lu\n", (unsigned long)(uintptr_t)h);
  fclose(f);
  gPublished[(uintptr_t)h] = file;
}

void ChannelWithdraw(HWND h) {
  std::lock_guard<std::mutex> lock(gChannelLock);
  auto it = gPublished.find((uintptr_t)h);
  if (it == gPublished.end()) return;
  unlink(it->second.c_str());
  gPublished.erase(it);
}

HWND ChannelFind(const std::string& className) {
  std::string prefix = Escape(className) + "@";
  std::string folder = Folder();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return nullptr;
  HWND found = nullptr;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    long pid = strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == (long)getpid()) continue;
    std::string file = folder + "/" + name;
    if (kill((pid_t)pid, 0) != 0 && errno == ESRCH) {
      unlink(file.c_str());  // left by a process that is gone
      continue;
    }
    unsigned long handle = 0;
    if (FILE* f = fopen(file.c_str(), "r")) {
      if (fscanf(f, "%lu", &handle) != 1) handle = 0;
      fclose(f);
    }
    if (!handle) continue;
    std::lock_guard<std::mutex> lock(gChannelLock);
    for (auto& [proxy, remote] : gProxies)
      if (remote.pid == (pid_t)pid && remote.handle == handle) found = (HWND)proxy;
    if (!found) {
      found = (HWND)gNextProxy;
      gProxies[gNextProxy] = Remote{(pid_t)pid, handle};
      gNextProxy += 2;
    }
    break;
  }
  closedir(dir);
  return found;
}

std::string ChannelUnusable() {
  std::string why;
  sockaddr_un addr;
  // A folder nothing can be made in holds no other process's window either: the first could
  // not leave its own there.
  if (SocketAddress(getpid(), &addr, &why)) {
    std::string folder = Folder(&why);
    if (!folder.empty() && access(folder.c_str(), W_OK) != 0) SayCannotMake(folder, errno, &why);
  }
  return why;
}

bool ChannelIsProxy(HWND h) {
  std::lock_guard<std::mutex> lock(gChannelLock);
  return gProxies.count((uintptr_t)h) != 0;
}

bool ChannelRequest(HWND proxy, const char* operation, int argument) {
  Remote remote;
  {
    std::lock_guard<std::mutex> lock(gChannelLock);
    auto it = gProxies.find((uintptr_t)proxy);
    if (it == gProxies.end()) return false;
    remote = it->second;
  }
  return SendRequest(remote.pid, std::string(operation) + " " + std::to_string(remote.handle) + " " + std::to_string(argument));
}

void ChannelPoll() {
  int s;
  {
    std::lock_guard<std::mutex> lock(gChannelLock);
    s = gSocket;
  }
  if (s < 0) return;
  char buffer[128];
  ssize_t n;
  while ((n = recv(s, buffer, sizeof buffer - 1, 0)) > 0) {
    buffer[n] = 0;
    char operation[32] = {0};
    unsigned long handle = 0;
    int argument = 0;
    if (sscanf(buffer, "%31s %lu %d", operation, &handle, &argument) != 3) continue;
    HWND h = (HWND)(uintptr_t)handle;
    if (!IsWindow(h)) continue;
    // The request comes from a program the person just started, whose right to the foreground
    // it hands on: the window comes to the front of the screen with the keyboard, which the
    // program's own SetForegroundWindow does not claim.
    if (strcmp(operation, "foreground") == 0) {
      SetForegroundWindow(h);
      SdlBringForward(h);
    }
    if (strcmp(operation, "show") == 0) ShowWindow(h, argument);
  }
}

}  // namespace win32

DWORD Win32WindowChannelUnusable(LPSTR text, DWORD size) {
  std::string why = win32::ChannelUnusable();
  if (text && size > 0) snprintf(text, size, "%s", why.c_str());
  return (DWORD)why.size();
}
