// The file layer: the TFile handle, virtual path resolution through the file map, the free
// file functions and the data-folder helpers.
#include "core/base/file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/directory_iterator.h"
#include "core/base/disk_file_data.h"
#include "core/base/flat_file_map.h"
#include "core/base/log.h"
#include "core/base/memory_file.h"
#include "core/base/settings.h"
#include "platform/win32/win32.h"

namespace fs = std::filesystem;

namespace {

// Main thread only, like the rest of the layer.
TStr gUserFolder;
TStr gCommonFolder;
TStr gDesktopFolder;
// Where the system would have put the game's per-user and common folders, when it gave none.
TStr gFolderNotGiven[2];
// The files whose writes were refused for want of their data folder, by key, since the folders
// were set.
std::set<std::string> gRefusedWithoutFolder;

std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

// Lower-cases and turns every backslash into "/": the form of every key.
std::string KeyForm(const char* path) {
  std::string s = Lower(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

bool IsReadableFile(const std::string& path) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The real name of one component inside a real folder: the exact name when it exists, else
// the first entry (in byte order) that matches without regard to case, else empty.
std::string MatchComponent(const std::string& folder, const std::string& component) {
  std::string exact = JoinPath(folder, component);
  if (Exists(exact)) return component;
  std::string want = Lower(component);
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
  if (ec) return std::string();
  std::string best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (Lower(name) == want && (best.empty() || name < best)) best = name;
  }
  return best;
}

// Resolves the part of a path behind a data-folder prefix; ".." components would leave the
// folder and are refused (empty result).
bool ConfinedRealPath(const std::string& folder, const std::string& rest, std::string* out) {
  std::string normal;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find_first_of("/\\", i);
    if (j == std::string::npos) j = rest.size();
    std::string part = rest.substr(i, j - i);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!normal.empty()) normal += '/';
      normal += part;
    }
    i = j + 1;
  }
  *out = FindRealPath(TStr(folder.c_str()), TStr(normal.c_str())).c_str();
  return true;
}

}  // namespace

TStr FindRealPath(TStr folder, TStr relative) {
  std::string base = folder.c_str();
  std::string rest = relative.c_str();
  std::string result = base;
  bool missing = false;  // once a component is missing, the rest is kept as written
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find_first_of("/\\", i);
    if (j == std::string::npos) j = rest.size();
    std::string part = rest.substr(i, j - i);
    i = j + 1;
    if (part.empty()) {
      if (j == 0 && result.empty()) result = "/";  // an absolute path keeps its root
      continue;
    }
    std::string real;
    if (!missing && part != "." && part != "..") real = MatchComponent(result, part);
    if (real.empty()) {
      if (part != "." && part != "..") missing = true;
      real = missing ? Lower(part) : part;
    }
    result = JoinPath(result, real);
  }
  return TStr(result.c_str());
}

TFileMap& GetFileMap() {
  static TFileMap map;
  return map;
}

void ClearFileMap() { GetFileMap().clear(); }

std::set<TStr>& GetExclusionSet() {
  static std::set<TStr> set;
  return set;
}

void SetDataFolders(TStr user, TStr common, TStr desktop) {
  gUserFolder = user;
  gCommonFolder = common;
  gDesktopFolder = desktop;
  gRefusedWithoutFolder.clear();
}

TStr GetUserFolder() { return gUserFolder; }
TStr GetCommonFolder() { return gCommonFolder; }
TStr GetDesktopFolderPath() { return gDesktopFolder; }

TStr ResolvePath(TStr path, bool mustExist) {
  std::string original = path.c_str();
  std::string key = KeyForm(original.c_str());
  TFileMap& map = GetFileMap();
  auto found = map.find(TStr(key.c_str()));
  if (found != map.end()) return found->second;

  if (StartsWith(key, "::")) {
    std::string rest = original.substr(2);
    std::string real = FindRealPath(TStr(""), TStr(rest.c_str())).c_str();
    return IsReadableFile(real) ? TStr(real.c_str()) : TStr();
  }

  if (mustExist && GetExclusionSet().count(TStr(key.c_str()))) return TStr();

  static const struct {
    const char* prefix;
    TStr* folder;
  } kPrefixes[] = {{"user:", &gUserFolder}, {"common:", &gCommonFolder}, {"desktop:", &gDesktopFolder}};
  for (const auto& p : kPrefixes) {
    if (!StartsWith(key, p.prefix)) continue;
    // Without its folder the path would land at the root of the disk.
    if (p.folder->Length() == 0) return TStr();
    std::string real;
    if (!ConfinedRealPath(p.folder->c_str(), original.substr(strlen(p.prefix)), &real)) return TStr();
    if (mustExist && !Exists(real)) return TStr();
    TStr result(real.c_str());
    map[TStr(key.c_str())] = result;
    return result;
  }

  if (StartsWith(key, "assets/")) return ResolvePath(TStr(original.substr(7).c_str()), false);
  return TStr();
}

