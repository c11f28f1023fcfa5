// Files (plain files only, none waited on), links, directory search, file mapping, modules,
// special folders and identity calls; the tests' kill at a rename.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/test_control.h"
#include "platform/win32/crt_io.h"
#include "platform/win32/win32.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/full_disk.h"
#include "tests/support/guard.h"
#include "tests/support/host_file.h"
#include "tests/support/killed_child.h"
#include "tests/support/no_free_files.h"
#include "tests/support/temp_folder.h"

namespace {
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
std::string Self() {
  char buf[4096];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return std::string(buf, n);
}
}  // namespace

TEST(FilesTest, FindFilesMatchesWildcardsWithoutCase) {
  TempFolder t;
  for (const char* name : {"Strings.XML", "strings_de.xml", "notes.txt", "a.b.c", "noext"}) WriteFile(t.File(name), "x");
  t.File("sub/x");  // a folder
  struct Case {
    const char* pattern;
    std::set<std::string> names;
  } cases[] = {
      {"string*.xml", {"Strings.XML", "strings_de.xml"}},
      {"STRINGS.xml", {"Strings.XML"}},
      {"?otes.*", {"notes.txt"}},
      {"*.*", {".", "..", "Strings.XML", "strings_de.xml", "notes.txt", "a.b.c", "noext", "sub"}},
      {"*.c", {"a.b.c"}},
  };
  for (auto& c : cases) {
    std::string pattern = t.Path() + "\\" + c.pattern;  // backslashes as the callers write them
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern.c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.pattern;
    std::set<std::string> got;
    do {
      got.insert(d.cFileName);
      if (std::string(d.cFileName) == "sub") {
        EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
      }
      if (std::string(d.cFileName) == "notes.txt") {
        EXPECT_EQ(d.nFileSizeLow, 1u);
      }
    } while (FindNextFileA(h, &d));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(got, c.names) << c.pattern;
  }
  WIN32_FIND_DATAA d;
  EXPECT_EQ(FindFirstFileA((t.Path() + "/*.none").c_str(), &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA((t.Path() + "/missing/*").c_str(), &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST(FilesTest, ReadOnlyMappingOfAWholeFile) {
  TempFolder t;
  std::string path = t.File("pack.ksp");
  WriteFile(path, "PACKDATA");
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(f, nullptr), 8u);
  HANDLE m = CreateFileMappingA(f, nullptr, PAGE_READONLY | SEC_COMMIT, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  const char* view = (const char*)MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  CloseHandle(m);  // the view keeps the mapping alive, as on the original
  CloseHandle(f);
  EXPECT_EQ(std::string(view, 8), "PACKDATA");
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ADDRESS);
}

TEST(FilesTest, MappingFailures) {
  TempFolder t;
  std::string empty = t.File("empty.ksp");
  WriteFile(empty, "");
  HANDLE f = CreateFileA(empty.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_INVALID);
  CloseHandle(f);
  EXPECT_EQ(CreateFileA((t.Path() + "/missing").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CreateFileMappingA((HANDLE)0x4321, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0), nullptr);
}

TEST(FilesTest, ReadWriteSeek) {
  TempFolder t;
  std::string path = t.File("f.bin");
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(f, "abcdef", 6, &n, nullptr));
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(SetFilePointer(f, 2, nullptr, FILE_BEGIN), 2u);
  char buf[8] = {};
  ASSERT_TRUE(ReadFile(f, buf, 8, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "cdef");
  EXPECT_EQ(SetFilePointer(f, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  CloseHandle(f);
  EXPECT_FALSE(ReadFile(f, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// Savers rely on these to notice a full disk and to make a rename durable.
TEST(FilesTest, FullDiskFailuresAndWriteThroughMoves) {
  TempFolder t;
  std::string path = t.File("f.bin");
  EXPECT_TRUE(InFullDiskChild(4, [&] {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    bool refused = !WriteFile(f, "abcdef", 6, &n, nullptr) && GetLastError() == ERROR_FILE_TOO_LARGE;
    return refused && FlushFileBuffers(f) && CloseHandle(f);
  }));

  WriteFile(t.File("new.bin"), "new");
  WriteFile(t.File("old.bin"), "old");
  EXPECT_FALSE(MoveFileExA(t.File("new.bin").c_str(), t.File("old.bin").c_str(), MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileExA(t.File("new.bin").c_str(), t.File("old.bin").c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(ReadHostFile(t.File("old.bin")), "new");
}

// A write past a limit on the size of files (prlimit --fsize, `ulimit -f`) fails as a full disk's
// does, with ERROR_FILE_TOO_LARGE (EFBIG), through WriteFile and the C library alike: the signal
// that would end the process at such a write is ignored from the layer's load on, which the forked
// child keeps.
TEST(FilesTest, AWritePastALimitOnTheSizeOfFilesFailsAndTheProcessGoesOn) {
  TempFolder t;
  const std::string path = t.File("f.bin"), streamPath = t.File("g.bin");
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit limit = {4, 4};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    bool refused = !WriteFile(f, "abcdef", 6, &n, nullptr) && GetLastError() == ERROR_FILE_TOO_LARGE;
    CloseHandle(f);
    FILE* stream = std::fopen(streamPath.c_str(), "wb");
    bool streamRefused = stream && std::fwrite("abcdef", 1, 6, stream) == 6 && std::fflush(stream) != 0 &&
                         errno == EFBIG;
    if (stream) std::fclose(stream);
    _exit(refused && streamRefused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadHostFile(path), "abcd");  // as far as the limit lets it
}

TEST(FilesTest, FoldersAndPaths) {
  TempFolder t;
  char old[4096];
  ASSERT_GT(GetCurrentDirectoryA(sizeof old, old), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(t.Path().c_str()));
  EXPECT_TRUE(CreateDirectoryA("made", nullptr));
  EXPECT_FALSE(CreateDirectoryA("made", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // No 260-byte limit, and the needed size (with the NUL) when the buffer is short.
  std::string longName(300, 'x');
  std::string want = t.Path() + "/made/" + longName;
  char full[1024];
  LPSTR part = nullptr;
  EXPECT_EQ(GetFullPathNameA(("made\\.\\sub\\..\\" + longName).c_str(), sizeof full, full, &part), want.size());
  EXPECT_EQ(std::string(full), want);
  EXPECT_EQ(std::string(part), longName);
  EXPECT_EQ(GetFullPathNameA("made", 4, full, nullptr), t.Path().size() + 6);
  char cur[8];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof cur, cur), t.Path().size() + 1);
  char shortPath[4096];
  std::string self = Self();
  EXPECT_EQ(GetShortPathNameA(self.c_str(), shortPath, sizeof shortPath), self.size());
  EXPECT_EQ(std::string(shortPath), self);
  EXPECT_TRUE(SetCurrentDirectoryA(old));
}

TEST(FilesTest, LoadLibraryByDllName) {
  // The test module is built beside this program as win32_test_module.so.
  HMODULE m = LoadLibraryA("win32_test_module.dll");
  ASSERT_NE(m, nullptr);
  auto answer = (int (*)())GetProcAddress(m, "TestModuleAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(m, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  char path[4096];
  ASSERT_GT(GetModuleFileNameA(m, path, sizeof path), 0u);
  EXPECT_NE(std::string(path).find("/win32_test_module.so"), std::string::npos);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(FreeLibrary(m));

  EXPECT_EQ(LoadLibraryA("ksHarness_missing.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  TestControl::FailLoadLibrary("WIN32_TEST_MODULE.DLL");
  EXPECT_EQ(LoadLibraryA("win32_test_module.dll"), nullptr);
  TestControl::ClearLoadLibraryFailures();
  EXPECT_EQ(GetProcAddress((HMODULE)0x999, "x"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(FilesTest, SpecialFoldersFollowTheEnvironment) {
  TempFolder t;
  struct Case {
    int csidl;
    const char* variable;
  } cases[] = {{CSIDL_APPDATA, "ORVELLA_APPDATA_DIR"},
               {CSIDL_COMMON_APPDATA, "ORVELLA_COMMON_APPDATA_DIR"},
               {CSIDL_DESKTOP, "ORVELLA_DESKTOP_DIR"}};
  for (auto& c : cases) {
    std::string folder = t.Path() + "/" + c.variable + "/deeper";
    setenv(c.variable, folder.c_str(), 1);
    char path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathA(nullptr, c.csidl, nullptr, 0, path), E_FAIL) << "not there yet";
    EXPECT_EQ(SHGetFolderPathA(nullptr, c.csidl | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), folder);
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, c.csidl, FALSE));
    EXPECT_EQ(GetFileAttributesA(path), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  }
}

// The special folders take any path the system takes: a folder some 3,000 characters deep comes
// back whole (into a buffer of MAX_PATH) and is made; one of MAX_PATH or more is refused as too
// long. A folder that cannot be made (a file on its way) fails, and is given unchecked with
// CSIDL_FLAG_DONT_VERIFY. A relative path in a variable names no folder: the next in line counts.
TEST(FilesTest, SpecialFoldersTakeAnyPathTheSystemTakes) {
  TempFolder t;
  std::string saved = getenv("ORVELLA_APPDATA_DIR") ? getenv("ORVELLA_APPDATA_DIR") : "";
  std::string deep = t.Path();
  while (deep.size() < 3000) deep += "/" + std::string(99, 'd');
  setenv("ORVELLA_APPDATA_DIR", deep.c_str(), 1);
  std::vector<char> path(MAX_PATH);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path.data()), S_OK);
  EXPECT_EQ(std::string(path.data()), deep);
  EXPECT_EQ(GetFileAttributesA(deep.c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);

  std::string tooLong = deep;
  while (tooLong.size() < MAX_PATH) tooLong += "/" + std::string(99, 'd');
  setenv("ORVELLA_APPDATA_DIR", tooLong.c_str(), 1);
  for (int flags : {0, CSIDL_FLAG_CREATE, CSIDL_FLAG_DONT_VERIFY})
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | flags, nullptr, 0, path.data()),
              HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));

  WriteFile(t.Path() + "/file", "x");
  std::string blocked = t.Path() + "/file/below";
  setenv("ORVELLA_APPDATA_DIR", blocked.c_str(), 1);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path.data()), E_FAIL);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, path.data()), S_OK);
  EXPECT_EQ(std::string(path.data()), blocked);

  setenv("ORVELLA_APPDATA_DIR", "relative/appdata", 1);
  std::string data = t.Path() + "/xdg";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path.data()), S_OK);
  EXPECT_EQ(std::string(path.data()), data);
  setenv("XDG_DATA_HOME", "share", 1);
  std::string home = t.Path() + "/home";
  mkdir(home.c_str(), 0700);
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, path.data()), S_OK);
  EXPECT_EQ(std::string(path.data()), home + "/.local/share");
  setenv("HOME", savedHome.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  setenv("ORVELLA_APPDATA_DIR", saved.c_str(), 1);
}

// Variables set for one test and put back as they were after it.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
      if (it->second.first)
        setenv(it->first.c_str(), it->second.second.c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }
  void Set(const char* name, const std::string& value) {
    Save(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Save(name);
    unsetenv(name);
  }

 private:
  void Save(const char* name) {
    const char* v = getenv(name);
    mSaved.push_back({name, {v != nullptr, v ? v : ""}});
  }
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSaved;
};

// The desktop folder as XDG names it: the user's user-dirs.dirs (in ~/.config, or XDG_CONFIG_HOME)
// gives XDG_DESKTOP_DIR as "$HOME/..." or an absolute path, quoted or not; its last line that
// gives one counts. A file that is not there, names no desktop, or names it by a relative path
// or on a line that does not hold together leaves ~/Desktop. XDG_DESKTOP_DIR in the environment
// comes first. The folder is given, not made.
TEST(FilesTest, TheDesktopFolderIsTheOneUserDirsNames) {
  TempFolder t;
  const std::string home = t.Path() + "/home", config = t.Path() + "/config";
  mkdir(home.c_str(), 0700);
  mkdir((home + "/.config").c_str(), 0700);
  mkdir(config.c_str(), 0700);
  ScopedEnvironment env;
  env.Unset("ORVELLA_DESKTOP_DIR");
  env.Unset("XDG_DESKTOP_DIR");
  env.Unset("XDG_CONFIG_HOME");
  env.Set("HOME", home);
  const struct Case {
    const char* name;
    const char* dirs;  // the file's text; null for no file
    std::string want;  // below the home folder when it starts with "~"
    bool inConfigHome = false;  // the file in XDG_CONFIG_HOME rather than ~/.config
    const char* variable = nullptr;  // XDG_DESKTOP_DIR in the environment
  } cases[] = {
      {"no file", nullptr, "~/Desktop"},
      {"below home", "XDG_DESKTOP_DIR=\"$HOME/Foo\"\n", "~/Foo"},
      {"the home itself", "XDG_DESKTOP_DIR=\"$HOME\"\n", "~"},
      {"an absolute path", "XDG_DESKTOP_DIR=\"/srv/desks/ada\"\n", "/srv/desks/ada"},
      {"unquoted", "XDG_DESKTOP_DIR=$HOME/Bare # a note\n", "~/Bare"},
      {"unquoted, a Windows line end", "XDG_DESKTOP_DIR=$HOME/Bare\r\n", "~/Bare"},
      {"blanks and escapes", "  XDG_DESKTOP_DIR = \"$HOME/My \\\"Desk\\\" \\$x\"\n", "~/My \"Desk\" $x"},
      {"a trailing slash", "XDG_DESKTOP_DIR=\"$HOME/Desk/\"\n", "~/Desk"},
      {"among others and comments",
       "# written by hand\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n#XDG_DESKTOP_DIR=\"$HOME/Old\"\n"
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
       "~/Schreibtisch"},
      {"Windows line ends", "XDG_DESKTOP_DIR=\"$HOME/Crlf\"\r\nXDG_MUSIC_DIR=\"$HOME/Music\"\r\n", "~/Crlf"},
      {"the last line counts", "XDG_DESKTOP_DIR=\"$HOME/First\"\nXDG_DESKTOP_DIR=\"$HOME/Second\"\n", "~/Second"},
      {"a bad last line leaves the one before",
       "XDG_DESKTOP_DIR=\"$HOME/Good\"\nXDG_DESKTOP_DIR=\"relative\"\n", "~/Good"},
      {"no desktop named", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "~/Desktop"},
      {"a relative path", "XDG_DESKTOP_DIR=\"Desktop2\"\n", "~/Desktop"},
      {"another variable than HOME", "XDG_DESKTOP_DIR=\"$HOMEWORK/Desk\"\n", "~/Desktop"},
      {"an unclosed quote", "XDG_DESKTOP_DIR=\"$HOME/Unclosed\n", "~/Desktop"},
      {"no equals sign", "XDG_DESKTOP_DIR \"$HOME/Desk\"\n", "~/Desktop"},
      {"a longer name", "XDG_DESKTOP_DIRS=\"$HOME/Desk\"\n", "~/Desktop"},
      {"empty", "XDG_DESKTOP_DIR=\"\"\n", "~/Desktop"},
      {"in XDG_CONFIG_HOME", "XDG_DESKTOP_DIR=\"$HOME/Configured\"\n", "~/Configured", true},
      {"the variable first", "XDG_DESKTOP_DIR=\"$HOME/Foo\"\n", "/srv/variable", false, "/srv/variable"},
  };
  const std::string files[] = {home + "/.config/user-dirs.dirs", config + "/user-dirs.dirs"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& file : files) unlink(file.c_str());
    if (c.dirs) WriteFile(files[c.inConfigHome ? 1 : 0], c.dirs);
    if (c.inConfigHome)
      env.Set("XDG_CONFIG_HOME", config);
    else
      env.Unset("XDG_CONFIG_HOME");
    if (c.variable)
      env.Set("XDG_DESKTOP_DIR", c.variable);
    else
      env.Unset("XDG_DESKTOP_DIR");
    std::vector<char> path(MAX_PATH);
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOP | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, path.data()), S_OK);
    EXPECT_EQ(std::string(path.data()), c.want[0] == '~' ? home + c.want.substr(1) : c.want);
  }
  // A pipe at the file's place is never waited on: it names nothing.
  unlink(files[0].c_str());
  env.Unset("XDG_CONFIG_HOME");
  env.Unset("XDG_DESKTOP_DIR");
  ASSERT_EQ(mkfifo(files[0].c_str(), 0600), 0);
  std::vector<char> path(MAX_PATH);
  EXPECT_TRUE(ReturnsWithoutWaiting(files[0], [&] {
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOP | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, path.data()), S_OK);
  }));
  EXPECT_EQ(std::string(path.data()), home + "/Desktop");
  struct stat st;
  EXPECT_NE(stat((home + "/Desktop").c_str(), &st), 0) << "given, not made";
}

