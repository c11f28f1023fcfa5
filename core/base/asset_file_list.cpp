// The asset file list: builds the file map at start-up from the exclusion manifest, the
// packed asset files (".ksp") and the loose files of the assets and data folders.
//
// A scan walks its tree depth first, each folder's packs mounted before its entries are listed in
// their order, so that later entries replace earlier ones of a key as they always have. Links to
// folders wait until the tree's own folders are listed, and a folder is listed once, known by its
// identity (the system's, through whatever path), so neither a link back nor a link ahead makes a
// folder listed twice or under a second name first. The walk keeps a stack of listings rather than
// calling itself, and counts what it lists against the bounds of file_bounds.h, so that neither
// memory nor the start's time grows with the paths links can make.
#include "core/base/asset_file_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/directory_iterator.h"
#include "core/base/end_request.h"
#include "core/base/file_bounds.h"
#include "core/base/file_map_handler.h"
#include "core/base/folder_identity.h"
#include "core/base/whole_file.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "platform/test_control.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

struct PackEntry {
  std::string name;
  uint32_t offset;
  uint32_t size;
};

uint32_t Le32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Reads and checks a pack's directory. "bad" is set for a pack that lies about its contents
// (a count or an entry that does not fit the file); a file that is simply not a pack is not bad.
bool ReadPackDirectory(TFile& file, std::vector<PackEntry>* entries, const char** bad) {
  *bad = nullptr;
  unsigned char head[8];
  if (file.Read(head, 4) != 4 || memcmp(head, "KSPK", 4) != 0) return false;
  int64_t fileSize = file.GetSize();
  if (file.Read(head + 4, 4) != 4) {
    *bad = "directory cut short";
    return false;
  }
  int32_t count = (int32_t)Le32(head + 4);
  // Each entry takes at least 9 bytes, which bounds any honest count by the file's size.
  if (count < 0 || (int64_t)count * 9 > fileSize - 8) {
    *bad = "entry count does not fit the file";
    return false;
  }
  if (count > kMaxPackMembers) {
    *bad = "more members than a pack may hold";
    return false;
  }
  entries->reserve((size_t)count);
  for (int32_t i = 0; i < count; ++i) {
    unsigned char len;
    char name[256];
    unsigned char numbers[8];
    if (file.Read(&len, 1) != 1 || file.Read(name, len) != len || file.Read(numbers, 8) != 8) {
      *bad = "directory cut short";
      return false;
    }
    PackEntry e;
    e.name.assign(name, len);
    e.offset = Le32(numbers);
    e.size = Le32(numbers + 4);
    if ((int64_t)e.offset + (int64_t)e.size > fileSize) {
      *bad = "member lies past the end of the file";
      return false;
    }
    if (memchr(e.name.data(), 0, e.name.size())) {
      *bad = "member name holds a NUL byte";
      return false;
    }
    entries->push_back(std::move(e));
  }
  return true;
}

std::string KeyOf(const std::string& name) {
  std::string key = Lower(name);
  for (char& c : key)
    if (c == '\\') c = '/';
  return key;
}

}  // namespace

bool MountPack(TStr packPath, TFileMap& map) {
  std::vector<TFileMapHandler>& packs = GetPackList();
  size_t index = packs.size();
  for (size_t i = 0; i < packs.size(); ++i) {
    if (packs[i].GetPath() == packPath) {
      index = i;
      packs[i].Close();
      break;
    }
  }
  std::vector<PackEntry> entries;
  {
    TFile file;
    if (!file.Open(packPath, kFileReadBinary)) return false;
    const char* bad = nullptr;
    if (!ReadPackDirectory(file, &entries, &bad)) {
      if (bad) LogError("Skipping damaged pack %s: %s", packPath.c_str(), bad);
      return false;
    }
  }
  for (const PackEntry& e : entries) {
    map[TStr(KeyOf(e.name).c_str())] =
        TStr::Format("@%d:%lu,%lu", (int)index, (unsigned long)e.offset, (unsigned long)e.size);
  }
  TFileMapHandler handler;
  if (!handler.Open(packPath)) LogError("Failed to open flat file %s", packPath.c_str());
  if (index == packs.size())
    packs.push_back(handler);
  else
    packs[index] = handler;
  return true;
}

void MountPacks(TStr realFolder, TFileMap& map) {
  std::vector<std::string> names;
  TDirectoryIterator dir;
  // Only the names that may be packs are looked at: a folder of many files costs a look at none.
  dir.Open(realFolder.c_str(), "*.ksp*");
  TStr name;
  while (dir.Next(name, nullptr)) {
    // Names differ from the original system only in case here, so "DATA.KSP" counts too.
    if (Lower(name.c_str()).find(".ksp") != std::string::npos) names.push_back(name.c_str());
  }
  std::sort(names.begin(), names.end());
  // The pack path always names the assets folder: packs of other scanned folders do not open.
  for (const std::string& n : names) MountPack(TStr(("::assets/" + n).c_str()), map);
}