bool InDataFolderNotHad(const TStr& path) {
  std::string key = KeyForm(path.c_str());
  const std::pair<const char*, const TStr*> folders[] = {
      {"user:", &gUserFolder}, {"common:", &gCommonFolder}, {"desktop:", &gDesktopFolder}};
  for (const auto& [prefix, folder] : folders)
    if (StartsWith(key, prefix)) return folder->Length() == 0;
  return false;
}

bool FirstRefusalWithoutFolder(const TStr& path) {
  return InDataFolderNotHad(path) && gRefusedWithoutFolder.insert(KeyForm(path.c_str())).second;
}

void ForgetPath(TStr path) { GetFileMap().erase(TStr(KeyForm(path.c_str()).c_str())); }

TStr LoggedPathOf(TStr path) {
  std::string key = KeyForm(path.c_str());
  const struct {
    const char* prefix;
    const TStr* folder;
    const TStr* notGiven;
  } folders[] = {{"user:", &gUserFolder, &gFolderNotGiven[0]},
                 {"common:", &gCommonFolder, &gFolderNotGiven[1]},
                 {"desktop:", &gDesktopFolder, nullptr}};
  for (const auto& f : folders) {
    if (!StartsWith(key, f.prefix)) continue;
    if (TStr disk = DiskPathOf(path); !disk.IsEmpty()) return disk;
    std::string rest = std::string(path.c_str()).substr(strlen(f.prefix)), real;
    if (f.folder->Length() == 0 && f.notGiven && f.notGiven->Length() != 0 &&
        ConfinedRealPath(f.notGiven->c_str(), rest, &real))
      return TStr(real.c_str());
    // No place on the disk to name: the name it would have there.
    return TStr(Lower(rest).c_str());
  }
  // A file beside the program by its path there.
  if (StartsWith(key, "::"))
    if (TStr disk = DiskPathOf(path); !disk.IsEmpty()) return disk;
  return path;
}

TStr DiskPathOf(TStr path) {
  TStr key(KeyForm(path.c_str()).c_str());
  bool mapped = GetFileMap().count(key) != 0;
  TStr resolved = ResolvePath(path, false);
  if (!mapped) GetFileMap().erase(key);  // resolving a data-folder path maps it
  // Beside the program, where what stands may be no file (a folder, a link to nothing).
  if (resolved.Length() == 0 && !mapped && StartsWith(key.c_str(), "::"))
    return FindRealPath(TStr(""), TStr(path.c_str() + 2));
  if (resolved.Length() == 0 || resolved[0] == '@' || resolved[0] == '&') return TStr();
  return resolved;
}

bool TFile::Open(TStr path, int mode) {
  Close();
  bool unbuffered = (mode & kFileUnbuffered) != 0;
  mode &= ~kFileUnbuffered;
  TStr resolved = ResolvePath(path, mode < 2);
  if (resolved.Length() == 0) return false;
  std::unique_ptr<TFileData> data;
  char first = resolved.c_str()[0];
  if (first == '@') {
    data = std::make_unique<TFlatFileMap>();
  } else if (first == '&') {
    data = std::make_unique<TMemoryFile>();
  } else {
    if (mode >= 2) {
      // Made through the platform: the game's folder made again here is this copy's own.
      fs::path parent = fs::path(resolved.c_str()).parent_path();
      if (!parent.empty()) SHCreateDirectoryExA(nullptr, parent.string().c_str(), nullptr);
    }
    data = std::make_unique<TDiskFileData>();
  }
  if (!data->Open(resolved, mode)) return false;
  if (unbuffered) data->ReadUnbuffered();
  mData = std::move(data);
  return true;
}

int TFile::Read(void* buffer, int bytes) { return mData ? mData->Read(buffer, bytes) : 0; }
int TFile::Write(const void* buffer, int bytes) { return mData ? mData->Write(buffer, bytes) : 0; }
void TFile::Seek(int offset, int origin) {
  if (mData) mData->Seek(offset, origin);
}
int TFile::Tell() { return mData ? mData->Tell() : -1; }
int TFile::GetSize() { return mData ? mData->GetSize() : 0; }
bool TFile::IsEOF() { return mData ? mData->IsEOF() : true; }
void TFile::UngetByte() {
  if (mData) mData->UngetByte();
}

