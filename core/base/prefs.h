// TPrefs: the player's enciphered preferences, text values under text keys per user (-1 is the
// global section), divided by install key, kept in "user:prefs.dat".
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/file_bounds.h"
#include "core/base/str.h"
#include "core/base/whole_file.h"

class TCipher;

// Where a read of chunks ended: at the end of the image, or at the chunk that stopped it.
struct TPrefsReadEnd {
  bool complete = true;
  size_t offset = 0;      // of the chunk that stopped the read
  const char* why = "";   // what was wrong with it
  int chunks = 0;         // chunks taken before it
};

// Chunk layout of "prefs.dat": tag, 32-bit little-endian length, data.
constexpr uint32_t kPrefsMaxChunk = 4u << 20;
constexpr int kPrefsMaxUserIndex = 1024;
// Bounds on what a file can make the store hold: bytes read from it (and written to it),
// kPrefsMaxFileSize in file_bounds.h, and entries plus install keys. Real files stay far below both.
constexpr int kPrefsMaxItems = 65536;

class TPrefs;
// What the owner of a store knows a whole file always holds: asked once a file was read without
// damage to its chunks, it names what is missing (a file cut at a chunk boundary reads as whole),
// or gives an empty text.
typedef TStr (*TPrefsCheck)(TPrefs& prefs);

class TPrefs {
 public:
  explicit TPrefs(bool saveEnabled, TPrefsCheck check = nullptr);
  ~TPrefs();
  TPrefs(const TPrefs&) = delete;
  TPrefs& operator=(const TPrefs&) = delete;

  int GetUserCount();
  TStr GetString(TStr key, TStr def, int user);
  int GetInt(TStr key, int def, int user);
  void SetString(TStr key, TStr value, int user, bool saveNow);
  void SetInt(TStr key, int value, int user, bool saveNow);
  void DeleteUser(int user);
  // Writes the whole store (when saving is enabled). False when the file was not replaced:
  // the previous one is kept and GetLastError tells why. A file that could not be read is left
  // as it is, which counts as done.
  bool Save();
  // The key is stored for the user (GetString would not give its default).
  bool HasValue(TStr key, int user);
  // The key no longer stored for the user; saved with the next write.
  void RemoveValue(TStr key, int user);

  TStr GetInstallKey() const { return mInstallKey; }
  // The install key of the program that last wrote the file (its first chunk), lower case; empty
  // when the file held none.
  TStr GetWriterInstallKey() const { return mWriterKey; }
  // The file was there but could not be read: it is never written over while this store lives.
  bool IsFileUnreadable() const { return mFileUnreadable; }
  // Why it could not be read (valid while IsFileUnreadable); kLinkToNothing or kLinkLoop also for
  // such a link kept aside (GetDamagedCopy names it), after which the players start empty.
  TFileTrouble GetFileTrouble() const { return mTrouble; }
  // The file was read only in part, found incomplete by the owner's check, or empty.
  bool IsFileDamaged() const { return mFileDamaged; }
  // Of those, a file of no bytes (nothing in it to keep).
  bool IsFileEmpty() const { return mFileEmpty; }
  // Of those, a file past kPrefsMaxFileSize: what lies within it was read.
  bool IsFileTooLarge() const { return mFileTooLarge; }
  // The name on the disk of the copy that keeps a damaged file as it was, or a link to nothing as
  // it stood (a numbered one when copies were kept before); empty when none was kept (an empty
  // file, or the copy failed: then nothing is written over the file while this store lives).
  TStr GetDamagedCopy() const { return mKeptAs; }
  // Where the file is on the disk (for telling the player).
  TStr GetFileDiskPath() const;
  // Keys written first in every section, in this order (before the rest, in key order), so that
  // a file cut inside a section keeps them whenever it keeps what follows them.
  void SetLeadingKeys(std::vector<TStr> keys) { mLeadingKeys = std::move(keys); }

  // Reads a file image as the constructor does (for tools and the fuzzer): the older XML layout
  // (true: the caller should save, which converts it) or chunks. installTextEmpty:
  // "install.txt" was present but empty.
  bool LoadImage(const uint8_t* data, size_t size, bool installTextEmpty);
  TPrefsReadEnd LoadChunks(const uint8_t* data, size_t size, bool installTextEmpty);

  // Install keys of the store and the sections of one, for the dump tool.
  std::vector<TStr> GetInstallKeys() const;
  // Entries of section index (0 global, u + 1 user u) of an install key, in key order.
  std::vector<std::pair<TStr, TStr>> GetSectionEntries(TStr installKey, int index) const;
  int GetSectionCount(TStr installKey) const;

 private:
  typedef std::vector<char> TValue;  // the text with its NUL
  typedef std::map<TStr, TValue> TSection;
  // Sections by index (0 global, u + 1 user u). Only sections holding entries take memory: a
  // file naming user 1024 must not make a thousand empty sections, nor save them back.
  struct TSectionList {
    int count = 0;
    std::map<int, TSection> filled;
    const TSection* Find(int index) const;
  };

  TSectionList& SectionsFor(const TStr& installKey) { return mStore[installKey]; }
  void ImportOlderFormat(const std::vector<char>& file);
  // Enciphered copy of bytes; empty when the cipher gives nothing.
  std::vector<char> Encipher(const void* data, size_t size);
  void AppendChunk(std::vector<char>& image, const char* tag, const std::vector<char>& data);
  // Entries and install keys held, against kPrefsMaxItems.
  int CountItems() const;
  // Keeps the file as it is on the disk beside it as "prefs.dat.damaged" (or the next free
  // numbered name), once, before anything is saved over it: the image read, or the file itself
  // moved when it was read only in part.
  void KeepDamaged(const uint8_t* data, size_t size);
  // Moves a link to a file that is not there, or one that loops (link says which), aside as it
  // stands (the same names), before the first save would replace it; when it cannot be moved,
  // nothing is written over it.
  void KeepLink(TFileTrouble link);

  std::unique_ptr<TCipher> mCipher;
  std::map<TStr, TSectionList> mStore;
  TSectionList* mCurrent = nullptr;
  TStr mKeyText;
  TStr mFileName;
  TStr mInstallKey;
  bool mSaveEnabled;
  TPrefsCheck mCheck;
  bool mFileUnreadable = false;
  TFileTrouble mTrouble = TFileTrouble::kNone;
  bool mFileDamaged = false;
  bool mFileEmpty = false;
  bool mSaveBlocked = false;    // unreadable, or damaged and not kept: never saved over
  bool mFileTooLarge = false;   // read only up to kPrefsMaxFileSize
  bool mKeptDamaged = false;
  TStr mKeptAs;
  TStr mWriterKey;
  std::vector<TStr> mLeadingKeys;
  bool mSkipLogged = false;     // a save skipped for an unreadable file was logged
};

// The text of "install.txt" with line ends trimmed; present tells whether it opened.
TStr ReadInstallText(bool* present);
