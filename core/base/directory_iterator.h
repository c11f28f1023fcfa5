// Lists the entries of one real folder, in byte order of their names.
#pragma once

#include <memory>

#include "core/base/str.h"

class TDirectoryIterator {
 public:
  TDirectoryIterator();
  ~TDirectoryIterator();
  TDirectoryIterator(const TDirectoryIterator&) = delete;
  TDirectoryIterator& operator=(const TDirectoryIterator&) = delete;

  // Closes any search under way and starts one on folder (null only closes), over the names that
  // match (wildcards "*" and "?", without regard to case).
  void Open(const char* folder, const char* match = "*");
  // Next entry ("." and ".." never appear); folders are stepped over when isFolder is null.
  // isLink, when given, tells a link (or another reparse point), whatever it leads to.
  // Closes itself after the last entry.
  bool Next(TStr& name, bool* isFolder, bool* isLink = nullptr);

 private:
  struct Search;
  std::unique_ptr<Search> mSearch;
};