TFile* FileOpen(const char* path, int mode) {
  TFile* f = new TFile;
  if (!f->Open(TStr(path ? path : ""), mode)) {
    delete f;
    return nullptr;
  }
  return f;
}

void FileClose(TFile* f) { delete f; }

int FileSeek(TFile* f, int offset, int origin) {
  if (!f) return -1;
  f->Seek(offset, origin);
  return 0;
}

int FileTell(TFile* f) { return f ? f->Tell() : -1; }
int FileRead(TFile* f, void* buffer, int bytes) { return f ? f->Read(buffer, bytes) : 0; }
int FileWrite(TFile* f, const void* buffer, int bytes) { return f ? f->Write(buffer, bytes) : 0; }
int FileEOF(TFile* f) { return (!f || f->IsEOF()) ? 1 : 0; }
int FileGetSize(TFile* f) { return f ? f->GetSize() : 0; }

int FileGetChar(TFile* f) {
  if (!f || f->IsEOF()) return -1;
  unsigned char c;
  if (f->Read(&c, 1) != 1) return -1;
  return c;
}

void FileUngetChar(TFile* f) {
  if (f) f->UngetByte();
}

int FileError(TFile* f) { return (!f || !f->IsOpen()) ? 1 : 0; }

char* FileGets(TFile* f, char* buffer, int size) {
  if (!buffer || size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    unsigned char c;
    if (!f || f->Read(&c, 1) != 1) break;
    buffer[n++] = (char)c;
    if (c == 10 || c == 13) break;
  }
  buffer[n] = 0;
  if (FileEOF(f)) return nullptr;
  return buffer + n;
}

bool FileExists(TStr path) { return ResolvePath(path, true).Length() != 0; }

bool GetNextFileInFolder(TStr folder, TStr& name, bool recursive) {
  std::string dir = KeyForm(folder.c_str());
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  // Only keys inside the folder count: "ui.lua" and "ui-old/x" are not in "ui".
  std::string prefix = dir;
  if (!prefix.empty() && prefix.back() != ':') prefix += '/';
  TFileMap& map = GetFileMap();
  TFileMap::iterator it;
  if (name.Length() != 0)
    it = map.upper_bound(name);
  else
    it = map.lower_bound(TStr(prefix.c_str()));
  // Keys are ordered, so the folder's keys are one run starting at the prefix.
  TStr prefixKey(prefix.c_str());
  if (it != map.end() && it->first < prefixKey) it = map.lower_bound(prefixKey);
  for (; it != map.end(); ++it) {
    const char* key = it->first.c_str();
    if (strncmp(key, prefix.c_str(), prefix.size()) != 0) return false;
    const char* rest = key + prefix.size();
    if (!*rest) continue;
    if (!recursive && strchr(rest, '/')) continue;
    name = it->first;
    return true;
  }
  return false;
}

TStr GetWorkingDirectory() {
  std::vector<char> buffer(1200);
  while (true) {
    DWORD n = GetCurrentDirectoryA((DWORD)buffer.size(), buffer.data());
    if (n == 0) return TStr();
    if (n < buffer.size()) return TStr(buffer.data());
    buffer.resize(buffer.size() * 2);
  }
}

TStr GetFullPath(const char* path) {
  if (!path || !*path) return TStr();
  std::vector<char> buffer(1024);
  DWORD n = GetFullPathNameA(path, (DWORD)buffer.size(), buffer.data(), nullptr);
  if (n >= buffer.size()) {
    buffer.resize((size_t)n + 1);
    n = GetFullPathNameA(path, (DWORD)buffer.size(), buffer.data(), nullptr);
  }
  if (n == 0 || n >= buffer.size()) return TStr();
  return TStr(buffer.data());
}

namespace {

// The system's special folder, made when missing (with `make`; else given whether it is there or
// not, to be made when something is written there); empty when there is none. With `refused`, a
// folder that is not there and cannot be made is given all the same (where it would be, so that
// why it cannot be had is told with its place), and *refused is the result of the call that
// failed.
std::string SpecialFolder(int csidl, HRESULT* refused, bool make) {
  std::vector<char> buffer(MAX_PATH, 0);
  HRESULT result = SHGetFolderPathA(nullptr, csidl | (make ? CSIDL_FLAG_CREATE : CSIDL_FLAG_DONT_VERIFY), nullptr,
                                    SHGFP_TYPE_CURRENT, buffer.data());
  if (FAILED(result) && refused) {
    *refused = result;
    if (make)
      result = SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buffer.data());
  }
  return FAILED(result) ? std::string() : std::string(buffer.data());
}

