// TStringTable: the label -> text table of all user-visible text.
#include "core/base/string_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/asset_file_list.h"
#include "core/base/directory_iterator.h"
#include "core/base/file_bounds.h"
#include "core/base/file.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/base/whole_file.h"
#include "core/base/xml_node.h"
#include "core/base/zxml.h"

bool TStringTable::Load(TStr path) {
  Clear();
  return AddFile(path);
}

namespace {

// The data folders' string files by their lower-cased names.
bool IsStringFileName(const char* name) { return strncmp(name, "string", 6) == 0 && strstr(name, ".xml"); }

constexpr char kWhat[] = "String file";

// A folder of a string file's name is no entry of the file map (its files are, below it): the
// data folder itself is looked at for one.
void SayFoldersPassedOver(const char* prefix, const TStr& folder) {
  if (folder.IsEmpty()) return;
  TDirectoryIterator entries;
  entries.Open(folder.c_str());
  TStr entry;
  bool isFolder = false;
  while (entries.Next(entry, &isFolder)) {
    if (!isFolder) continue;
    TStr key = TStr(prefix) + entry;
    key.ToLower();
    if (IsStringFileName(key.c_str() + strlen(prefix)) && IsPathAllowed(key))
      LogPassedOver(kWhat, TStr(prefix) + entry, TFileTrouble::kFolder);
  }
}

}  // namespace

bool TStringTable::LoadStartupTables() {
  bool loaded = Load(TStr("strings.xml"));
  const struct {
    const char* prefix;
    TStr folder;
  } folders[] = {{"user:", GetUserFolder()}, {"common:", GetCommonFolder()}};
  for (const auto& folder : folders) {
    TStr name;
    while (GetNextFileInFolder(TStr(folder.prefix), name, false)) {
      if (!IsStringFileName(name.c_str() + strlen(folder.prefix))) continue;
      if (ReadableOrAbsent(kWhat, name)) AddFile(name);
    }
    SayFoldersPassedOver(folder.prefix, folder.folder);
  }
  return loaded;
}

bool TStringTable::AddFile(TStr path) {
  std::vector<char> data;
  if (ReadBoundedFile(path, kMaxStringFileBytes, kWhat, &data) != TBoundedRead::kRead) return false;
  bool damaged = false;
  if (!AddText(data.data(), (int)data.size(), &damaged)) {
    LogError("TStringTable::AddFile: cannot read %s", LoggedPathOf(path).c_str());
    return false;
  }
  if (damaged) LogXmlFileDamage(path.c_str(), "Data");
  return true;
}

namespace {

// The text of the cell starting at the "<Data" at or after from, inside [from, end): from
// behind the first ">" up to the next "<". Sets *next behind the text.
bool ReadCell(const std::string& text, size_t from, size_t end, TStr* cell, size_t* next) {
  size_t data = text.find("<Data", from);
  if (data == std::string::npos || data >= end) return false;
  size_t gt = text.find('>', data + 5);
  if (gt == std::string::npos || gt >= end) return false;
  size_t stop = text.find('<', gt + 1);
  if (stop == std::string::npos || stop > end) stop = end;
  std::string raw = text.substr(gt + 1, stop - gt - 1);
  int n = XmlUnescapeInPlace(raw.data(), (int)raw.size());
  *cell = TStr(raw.data(), n);
  *next = stop;
  return true;
}

// Whether the text is a whole document as far as its tags tell: it has an element, every tag,
// comment and section it begins ends, and every element it opens is closed again. The text
// between tags is not looked at: a string may hold any character, a lone double quote too, which
// the XML reader would take for the start of a quoted token.
bool WholeDocument(const std::string& text) {
  int depth = 0;
  bool element = false;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
    // Comments, sections and declarations end at their own mark; nothing inside them is a tag.
    const char* mark = nullptr;
    if (text.compare(at, 4, "<!--") == 0)
      mark = "-->";
    else if (text.compare(at, 9, "<![CDATA[") == 0)
      mark = "]]>";
    else if (text[at + 1] == '?' || text[at + 1] == '!')
      mark = ">";
    if (mark) {
      size_t end = text.find(mark, at + 2);
      if (end == std::string::npos) return false;
      at = end + strlen(mark);
      continue;
    }
    // A tag ends at the first ">" outside its attributes' quotes.
    size_t end = at + 1;
    for (char quote = 0; end < text.size(); ++end) {
      char c = text[end];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (end >= text.size()) return false;
    if (text[at + 1] == '/') {
      if (--depth < 0) return false;
    } else {
      element = true;
      if (text[end - 1] != '/') ++depth;
    }
    at = end + 1;
  }
  return element && depth == 0;
}

}  // namespace