// A HOME that names a folder that is not there names no home folder: a folder built on it is
// none (ERROR_PATH_NOT_FOUND, also unchecked), and it is not made for one; why is said (for a
// link to nothing, where it leads), and where the folders would be. A folder a variable names is
// had as ever, and the home folder is not made for it either.
TEST(FilesTest, AHomeThatIsNotThereIsNoneAndIsNotMade) {
  TempFolder t;
  const std::string home = t.Path() + "/gone/home";
  ScopedEnvironment env;
  env.Set("HOME", home);
  for (const char* name : {"ORVELLA_APPDATA_DIR", "ORVELLA_COMMON_APPDATA_DIR", "ORVELLA_DESKTOP_DIR", "XDG_DATA_HOME",
                           "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME"})
    env.Unset(name);
  std::vector<char> path(MAX_PATH);
  for (int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_DESKTOP})
    for (int flags : {0, CSIDL_FLAG_CREATE, CSIDL_FLAG_DONT_VERIFY}) {
      SCOPED_TRACE(csidl | flags);
      EXPECT_EQ(SHGetFolderPathA(nullptr, csidl | flags, nullptr, 0, path.data()),
                HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    }
  const std::string why = "HOME names " + home + ", which is not there";
  char words[256];
  EXPECT_EQ(Win32NoHomeFolder(words, sizeof words), why.size());
  EXPECT_EQ(std::string(words), why);
  // Where the folders would be, for the player to be told.
  char place[MAX_PATH];
  EXPECT_EQ(Win32FolderNotGiven(CSIDL_APPDATA, place, sizeof place), home.size() + 13);
  EXPECT_EQ(std::string(place), home + "/.local/share");
  EXPECT_EQ(Win32FolderNotGiven(CSIDL_COMMON_APPDATA, place, sizeof place), home.size() + 28);
  EXPECT_EQ(std::string(place), home + "/.local/share/common-appdata");
  // A link to nothing says where it leads.
  symlink((t.Path() + "/nowhere").c_str(), (t.Path() + "/link").c_str());
  env.Set("HOME", t.Path() + "/link");
  EXPECT_GT(Win32NoHomeFolder(words, sizeof words), 0u);
  EXPECT_EQ(std::string(words),
            "HOME names " + t.Path() + "/link, which is a link to nothing, leading to " + t.Path() + "/nowhere");
  env.Set("HOME", home);

  const std::string data = t.Path() + "/data";
  env.Set("XDG_DATA_HOME", data);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path.data()), S_OK);
  EXPECT_EQ(std::string(path.data()), data);
  struct stat st;
  EXPECT_NE(stat((t.Path() + "/gone").c_str(), &st), 0);

  mkdir((t.Path() + "/gone").c_str(), 0700);
  mkdir(home.c_str(), 0700);
  EXPECT_EQ(Win32NoHomeFolder(words, sizeof words), 0u);
  EXPECT_EQ(Win32FolderNotGiven(CSIDL_DESKTOP, place, sizeof place), 0u);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOP | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, path.data()), S_OK);
  EXPECT_EQ(std::string(path.data()), home + "/Desktop");
}

