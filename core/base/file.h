// The file layer: the TFile handle, virtual path resolution through the file map, the free
// file functions, folder listing and the data-folder helpers.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "core/base/file_data.h"
#include "core/base/str.h"

class TFile {
 public:
  TFile() {}
  ~TFile() { Close(); }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool Open(TStr path, int mode);
  bool IsOpen() const { return mData != nullptr; }
  void Close() { mData.reset(); }
  int Read(void* buffer, int bytes);
  int Write(const void* buffer, int bytes);
  void Seek(int offset, int origin);
  int Tell();
  int GetSize();
  bool IsEOF();
  void UngetByte();

 private:
  std::unique_ptr<TFileData> mData;
};

// Lower-cased virtual path -> resolved path: a real path (assets/ui/x.lua, or a data folder
// followed by /prefs.dat), a pack member "@index:offset,size" or a memory block
// "&address,length". Main thread only.
typedef std::map<TStr, TStr> TFileMap;
TFileMap& GetFileMap();
void ClearFileMap();
// Lower-cased virtual paths that may not be opened for reading.
std::set<TStr>& GetExclusionSet();

void SetDataFolders(TStr user, TStr common, TStr desktop);
TStr GetUserFolder();
TStr GetCommonFolder();
TStr GetDesktopFolderPath();

// The resolved path of a virtual path, empty when it cannot be found.
TStr ResolvePath(TStr path, bool mustExist);
// Whether the path lies in one of the game's data folders ("user:", "common:", "desktop:") that the
// system gave it none of: nothing can be written there, nor read.
bool InDataFolderNotHad(const TStr& path);
// True the first time a file of a data folder the system gave none of (InDataFolderNotHad) is
// asked about since the folders were set, false after: every write there fails alike for the whole
// run, and is said once.
bool FirstRefusalWithoutFolder(const TStr& path);
// Drops the virtual path from the file map: its file was moved away, and it names none now.
void ForgetPath(TStr path);
// The disk path a virtual path names, whether a file is there or not; empty for a pack member, a
// memory block or a path that names nothing. Leaves the file map as it was.
TStr DiskPathOf(TStr path);

// How log lines name the file at a virtual path: one in a data folder ("user:Ada.quill3") by its
// path on the disk as it stands there, or as it would be made (".../ada.quill3"), also where the
// system gave the game no such folder (GetDataFolderNotGiven; the file's name alone where it
// names no place either); one beside the program ("::assets/settings.xml") by its path from there
// ("assets/settings.xml", whatever stands there); any other path as given.
TStr LoggedPathOf(TStr path);

// Finds the real path of a path relative to a real folder, matching each component without
// regard to case when the exact name is missing. Components that match nothing are kept as
// given. relative uses "/" or "\" between components.
TStr FindRealPath(TStr folder, TStr relative);

TFile* FileOpen(const char* path, int mode);
void FileClose(TFile* f);
int FileSeek(TFile* f, int offset, int origin);
int FileTell(TFile* f);
int FileRead(TFile* f, void* buffer, int bytes);
int FileWrite(TFile* f, const void* buffer, int bytes);
int FileEOF(TFile* f);
int FileGetChar(TFile* f);
void FileUngetChar(TFile* f);
int FileError(TFile* f);
char* FileGets(TFile* f, char* buffer, int size);
int FileGetSize(TFile* f);
bool FileExists(TStr path);

// Next mapped path below folder (a folder name, or a prefix ending in ":" such as "user:");
// start with an empty name and call until false.
bool GetNextFileInFolder(TStr folder, TStr& name, bool recursive);

TStr GetWorkingDirectory();
TStr GetFullPath(const char* path);

// The file that stands where a folder of the path should be (the folder itself or one above it),
// so that the folder cannot be made; empty when none does.
TStr FileInPlaceOfFolder(TStr folder);
// Why a file of the game's folder (or of its common one), by its disk path, cannot be written when
// a file, a link to nothing or a link that loops stands where that folder or one on its way goes:
// the words the start says it in ("A file stands where the game's folder goes (...): ..."); empty
// when nothing stands in the way.
TStr GameFolderInTheWay(TStr disk);
// Whether what stands at a path is a link, and where it leads: to nothing, round in a loop, or to
// something that is there. Things in the way are told as what they are.
enum class TLinkState { kNotALink, kToNothing, kLoop, kToSomething };
TLinkState LinkStateAt(TStr path);

// No file the game keeps in its folders has a name shorter than this ("logfile.txt",
// "display.xml"; the others are written under a longer temporary name): a folder whose path
// leaves no room for it can hold none of them.
constexpr int kShortestFileName = 11;

// 0 on success, -1 when the system gives no folder (said with why: the user has no home folder,
// its path is too long), else the size that would be needed. A folder that cannot be had (a
// file, a link to nothing or a link that loops on its way at any level, a path the system
// refuses, a folder above it that may not be written to, or one whose path leaves no room for
// its files' names) is said on standard error and in the log, with its place and why; the path
// is returned all the same, so that nothing goes anywhere else and what cannot be saved there is
// told as it fails. The per-user folder is made; the common one is not (it is made as something
// is written there), and only what stands in its way is said.
int GetDataFolder(bool common, const char* gameName, char* out, int outSize);
// Where the system would have put the game's data folder that GetDataFolder last found it gives
// none of (a home folder that is not there, a path too long), the place the player is told of;
// empty when it gave one, or named none.
TStr GetDataFolderNotGiven(bool common);
// The desktop folder, whether it is there or not (it is made as something is written there).
int GetDesktopFolder(char* out, int outSize);
// kind 0 desktop, 0x23 common data folder, anything else the user data folder.
bool GetFolderPath(int kind, char* out, const char* gameName, int outSize);