int CopyOut(const std::string& s, char* out, int outSize) {
  int needed = (int)s.size() + 1;
  if (!out || needed > outSize) return needed;
  memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}

// The deepest part of a path that is there.
std::string NearestExisting(fs::path at) {
  std::error_code ec;
  while (!at.empty() && at != at.parent_path() && !fs::exists(fs::symlink_status(at, ec))) at = at.parent_path();
  return at.string();
}

// What stands in the place of a folder, in words: what it is, what more is known of it (where
// a link to nothing leads), and what would clear the way.
struct TBlockWords {
  std::string what, more;
  const char* remedy;
};

TBlockWords BlockWords(const TStr& place) {
  switch (LinkStateAt(place)) {
    case TLinkState::kToNothing: {
      std::error_code ec;
      std::string target = fs::read_symlink(place.c_str(), ec).string();
      return {"A link to nothing", ", leading to " + target + ", which is not there",
              "that link is removed or leads to a folder"};
    }
    case TLinkState::kLoop:
      return {"A link that loops", ", leading round to itself", "that link is removed or leads to a folder"};
    default: return {"A file", "", "that file is moved away or renamed"};
  }
}

// What stands where the game's folder goes or where a folder on its way goes, in the words of the
// line that says so; empty when nothing does. A save that fails for it says it the same way.
TStr InTheWayWords(const std::string& folder, bool common) {
  TStr file = FileInPlaceOfFolder(TStr(folder.c_str()));
  if (file.IsEmpty()) return TStr();
  const char* which = common ? "common " : "";
  std::string maker = fs::path(folder).parent_path().string();
  TBlockWords words = BlockWords(file);
  if (folder == file.c_str() || maker == file.c_str())
    return TStr::Format("%s stands where the game's %sfolder goes (%s%s): the game can save nothing there until %s",
                        words.what.c_str(), which, file.c_str(), words.more.c_str(), words.remedy);
  return TStr::Format("%s stands where a folder on the way to the game's %sfolder goes (%s%s), so that its folder "
                      "(%s) cannot be made: the game can save nothing until %s",
                      words.what.c_str(), which, file.c_str(), words.more.c_str(), folder.c_str(), words.remedy);
}

// Says on standard error (and in the log) why the game's folder, which is not there, cannot be
// had, with the place that keeps it: a file, a link to nothing or a link that loops on its way
// (at any level), a path the system refuses, a folder above it that may not be written to. One
// not to be made yet is only looked at for what stands in its way.
void TellFolderTrouble(const std::string& folder, bool common, bool make) {
  const char* which = common ? "common " : "";
  if (TStr words = InTheWayWords(folder, common); !words.IsEmpty()) {
    LogError("%s", words.c_str());
    return;
  }
  if (!make) return;
  std::error_code ec;
  if (fs::create_directories(folder, ec) || !ec) return;  // made after all
  if (ec == std::errc::filename_too_long && folder.size() >= MAX_PATH)
    LogError("The game's %sfolder cannot be made: its path is longer than the system allows (%d characters, at most "
             "%d): %s. The game plays on and can save nothing",
             which, (int)folder.size(), MAX_PATH - 1, folder.c_str());
  else if (ec == std::errc::filename_too_long)
    LogError("The game's %sfolder cannot be made: a name on its path is longer than the system allows (%s). The "
             "game plays on and can save nothing",
             which, folder.c_str());
  else if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
           ec == std::errc::read_only_file_system)
    LogError("The game's %sfolder cannot be made: %s may not be written to (%s). The game plays on and can save "
             "nothing",
             which, NearestExisting(folder).c_str(), folder.c_str());
  else
    LogError("The game's %sfolder cannot be made (%s): %s. The game plays on and can save nothing", which,
             folder.c_str(), ec.message().c_str());
}

}  // namespace

TStr GameFolderInTheWay(TStr disk) {
  for (bool common : {false, true}) {
    std::string folder = (common ? gCommonFolder : gUserFolder).c_str();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!folder.empty() && std::string(disk.c_str()).rfind(folder + "/", 0) == 0) return InTheWayWords(folder, common);
  }
  return TStr();
}