// Whether a hold of the folder that another process tries now is refused with ERROR_LOCK_VIOLATION.
bool RefusedToAnotherProcess(const std::string& folder) {
  return KillChildAtReady([&](const std::function<void()>& ready) {
    if (Win32HoldFolder(folder.c_str()) != INVALID_HANDLE_VALUE || GetLastError() != ERROR_LOCK_VIOLATION) return;
    ready();
    for (;;) pause();  // until the kill
  });
}

// A folder held for a copy of the program: another hold, another process's or a second of this
// one, is refused at once with ERROR_LOCK_VIOLATION; a hold let go, or held by a process killed
// outright, leaves the folder free; no file is made for it; a folder that is not there is not held.
TEST(FilesTest, AFolderIsHeldByOneHolderAtATimeAndNeverWaitedOn) {
  TempFolder t;
  const std::string folder = t.Path() + "/game", other = t.Path() + "/other";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  HANDLE held = Win32HoldFolder(folder.c_str());
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Win32HoldFolder(folder.c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(RefusedToAnotherProcess(folder)) << "another process is refused too";
  EXPECT_TRUE(CloseHandle(held));
  held = Win32HoldFolder(folder.c_str());
  EXPECT_NE(held, INVALID_HANDLE_VALUE) << "let go";
  CloseHandle(held);

  EXPECT_TRUE(KillChildAtReady([&](const std::function<void()>& ready) {
    if (Win32HoldFolder(other.c_str()) == INVALID_HANDLE_VALUE) return;
    ready();
    for (;;) pause();  // killed holding it
  }));
  held = Win32HoldFolder(other.c_str());
  EXPECT_NE(held, INVALID_HANDLE_VALUE) << "a killed holder holds nothing";
  CloseHandle(held);

  for (const std::string& f : {folder, other}) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((f + "/*").c_str(), &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do
      if (strcmp(entry.cFileName, ".") != 0 && strcmp(entry.cFileName, "..") != 0) names.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    EXPECT_EQ(names, std::vector<std::string>{}) << f;
  }
  EXPECT_EQ(Win32HoldFolder((t.Path() + "/missing").c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// A folder shared beside its holder (a copy let run beside another) is used all the same: while it
// is shared nobody holds it, this process or another, also once the holder it came beside has let
// go; a look sees each that holds or shares it, and nothing once all have let go (a sharer killed
// outright among them), and takes nothing: a hold made right after it is not refused.
TEST(FilesTest, AFolderSharedIsHeldByNobodyWhileItIsShared) {
  TempFolder t;
  const std::string folder = t.Path() + "/game";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_FALSE(Win32FolderInUse(folder.c_str()));
  HANDLE held = Win32HoldFolder(folder.c_str());
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Win32FolderInUse(folder.c_str()));
  HANDLE shared = Win32ShareFolder(folder.c_str());
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(held));
  EXPECT_TRUE(Win32FolderInUse(folder.c_str())) << "by the sharer";
  EXPECT_EQ(Win32HoldFolder(folder.c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(RefusedToAnotherProcess(folder)) << "another process is refused too";
  EXPECT_TRUE(CloseHandle(shared));
  EXPECT_FALSE(Win32FolderInUse(folder.c_str()));

  EXPECT_TRUE(KillChildAtReady([&](const std::function<void()>& ready) {
    if (Win32ShareFolder(folder.c_str()) == INVALID_HANDLE_VALUE || !Win32FolderInUse(folder.c_str())) return;
    ready();
    for (;;) pause();  // killed sharing it
  }));
  EXPECT_FALSE(Win32FolderInUse(folder.c_str())) << "a killed sharer uses nothing";
  held = Win32HoldFolder(folder.c_str());
  EXPECT_NE(held, INVALID_HANDLE_VALUE) << "after a look";
  CloseHandle(held);
  EXPECT_FALSE(Win32FolderInUse((t.Path() + "/missing").c_str()));
}

// The folders a hold was found taken in, as the listener heard of them, and whether another
// process held the folder then.
std::vector<std::pair<std::string, bool>> gTakenFolders;
void NoteTaken(const char* folder, BOOL heldByAnother) { gTakenFolders.emplace_back(folder, heldByAnother != FALSE); }

// Whether another holder (a second open of the folder, as another process's is: the lock is the
// open's) could hold the folder at the path now; let go again at once.
bool OthersCouldHold(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool could = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return could;
}

// A folder followed (held, or shared without its lock) removed or moved aside, and something put
// at its place. A folder this process makes there (made alone, or with those on the way to it and
// inside it) is its own: held and marked as used at once, before anything goes in, and the writes
// go on; so is its own folder reached by a link. Any other is another's (made by someone who does not hold it, a
// link to another folder): the first write there and every later one fail with
// ERROR_SHARING_VIOLATION, heard of once, and the folder is left to others.
TEST(FilesTest, AFollowedFolderIsWrittenOnlyWhileItIsTheOneTakenOrOneThisProcessMadeAgain) {
  TempFolder t;
  const std::string maker = t.Path() + "/maker", folder = maker + "/game", aside = t.Path() + "/aside",
                    other = t.Path() + "/other";
  struct Case {
    const char* name;
    bool movedAside;            // else removed with the folder it lies in
    std::function<bool()> put;  // at its place then; false where that failed
    bool ours;
    bool madeHere;  // held from then on, also where it was only shared
  };
  const Case cases[] = {
      {"made again here", false,
       [&] { return CreateDirectoryA(maker.c_str(), nullptr) && CreateDirectoryA((folder + "/").c_str(), nullptr); },
       true, true},
      {"made again here with the folders on the way and one inside", false,
       [&] { return SHCreateDirectoryExA(nullptr, (folder + "/sub").c_str(), nullptr) == ERROR_SUCCESS; }, true, true},
      {"moved aside and made again here", true, [&] { return CreateDirectoryA(folder.c_str(), nullptr) != FALSE; },
       true, true},
      {"moved aside, a link to it in its place", true, [&] { return symlink(aside.c_str(), folder.c_str()) == 0; },
       true, false},
      {"made again by another", false, [&] { return std::filesystem::create_directories(folder); }, false, false},
      {"moved aside, an empty folder made by another in its place", true,
       [&] { return mkdir(folder.c_str(), 0700) == 0; }, false, false},
      {"a link to another folder in its place", false,
       [&] {
         return mkdir(maker.c_str(), 0700) == 0 && mkdir(other.c_str(), 0700) == 0 &&
                symlink(other.c_str(), folder.c_str()) == 0;
       },
       false, false},
  };
  Win32SetFolderTakenListener(&NoteTaken);
  for (const Case& c : cases) {
    for (bool held : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ", shared"));
      gTakenFolders.clear();
      std::filesystem::create_directories(folder);
      HANDLE followed = held ? Win32HoldFolder((folder + "/").c_str()) : Win32ShareFolder(folder.c_str());
      ASSERT_NE(followed, INVALID_HANDLE_VALUE);
      if (c.movedAside)
        std::filesystem::rename(folder, aside);
      else
        std::filesystem::remove_all(maker);
      ASSERT_TRUE(c.put());

      HANDLE file = CreateFileA((folder + "//save.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (c.ours) {
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        CloseHandle(file);
        EXPECT_TRUE(Win32MayWriteIn((folder + "/prefs.dat").c_str()));
        EXPECT_TRUE(MoveFileExA((folder + "/save.txt").c_str(), (folder + "/kept.txt").c_str(), 0));
        EXPECT_EQ(OthersCouldHold(folder), !(held || c.madeHere));
        // Marked as used too: a copy refused the folder meanwhile waits while this one plays on.
        EXPECT_TRUE(Win32FolderInUse(folder.c_str()));
        EXPECT_EQ(gTakenFolders, (std::vector<std::pair<std::string, bool>>{}));
      } else {
        EXPECT_EQ(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CreateDirectoryA((folder + "/new").c_str(), nullptr)) << "nor any later write";
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(std::filesystem::exists(folder + "/save.txt"));
        EXPECT_TRUE(OthersCouldHold(folder)) << "left to others";
        EXPECT_EQ(gTakenFolders, (std::vector<std::pair<std::string, bool>>{{folder, false}}));
      }
      EXPECT_TRUE(CloseHandle(followed));
      if (c.ours) {
        EXPECT_TRUE(OthersCouldHold(folder)) << "let go";
        EXPECT_FALSE(Win32FolderInUse(folder.c_str())) << "let go";
      }
      for (const std::string& f : {maker, aside, other}) std::filesystem::remove_all(f);
    }
  }
  Win32SetFolderTakenListener(nullptr);
}

// Nothing at a held folder's place, or a file standing there, is nobody's: the writes there fail
// as they would anyway, unheard of, and a folder this process makes there next is its own.
TEST(FilesTest, AHeldFolderMissingOrBlockedIsNobodysUntilThisProcessMakesItAgain) {
  TempFolder t;
  const std::string folder = t.Path() + "/game";
  gTakenFolders.clear();
  Win32SetFolderTakenListener(&NoteTaken);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  HANDLE held = Win32HoldFolder(folder.c_str());
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto makesSave = [&] {
    HANDLE file = CreateFileA((folder + "/save.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return file != INVALID_HANDLE_VALUE;
  };
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(makesSave());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  WriteFile(folder, "in the way");
  EXPECT_FALSE(makesSave());
  EXPECT_NE(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_EQ(SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr), ERROR_FILE_EXISTS);
  std::filesystem::remove(folder);
  EXPECT_EQ(SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(makesSave());
  EXPECT_FALSE(OthersCouldHold(folder));
  EXPECT_EQ(gTakenFolders, (std::vector<std::pair<std::string, bool>>{}));
  EXPECT_TRUE(CloseHandle(held));
  Win32SetFolderTakenListener(nullptr);
}

// A held folder made again by this process while it has no file left to open is its own all the
// same: the writes there go on once files are free again.
TEST(FilesTest, AHeldFolderMadeAgainShortOfFilesIsStillThisProcesss) {
  if (kSanitizerNeedsFreeFiles) GTEST_SKIP() << "the sanitizer's type checks need files of their own";
  TempFolder t;
  const std::string folder = t.Path() + "/game";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  HANDLE held = Win32HoldFolder(folder.c_str());  // the child's too
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(InChildWithoutFreeFiles([&] {
    return rmdir(folder.c_str()) == 0 && CreateDirectoryA(folder.c_str(), nullptr) &&
           Win32MayWriteIn((folder + "/save.txt").c_str());
  }));
  CloseHandle(held);
}

// Folders made with those on the way to them: what each outcome answers.
TEST(FilesTest, FoldersAreMadeWithThoseOnTheWay) {
  TempFolder t;
  WriteFile(t.Path() + "/file", "");
  struct Case {
    std::string path;
    int answer;
  };
  const Case cases[] = {
      {t.Path() + "/a/b/c/", ERROR_SUCCESS},
      {t.Path() + "/a/b", ERROR_ALREADY_EXISTS},
      {t.Path() + "/file", ERROR_FILE_EXISTS},
      {t.Path() + "/file/d", ERROR_PATH_NOT_FOUND},
      {"", ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, c.path.c_str(), nullptr), c.answer);
  }
  EXPECT_TRUE(std::filesystem::is_directory(t.Path() + "/a/b/c"));
}

// A held folder removed and made again by another copy that holds it: every write this process
// makes there from then on fails with ERROR_SHARING_VIOLATION (a file made or opened for
// writing, one deleted, moved in or out, a folder made or removed, a write past these calls), also
// once the other has let go; reads go on, and so do writes elsewhere. The listener hears of it once,
// with the folder. The hold let go, nothing is refused any more.
TEST(FilesTest, AHeldFolderMadeAgainAndHeldByAnotherIsNeverWrittenAgain) {
  TempFolder t;
  const std::string folder = t.Path() + "/game", outside = t.Path() + "/outside.txt";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  gTakenFolders.clear();
  Win32SetFolderTakenListener(&NoteTaken);
  HANDLE held = Win32HoldFolder(folder.c_str());
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  WriteFile(folder + "/bo.quill3", "Bo's");
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
  WriteFile(outside, "mine");
  int other = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

  const std::string in = folder + "/ada.quill3";
  struct Write {
    const char* name;
    std::function<bool()> call;
  };
  auto opens = [](const std::string& path, DWORD access, DWORD disposition) {
    HANDLE file = CreateFileA(path.c_str(), access, 0, nullptr, disposition, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return file != INVALID_HANDLE_VALUE;
  };
  const Write writes[] = {
      {"a file made", [&] { return opens(in, GENERIC_WRITE, CREATE_ALWAYS); }},
      {"a file opened for writing", [&] { return opens(folder + "/bo.quill3", GENERIC_WRITE, OPEN_EXISTING); }},
      {"a file opened to append", [&] { return opens(folder + "/bo.quill3", FILE_APPEND_DATA, OPEN_EXISTING); }},
      {"a file made for reading", [&] { return opens(in, GENERIC_READ, OPEN_ALWAYS); }},
      {"a file deleted", [&] { return DeleteFileA((folder + "/bo.quill3").c_str()) != FALSE; }},
      {"a file moved in", [&] { return MoveFileExA(outside.c_str(), in.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; }},
      {"a file moved out", [&] { return MoveFileExA((folder + "/bo.quill3").c_str(), outside.c_str(), 0) != FALSE; }},
      {"a file renamed", [&] { return MoveFileExA((folder + "/bo.quill3").c_str(), in.c_str(), 0) != FALSE; }},
      {"a file copied in", [&] { return CopyFileA(outside.c_str(), in.c_str(), FALSE) != FALSE; }},
      {"a folder made", [&] { return CreateDirectoryA((folder + "/new").c_str(), nullptr) != FALSE; }},
      {"a folder removed", [&] { return RemoveDirectoryA((folder + "/sub").c_str()) != FALSE; }},
      {"the folder removed", [&] { return RemoveDirectoryA(folder.c_str()) != FALSE; }},
      {"a write past the calls", [&] { return Win32MayWriteIn((folder + "/logfile.txt").c_str()) != FALSE; }},
  };
  for (bool othersLetGo : {false, true}) {
    if (othersLetGo) close(other);
    for (const Write& w : writes) {
      SCOPED_TRACE(std::string(w.name) + (othersLetGo ? ", the other gone" : ""));
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(w.call());
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    }
  }
  EXPECT_EQ(gTakenFolders, (std::vector<std::pair<std::string, bool>>{{folder, true}}));
  EXPECT_EQ(ReadHostFile(folder + "/bo.quill3"), "Bo's");
  EXPECT_FALSE(std::filesystem::exists(in));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/sub"));
  EXPECT_EQ(ReadHostFile(outside), "mine");
  EXPECT_TRUE(opens(folder + "/bo.quill3", GENERIC_READ, OPEN_EXISTING)) << "reads go on";
  EXPECT_TRUE(opens(t.Path() + "/elsewhere.txt", GENERIC_WRITE, CREATE_NEW)) << "writes elsewhere go on";

  EXPECT_TRUE(CloseHandle(held));
  EXPECT_TRUE(opens(in, GENERIC_WRITE, CREATE_NEW)) << "nothing held, nothing refused";
  EXPECT_EQ(gTakenFolders, (std::vector<std::pair<std::string, bool>>{{folder, true}}));
  Win32SetFolderTakenListener(nullptr);
}

TEST(FilesTest, VersionRecordOfTheProgram) {
  std::string self = Self();
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeA(self.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(self.c_str(), handle, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", (LPVOID*)&fixed, &len));
  char version[64];
  snprintf(version, sizeof version, "%d.%d.%d.%d", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
           fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF);
  EXPECT_STREQ(version, "3.0.0.1");
  char* name = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\ProductName", (LPVOID*)&name, &len));
  EXPECT_STREQ(name, "Quillomer Lorvane");
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\InternalName", (LPVOID*)&name, &len));
  EXPECT_STREQ(name, "quillomer-lorvane");
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Nothing", (LPVOID*)&name, &len));

  TestControl::SetVersionRecordMissing(true);
  EXPECT_EQ(GetFileVersionInfoSizeA(self.c_str(), &handle), 0u);
}

TEST(FilesTest, IdentityCalls) {
  GUID a, b;
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_FALSE(a == b);

  std::vector<char> buffer(10368, 0);
  ULONG size = (ULONG)buffer.size();
  DWORD r = GetAdaptersInfo((PIP_ADAPTER_INFO)buffer.data(), &size);
  if (r == ERROR_SUCCESS) {
    auto* info = (PIP_ADAPTER_INFO)buffer.data();
    EXPECT_EQ(info->AddressLength, 6u);
    EXPECT_NE(std::string(info->AdapterName), "lo");
  } else {
    EXPECT_EQ(r, (DWORD)ERROR_NO_DATA);  // a machine without network interfaces
  }
  TestControl::FailAdapterQuery(true);
  EXPECT_NE(GetAdaptersInfo((PIP_ADAPTER_INFO)buffer.data(), &size), (DWORD)ERROR_SUCCESS);

  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_TRUE(v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion >= 1));
  EXPECT_EQ(LOBYTE(GetVersion()), v.dwMajorVersion);
}

TEST(FilesTest, MessageBoxesAndShellAreRecordedNotShown) {
  setenv("ORVELLA_QUIET_MESSAGEBOX", "1", 1);
  EXPECT_EQ(MessageBoxA(nullptr, "Sorry", "Display", MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Q", MB_YESNO | MB_DEFBUTTON2), IDNO);
  TestControl::SetMessageBoxAnswer(IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Q", MB_YESNO | MB_DEFBUTTON2), IDYES);
  auto boxes = TestControl::MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "Display");
  EXPECT_EQ(boxes[0].text, "Sorry");
  EXPECT_EQ(boxes[0].flags, (UINT)(MB_OK | MB_ICONERROR));

  EXPECT_GT((intptr_t)ShellExecuteA(nullptr, "open", "http://example.invalid/", nullptr, nullptr, SW_SHOWNORMAL), 32);
  auto shells = TestControl::ShellExecutes();
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells[0].operation, "open");
  EXPECT_EQ(shells[0].file, "http://example.invalid/");
}

// A program the shell starts gets the signals' defaults back: the game ignores SIGPIPE and
// SIGXFSZ for itself, and an ignored signal would stay ignored in the browser across exec; nor
// does it inherit a signal the calling thread blocks.
TEST(FilesTest, AProgramStartedGetsTheSignalsDefaults) {
  TempFolder folder;
  std::string script = folder.File("report.sh"), out = folder.File("status");
  // Read with the shell's own builtins before it starts anything: a shell blocks every signal for
  // a moment around each command it starts, so a command reading the shell's status can catch it
  // in that moment.
  std::ofstream(script) << "while read -r line; do case $line in SigIgn:*|SigBlk:*) echo \"$line\";; esac; "
                        << "done < /proc/$$/status > " << out << ".part && mv " << out << ".part " << out << "\n";
  std::string driver = getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "";
  unsetenv("SDL_VIDEODRIVER");  // not headless: the program is really started
  struct sigaction ignore {}, oldPipe{}, oldSize{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);
  sigaction(SIGXFSZ, &ignore, &oldSize);
  sigset_t block, oldMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &oldMask);
  intptr_t started = (intptr_t)ShellExecuteA(nullptr, "open", "/bin/sh", script.c_str(), nullptr, SW_SHOWNORMAL);
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  sigaction(SIGXFSZ, &oldSize, nullptr);
  if (!driver.empty()) setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
  ASSERT_GT(started, 32);
  std::string status;
  // The shell starts and says its status in a moment: the guard, on real time, is for a hang.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs(10000));
  while ((status = ReadHostFile(out)).empty() && std::chrono::steady_clock::now() < end) usleep(10000);
  ASSERT_FALSE(status.empty()) << "the program did not run";
  auto mask = [&](const char* name) {
    size_t at = status.find(name);
    return at == std::string::npos ? ~0ull : std::stoull(status.substr(at + strlen(name)), nullptr, 16);
  };
  EXPECT_EQ(mask("SigIgn:") & ((1ull << (SIGPIPE - 1)) | (1ull << (SIGXFSZ - 1))), 0u) << status;
  EXPECT_EQ(mask("SigBlk:"), 0u) << status;
}

// Only plain files open, and none waits: a pipe (FIFO) with nobody at its other end, a device and
// a socket are refused at once with ERROR_BAD_FILE_TYPE (a folder with ERROR_ACCESS_DENIED, as on
// the original), whether opened to read or to write; their attributes say a device. A plain file
// opened so becomes a stdio stream (_open_osfhandle, _fdopen) that reads, writes and appends.
TEST(FilesTest, OnlyPlainFilesOpenAndNoneWaits) {
  TempFolder t;
  const std::string pipe = t.File("pipe"), plain = t.File("plain.txt");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  WriteFile(plain, "abc");
  t.File("folder/x");
  struct Case {
    std::string path;
    DWORD error;
    DWORD attribute;
  } cases[] = {{pipe, ERROR_BAD_FILE_TYPE, FILE_ATTRIBUTE_DEVICE},
               {"/dev/null", ERROR_BAD_FILE_TYPE, FILE_ATTRIBUTE_DEVICE},
               {t.File("folder"), ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_DIRECTORY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (DWORD access : {GENERIC_READ, GENERIC_WRITE, FILE_APPEND_DATA}) {
      HANDLE h = INVALID_HANDLE_VALUE;
      DWORD error = 0;
      EXPECT_TRUE(ReturnsWithoutWaiting(pipe, [&] {
        h = CreateFileA(c.path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        error = GetLastError();
      })) << access;
      EXPECT_EQ(h, INVALID_HANDLE_VALUE) << access;
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      EXPECT_EQ(error, c.error) << access;
    }
    EXPECT_TRUE(GetFileAttributesA(c.path.c_str()) & c.attribute);
  }

  HANDLE h = CreateFileA(plain.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  int fd = _open_osfhandle((intptr_t)h, _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  FILE* f = _fdopen(fd, "rb");
  ASSERT_NE(f, nullptr);
  char got[8] = {};
  EXPECT_EQ(fread(got, 1, sizeof got, f), 3u);
  EXPECT_STREQ(got, "abc");
  fclose(f);
  EXPECT_EQ(CloseHandle(h), FALSE);  // the stream took it over and closed it

  h = CreateFileA(plain.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  f = _fdopen(_open_osfhandle((intptr_t)h, _O_WRONLY | _O_APPEND), "ab");
  ASSERT_NE(f, nullptr);
  fseek(f, 0, SEEK_SET);
  fputs("def", f);
  fclose(f);
  EXPECT_EQ(ReadHostFile(plain), "abcdef");
}

// Links: listed as reparse points, with what they lead to when that is there; a move that may not
// replace replaces nothing at the new name, a link to nothing included, and a link moves as
// itself.
TEST(FilesTest, LinksAreListedAsLinksAndAMoveWithoutReplaceReplacesNothing) {
  TempFolder t;
  WriteFile(t.File("target.txt"), "t");
  WriteFile(t.File("from.txt"), "from");
  ASSERT_EQ(mkfifo(t.File("pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink(t.File("target.txt").c_str(), t.File("good").c_str()), 0);
  ASSERT_EQ(symlink(t.File("nowhere").c_str(), t.File("dangling").c_str()), 0);
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD tag;
  } cases[] = {{"good", FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK},
               {"dangling", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK},
               {"pipe", FILE_ATTRIBUTE_DEVICE, 0},
               {"target.txt", FILE_ATTRIBUTE_NORMAL, 0}};
  for (const Case& c : cases) {
    WIN32_FIND_DATAA d;
    HANDLE find = FindFirstFileA(t.File(c.name).c_str(), &d);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << c.name;
    FindClose(find);
    EXPECT_EQ(d.dwFileAttributes, c.attributes) << c.name;
    EXPECT_EQ(d.dwReserved0, c.tag) << c.name;
  }
  EXPECT_EQ(GetFileAttributesA(t.File("dangling").c_str()), INVALID_FILE_ATTRIBUTES);

  for (const char* taken : {"dangling", "good", "target.txt"}) {
    EXPECT_FALSE(MoveFileExA(t.File("from.txt").c_str(), t.File(taken).c_str(), 0)) << taken;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS) << taken;
  }
  EXPECT_EQ(ReadHostFile(t.File("from.txt")), "from");
  EXPECT_EQ(ReadHostFile(t.File("target.txt")), "t");
  EXPECT_TRUE(MoveFileExA(t.File("dangling").c_str(), t.File("moved").c_str(), MOVEFILE_WRITE_THROUGH));
  char link[256] = {};
  EXPECT_GT(readlink(t.File("moved").c_str(), link, sizeof link - 1), 0);
  EXPECT_EQ(std::string(link), t.File("nowhere"));
}

// A folder opened to be looked at (FILE_FLAG_BACKUP_SEMANTICS) tells what it is: every path that
// reaches it, through a link too, gives one identity, another folder or a file another. It is not
// opened to be written, made or emptied, nor read as a file.
TEST(FilesTest, AFolderOpenedToBeLookedAtTellsItsIdentity) {
  TempFolder t;
  t.File("folder/x");
  t.File("other/x");
  WriteFile(t.File("plain.txt"), "abc");
  ASSERT_EQ(symlink(t.File("folder").c_str(), t.File("link").c_str()), 0);
  ASSERT_EQ(symlink(t.File("nowhere").c_str(), t.File("dangling").c_str()), 0);
  auto info = [](const std::string& path, BY_HANDLE_FILE_INFORMATION* out) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BOOL got = GetFileInformationByHandle(h, out);
    CloseHandle(h);
    return got != FALSE;
  };
  auto same = [](const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
  };
  BY_HANDLE_FILE_INFORMATION folder, throughLink, withDot, other, plain;
  ASSERT_TRUE(info(t.File("folder"), &folder));
  ASSERT_TRUE(info(t.File("link"), &throughLink));
  ASSERT_TRUE(info(t.File("folder") + "/.", &withDot));
  ASSERT_TRUE(info(t.File("other"), &other));
  ASSERT_TRUE(info(t.File("plain.txt"), &plain));
  EXPECT_EQ(folder.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(same(folder, throughLink));
  EXPECT_TRUE(same(folder, withDot));
  EXPECT_FALSE(same(folder, other));
  EXPECT_FALSE(same(folder, plain));
  EXPECT_EQ(plain.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(plain.nFileSizeLow, 3u);
  EXPECT_EQ(plain.nNumberOfLinks, 1u);

  HANDLE h = CreateFileA(t.File("folder").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char byte;
  DWORD read = 7;
  EXPECT_FALSE(ReadFile(h, &byte, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FUNCTION);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  CloseHandle(h);

  struct Refused {
    std::string path;
    DWORD access, disposition, error;
  } refused[] = {
      {t.File("folder"), GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {t.File("folder"), FILE_APPEND_DATA, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {t.File("folder"), GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {t.File("folder"), GENERIC_READ, TRUNCATE_EXISTING, ERROR_ACCESS_DENIED},
      {t.File("folder"), GENERIC_READ, CREATE_NEW, ERROR_FILE_EXISTS},
      {t.Path() + "/missing", 0, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {t.Path() + "/missing/deeper", 0, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {t.File("dangling"), 0, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.path + " " + std::to_string(r.access) + " " + std::to_string(r.disposition));
    h = CreateFileA(r.path.c_str(), r.access, FILE_SHARE_READ, nullptr, r.disposition, FILE_FLAG_BACKUP_SEMANTICS,
                    nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(GetLastError(), r.error);
  }
  EXPECT_TRUE(std::filesystem::is_directory(t.File("folder")));
  EXPECT_FALSE(GetFileInformationByHandle((HANDLE)(intptr_t)0x7ffff, &folder));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// The tests' crash at a rename: armed for a file name, the process is killed (SIGKILL) the moment a
// move has put a file of that name in place, in any folder; a move to another name, or one that
// failed, goes on. Disarmed by name, or by the reset of every fault, nothing kills it.
TEST(FilesTest, AKillArmedForANameEndsTheProcessOnceAFileOfThatNameIsInPlace) {
  TempFolder t;
  std::filesystem::create_directories(t.File("sub"));
  WriteFile(t.File("taken.dat"), "there");
  struct Case {
    const char* name;
    void (*arm)();
    const char* to;
    bool killed;
  } cases[] = {
      {"that name", [] { TestControl::KillAfterRenameTo("prefs.dat"); }, "prefs.dat", true},
      {"that name in another folder", [] { TestControl::KillAfterRenameTo("prefs.dat"); }, "sub/prefs.dat", true},
      {"another name", [] { TestControl::KillAfterRenameTo("prefs.dat"); }, "prefs.dat.tmp", false},
      {"a move that failed", [] { TestControl::KillAfterRenameTo("taken.dat"); }, "taken.dat", false},
      {"disarmed",
       [] {
         TestControl::KillAfterRenameTo("prefs.dat");
         TestControl::KillAfterRenameTo("");
       },
       "prefs.dat", false},
      {"every fault reset",
       [] {
         TestControl::KillAfterRenameTo("prefs.dat");
         TestControl::ResetFaults();
       },
       "prefs.dat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(t.File("new.dat"), "new");
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      c.arm();
      // Without leave to replace: the move onto a file that is there fails.
      MoveFileExA(t.File("new.dat").c_str(), t.File(c.to).c_str(), 0);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, c.killed) << status;
    EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 0, !c.killed) << status;
    std::remove(t.File(c.to).c_str());
  }
}

// A process that has used up its open files is told so: opening a file (to read or to make one),
// listing a folder and mapping a file opened before all fail with ERROR_TOO_MANY_OPEN_FILES, as on
// the original, not with a code that says nothing of it.
TEST(FilesTest, TooManyOpenFilesIsSaidAsSuch) {
  if (kSanitizerNeedsFreeFiles) GTEST_SKIP() << "the sanitizer's type checks need files of their own";
  TempFolder t;
  const std::string plain = t.File("plain.txt");
  WriteFile(plain, "abc");
  HANDLE opened = CreateFileA(plain.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(opened, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(InChildWithoutFreeFiles([&] {
    bool all = true;
    auto refused = [&](bool failed, const char* what) {
      if (!failed || GetLastError() != ERROR_TOO_MANY_OPEN_FILES) {
        std::fprintf(stderr, "%s: error %u\n", what, (unsigned)GetLastError());
        all = false;
      }
    };
    refused(CreateFileA(plain.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr) ==
                INVALID_HANDLE_VALUE,
            "read");
    refused(CreateFileA(t.File("new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr) ==
                INVALID_HANDLE_VALUE,
            "create");
    WIN32_FIND_DATAA found;
    refused(FindFirstFileA((t.Path() + "/*").c_str(), &found) == INVALID_HANDLE_VALUE, "list");
    refused(CreateFileMappingA(opened, nullptr, PAGE_READONLY, 0, 0, nullptr) == nullptr, "map");
    return all;
  }));
  CloseHandle(opened);
}