bool TStringTable::AddText(const char* data, int length, bool* damaged) {
  std::string text;
  if (length > 0 && IsZxml(data, (size_t)length)) {
    std::vector<char> plain;
    const char* why = nullptr;
    if (!ZxmlDecode(data, (size_t)length, &plain, &why)) {
      LogError("TStringTable: damaged ZXML container (%s)", why);
      return false;
    }
    text.assign(plain.data(), plain.size());
  } else if (length > 0) {
    text.assign(data, (size_t)length);
  }
  // A NUL ends the text as it would in the original C string.
  text.resize(strnlen(text.c_str(), text.size()));
  if (damaged) *damaged = !WholeDocument(text);
  size_t row = text.find("<Row");
  while (row != std::string::npos) {
    size_t nextRow = text.find("<Row", row + 4);
    size_t end = nextRow == std::string::npos ? text.size() : nextRow;
    TStr label, value;
    size_t after;
    // A row cut short, its text perhaps with it, replaces no label.
    bool whole = text.find("</Row", row + 4) < end;
    if (whole && ReadCell(text, row, end, &label, &after)) {
      size_t unused;
      if (!ReadCell(text, after, end, &value, &unused)) value = TStr();
      mStrings[label] = value;
    }
    row = nextRow;
  }
  return true;
}

TStr TStringTable::GetString(TStr label, TStr a1, TStr a2, TStr a3, TStr a4, TStr a5) {
  auto found = mStrings.find(label);
  bool resolved = found != mStrings.end();
  std::string out;
  if (resolved) {
    const TStr args[5] = {a1, a2, a3, a4, a5};
    const char* text = found->second.c_str();
    size_t length = strlen(text);
    for (size_t i = 0; i < length && resolved;) {
      if (text[i] != '%') {
        out += text[i++];
        continue;
      }
      const char* close = strchr(text + i + 1, '%');
      std::string content;
      if (!close) {
        LogPrintf("Non-matched percent (%%) escape found in string %s, '%s'", label.c_str(), text);
        content.assign(text + i + 1);
        i = length;
      } else {
        content.assign(text + i + 1, (size_t)(close - text - i - 1));
        i = (size_t)(close - text) + 1;
      }
      if (content.empty()) {
        out += '%';
        continue;
      }
      if (content.find_first_not_of("0123456789") == std::string::npos) {
        int n = content.size() > 2 ? 99 : atoi(content.c_str());
        if (n < 1 || n > 5) {
          resolved = false;
          break;
        }
        const char* arg = args[n - 1].c_str();
        size_t argLength = strlen(arg);
        if (arg[0] != '%') {
          out += arg;
        } else if (strcmp(arg, "%%") == 0) {
          out += '%';
        } else if (argLength >= 3 && arg[argLength - 1] == '%') {
          auto other = mStrings.find(TStr(arg + 1, (int)argLength - 2));
          if (other == mStrings.end()) {
            resolved = false;
            break;
          }
          out += other->second.c_str();
        } else {
          resolved = false;
          break;
        }
        continue;
      }
      auto other = mStrings.find(TStr(content.c_str()));
      if (other == mStrings.end()) {
        resolved = false;
        break;
      }
      out += other->second.c_str();
    }
  }
  if (!resolved) {
    if (!mQuiet) LogPrintf(" ##### : Missing string for label '%s'", label.c_str());
    return TStr("#####");
  }
  if (GetSettingBool(TStr(kSettingStringTest))) {
    std::string masked;
    for (size_t i = 0; i < out.size();) {
      if (out[i] == ' ') {
        masked += ' ';
        ++i;
        continue;
      }
      int n = Utf8CharLength((unsigned char)out[i]);
      i += (size_t)(n < 1 ? 1 : n);
      masked += 'x';
    }
    out.swap(masked);
  }
  return TStr(out.c_str());
}

void TStringTable::GetFlashStrings(std::vector<std::pair<TStr, TStr>>& strings) {
  size_t before = strings.size();
  for (const auto& e : mStrings)
    if (strncmp(e.first.c_str(), "FLASH_", 6) == 0) strings.emplace_back(e.first, e.second);
  if (strings.size() != before) return;
  for (const auto& e : mStrings) {
    int a = 0, b = 0;
    if (sscanf(e.first.c_str(), "flash%2d_%2d", &a, &b) >= 1) strings.emplace_back(e.first, e.second);
  }
}