TLinkState LinkStateAt(TStr path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path.c_str(), ec))) return TLinkState::kNotALink;
  if (fs::exists(fs::status(path.c_str(), ec))) return TLinkState::kToSomething;
  if (ec == std::errc::too_many_symbolic_link_levels) return TLinkState::kLoop;
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return TLinkState::kToNothing;
  return TLinkState::kToSomething;  // it may be there: the system would not say (no permission)
}

TStr FileInPlaceOfFolder(TStr folder) {
  std::error_code ec;
  fs::path at = fs::path(folder.c_str()).lexically_normal();
  if (!at.has_filename()) at = at.parent_path();
  for (; !at.empty(); at = at.parent_path()) {
    if (fs::is_directory(fs::status(at, ec))) return TStr();
    // A link to nothing stands in the way as a file does.
    if (fs::exists(fs::symlink_status(at, ec))) return TStr(at.c_str());
    if (at == at.parent_path()) break;
  }
  return TStr();
}

int GetDataFolder(bool common, const char* gameName, char* out, int outSize) {
  std::string maker = GetSetting(TStr("publisher"), TStr("Kestrune")).c_str();
  maker += '/';
  // The common folder is made only once something is written there: a start that writes nothing
  // there leaves nothing of the game outside its own folder.
  const bool make = !common;
  HRESULT refused = S_OK;
  const int csidl = common ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA;
  std::string special = SpecialFolder(csidl, &refused, make);
  std::string game = gameName ? gameName : "";
  gFolderNotGiven[common] = TStr();
  if (special.empty()) {
    std::string why;
    if (refused == HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)) {
      why = " (its path is longer than the system allows)";
    } else if (refused == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) {
      std::vector<char> words(Win32NoHomeFolder(nullptr, 0) + 1, 0);
      Win32NoHomeFolder(words.data(), (DWORD)words.size());
      why = std::string(" (the user has no home folder: ") + words.data() + ")";
    }
    // Where it would have been is told all the same, so that the player knows which place to mend.
    std::vector<char> would(Win32FolderNotGiven(csidl, nullptr, 0) + 1, 0);
    Win32FolderNotGiven(csidl, would.data(), (DWORD)would.size());
    std::string place;
    if (would[0]) {
      place = would.data();
      if (place.back() != '/') place += '/';
      place += maker + game;
      gFolderNotGiven[common] = TStr(place.c_str());
      place = " (its " + std::string(common ? "common " : "") + "folder would be " + place + ")";
    }
    LogError("The system gives the game no %sfolder for its files%s: the game plays on and can save nothing%s",
             common ? "common " : "", why.c_str(), place.c_str());
    return -1;
  }
  special = GetFullPath(special.c_str()).c_str();
  if (special.empty() || special.back() != '/') special += '/';
  // Room for the separator behind the game's name and the terminator.
  std::string full = special + maker + game + "/";
  if ((int)full.size() + 1 > outSize) return (int)full.size() + 1;
  std::error_code ec;
  if (make) {
    fs::create_directory(special + maker, ec);
    fs::create_directory(full, ec);
  }
  // Not had, it is given all the same: nothing of the player's goes anywhere else, and what
  // cannot be saved there is told as it fails.
  if (!fs::is_directory(full, ec))
    TellFolderTrouble(full.substr(0, full.size() - 1), common, make);
  else if ((int)full.size() + kShortestFileName > MAX_PATH - 1)
    LogError("The game's %sfolder is there, but the paths of its files would be longer than the system allows (%d "
             "characters for the shortest, at most %d): %s. The game plays on and can save nothing",
             common ? "common " : "", (int)full.size() + kShortestFileName, MAX_PATH - 1,
             full.substr(0, full.size() - 1).c_str());
  return CopyOut(full, out, outSize);
}

TStr GetDataFolderNotGiven(bool common) { return gFolderNotGiven[common]; }

int GetDesktopFolder(char* out, int outSize) {
  // Not made: nothing of the game's goes there unless something is written there.
  std::string special = SpecialFolder(CSIDL_DESKTOP, nullptr, false);
  if (special.empty()) return -1;
  special = GetFullPath(special.c_str()).c_str();
  if (special.empty() || special.back() != '/') special += '/';
  return CopyOut(special, out, outSize);
}

bool GetFolderPath(int kind, char* out, const char* gameName, int outSize) {
  if (kind == 0) return GetDesktopFolder(out, outSize) == 0;
  return GetDataFolder(kind == 0x23, gameName, out, outSize) == 0;
}