bool ParseExclusionList(char* text, bool add) {
  bool clearAll = false;
  std::set<TStr>& set = GetExclusionSet();
  const char* p = text;
  while (p && *p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    if (p == start) break;
    std::string word = Lower(std::string(start, (size_t)(p - start)));
    if (word == "-*") {
      set.clear();
      clearAll = true;
    } else if (add) {
      set.insert(TStr(word.c_str()));
    } else {
      set.erase(TStr(word.c_str()));
    }
  }
  return clearAll;
}

bool IsPathAllowed(TStr path) {
  TStr key = path;
  key.ToLower();
  return GetExclusionSet().count(key) == 0;
}

namespace {

// Where a walk stands in one folder: its listing, its real path and how its entries' keys begin.
struct ScanLevel {
  TDirectoryIterator dir;
  std::string folder;
  std::string prefix;    // lower-cased; empty when the keys are made from the real path
  std::string keyStart;  // prefix + the folder's part of the key
  int branch = -1;       // the entry of the root it lies in (ScanBranch); -1: the root itself
};

// A link to a folder, followed once the tree's own folders are listed, so that a folder of the
// tree is always listed at its own place, never first through a link that comes before it.
struct ScanLink {
  std::string folder;
  std::string prefix;
  int branch;
};

// What the scan took in through one folder of the root, with all it reaches through it.
struct ScanBranch {
  int taken = 0;
  bool full = false;
};

// One scan of a folder tree (the assets folder, the per-user or the common folder). Each folder is
// listed once, known by what it is, however links reach it. What the scan takes in is bounded: in
// all below the root, through each folder of the root (so that a large tree linked in beside the
// game's own folders never crowds them out), and in the root itself, whose own files (the game
// keeps its own there) are never crowded out by what lies below.
struct FolderScan {
  std::string root;
  bool endable = false;  // a request to end that comes now ends the program at once
  std::set<TFolderIdentity> met;
  std::vector<std::unique_ptr<ScanLevel>> levels;  // the walk's way down
  std::deque<ScanLink> links;
  std::vector<ScanBranch> branches;
  int inRoot = 0;
  int below = 0;
  bool rootFull = false;
  std::string belowFullIn;  // where the bound of all below the root stopped the walk, if it did
  std::vector<std::string> branchesFullIn;  // where each folder's bound stopped the walk there
  int metAgain = 0;
  std::string firstMetAgain;
};

// Starts listing a folder, unless it was met before. Packs are mounted first, so that a loose
// file replaces a pack member of its key.
void EnterFolder(FolderScan& scan, const std::string& folder, const std::string& virtualPrefix, int branch) {
  TFolderIdentity identity;
  // A folder the system cannot tell is listed all the same: the bounds keep it in hand.
  if (IdentifyFolder(folder.c_str(), &identity) && !scan.met.insert(identity).second) {
    if (scan.metAgain++ == 0) scan.firstMetAgain = folder;
    return;
  }
  TestControl::PassStartPoint("scan");
  MountPacks(TStr(folder.c_str()), GetFileMap());
  auto level = std::make_unique<ScanLevel>();
  level->folder = folder;
  level->branch = branch;
  std::string lowerFolder = Lower(folder);
  std::string prefix = Lower(virtualPrefix);
  std::string relative;
  if (prefix.empty()) {
    relative = lowerFolder.compare(0, 6, "assets") == 0 ? lowerFolder.substr(std::min<size_t>(7, lowerFolder.size()))
                                                        : lowerFolder;
  } else if (prefix == ".") {
    prefix.clear();
  }
  if (!relative.empty()) relative += '/';
  level->prefix = prefix;
  level->keyStart = prefix + relative;
  level->dir.Open(folder.c_str());
  scan.levels.push_back(std::move(level));
}

// Whether the entry just listed in `level` fits its bounds; when it does not, the walk leaves what
// it may no longer list, `level` among it.
bool TakeEntry(FolderScan& scan, const ScanLevel& level) {
  const int at = level.branch;
  if (at < 0) {
    if (scan.inRoot == kMaxScanEntries) {
      scan.rootFull = true;
      scan.levels.clear();
      scan.links.clear();
      return false;
    }
    scan.inRoot++;
    return true;
  }
  ScanBranch& branch = scan.branches[(size_t)at];
  if (scan.below == kMaxScanEntries) {
    scan.belowFullIn = level.folder;
    while (!scan.levels.empty() && scan.levels.back()->branch >= 0) scan.levels.pop_back();
    scan.links.clear();
    return false;
  }
  if (branch.taken == kMaxScanFolderEntries) {
    branch.full = true;
    scan.branchesFullIn.push_back(level.folder);
    while (!scan.levels.empty() && scan.levels.back()->branch == at) scan.levels.pop_back();
    return false;
  }
  scan.below++;
  branch.taken++;
  return true;
}

void WalkFolders(FolderScan& scan) {
  TFileMap& map = GetFileMap();
  std::set<TStr>& excluded = GetExclusionSet();
  TStr entry;
  bool isFolder = false, isLink = false;
  while (!scan.levels.empty()) {
    ScanLevel& level = *scan.levels.back();
    if (!level.dir.Next(entry, &isFolder, &isLink)) {
      scan.levels.pop_back();
      continue;
    }
    if (scan.endable && IsEndRequested()) EndAsRequested();
    if (!TakeEntry(scan, level)) continue;
    std::string real = entry.c_str();
    std::string name = Lower(real);
    std::string key = level.keyStart + name;
    if (excluded.count(TStr(key.c_str()))) continue;
    std::string path = level.folder + "/" + real;
    if (isFolder) {
      // Past the bound of all below, the root's own files are still listed, its folders not.
      if (name == ".svn" || !scan.belowFullIn.empty()) continue;
      std::string prefix = level.prefix.empty() ? std::string() : level.prefix + name + "/";
      int branch = level.branch;
      if (branch < 0) {
        branch = (int)scan.branches.size();
        scan.branches.emplace_back();
      }
      if (isLink)
        scan.links.push_back(ScanLink{path, prefix, branch});
      else
        EnterFolder(scan, path, prefix, branch);
    } else {
      // The key is lower-cased; the value keeps the name as it is on disk.
      map[TStr(key.c_str())] = TStr(path.c_str());
    }
  }
}

// Once a scan: where a bound stopped it (an error: files the game may look for are not listed),
// and the folders met again (the log alone: a folder linked in twice is no fault).
void SayScan(const FolderScan& scan) {
  const char* root = scan.root.c_str();
  if (scan.rootFull)
    LogError("The scan of the folder \"%s\" stopped: the folder holds more than %d entries, the most a scan takes in "
             "from it; the rest of them is not listed",
             root, kMaxScanEntries);
  for (size_t i = 0; i < scan.branchesFullIn.size(); ++i)
    LogError("The scan of the folder \"%s\" stopped in \"%s\": more than %d entries lie there and below, the most a "
             "scan takes in through one folder; the rest of them is not listed",
             root, scan.branchesFullIn[i].c_str(), kMaxScanFolderEntries);
  if (!scan.belowFullIn.empty())
    LogError("The scan of the folder \"%s\" stopped in \"%s\": the folders below it hold more than %d entries, the "
             "most a scan takes in; the rest of them is not listed (the files of the folder itself are)",
             root, scan.belowFullIn.c_str(), kMaxScanEntries);
  if (scan.metAgain > 0)
    LogPrintf("The scan of the folder \"%s\" met %d folder%s again through links (the first at \"%s\"): each "
              "folder is listed once",
              root, scan.metAgain, scan.metAgain == 1 ? "" : "s", scan.firstMetAgain.c_str());
}

// The scan of one tree: its own folders first, in the order they are listed, then the folders
// links lead to.
void ScanTree(TStr realFolder, TStr virtualPrefix, bool endable) {
  FolderScan scan;
  scan.root = realFolder.c_str();
  scan.endable = endable;
  EnterFolder(scan, scan.root, virtualPrefix.c_str(), -1);
  WalkFolders(scan);
  while (!scan.links.empty()) {
    ScanLink link = std::move(scan.links.front());
    scan.links.pop_front();
    if (scan.branches[(size_t)link.branch].full) continue;
    EnterFolder(scan, link.folder, link.prefix, link.branch);
    WalkFolders(scan);
  }
  SayScan(scan);
}

}  // namespace

void ScanFolder(TStr realFolder, TStr virtualPrefix) { ScanTree(realFolder, virtualPrefix, !IsEndRequested()); }

void BuildFileMap() {
  const char* manifest = GetSettingBool(TStr("earlyview")) ? "earlyview.txt" : "final.txt";
  std::vector<char> text;
  if (ReadBoundedFile(TStr("::") + manifest, kMaxManifestBytes - 1, "Exclusion list", &text) == TBoundedRead::kRead) {
    text.push_back(0);
    ParseExclusionList(text.data(), true);
  }
  // A request to end that comes while the folders are scanned ends the program there and then:
  // nothing is loaded yet, so nothing is lost, and nothing is written from a map half made. One
  // that came before is ended as at the start's other moments, in order once the loop hears it.
  const bool endable = !IsEndRequested();
  ScanTree(FindRealPath(TStr(""), TStr("assets")), TStr(""), endable);
  if (GetSetting(TStr(kSettingActiveX)) == TStr("1")) return;
  if (GetUserFolder().Length() != 0) ScanTree(GetUserFolder(), TStr("user:"), endable);
  if (GetCommonFolder().Length() != 0) ScanTree(GetCommonFolder(), TStr("common:"), endable);
}
