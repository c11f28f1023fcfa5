// TStringTable: the label -> text table of all user-visible text, read from spreadsheet XML
// files (plain or ZXML), with percent escapes for arguments and other labels.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "core/base/str.h"

class TStringTable {
 public:
  TStringTable() {}
  virtual ~TStringTable() {}

  // Empties the table, then adds the file.
  bool Load(TStr path);
  // The start-up tables: "strings.xml", then every file of the user and then of the common
  // data folder (as mapped) whose name begins "string" and contains ".xml", in key order. One
  // that is no plain file that can be read (a pipe, never waited on, a folder, a link to
  // nothing) is passed over with a log line saying what stands there.
  // True when "strings.xml" loaded (labels may then be translated).
  bool LoadStartupTables();
  // Adds the file's rows (later texts replace earlier ones); false when it does not open, is
  // larger than kMaxStringFileBytes (not read, said in the log) or is a damaged ZXML container. A
  // damaged file (empty, cut short, no document) is logged as a data file is ("Data file "PATH" is
  // damaged").
  bool AddFile(TStr path);
  // Rows from text already in memory (plain or ZXML), as AddFile. A row without its end tag (the
  // text ends inside it) replaces no label. damaged, when given, tells whether the text is no
  // whole document: no element, a tag or comment left open, an element not closed.
  bool AddText(const char* data, int length, bool* damaged = nullptr);
  // The expanded text, or "#####" (logged unless quiet) when missing or unresolved.
  TStr GetString(TStr label, TStr a1 = TStr(), TStr a2 = TStr(), TStr a3 = TStr(), TStr a4 = TStr(),
                 TStr a5 = TStr());
  void GetFlashStrings(std::vector<std::pair<TStr, TStr>>& strings);
  void Clear() { mStrings.clear(); }
  void SetQuiet(bool quiet) { mQuiet = quiet; }
  bool HasLabel(TStr label) const { return mStrings.count(label) != 0; }
  int GetCount() const { return (int)mStrings.size(); }

 private:
  std::map<TStr, TStr> mStrings;
  bool mQuiet = false;
};
