// The save's text as the game's save reader writes and reads it (assets/ui/save.lua): the week,
// the money, the rank and the home port written first, so that a save cut anywhere past them
// keeps them; what a cut may have taken told by the greatest line after those; saves of both
// earlier layouts (the first version without a closing line, the second sorted throughout) read
// as they were; a save of a later version known for one; lines a Windows editor ended with CR LF
// read as the same save; what the game never writes (a value twice, a number in another form, a
// NUL byte, lines after the end) doubted or counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/script/lua.h"
#include "core/script/lib_aux.h"
#include "core/script/script.h"
#include "tests/support/host_file.h"

namespace {

class SaveFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = script.GetState();
    std::string reader = ReadHostFile(std::string(getenv("ORVELLA_SOURCE_DIR")) + "/assets/ui/save.lua");
    ASSERT_FALSE(reader.empty());
    ASSERT_EQ(luaL_loadbuffer(L, reader.data(), reader.size(), "save.lua"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
  }
  void Run(const std::string& code) {
    ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "test"), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
  }
  void SetString(const char* name, const std::string& value) {
    lua_pushstring(L, name);
    lua_pushlstring(L, value.data(), value.size());
    lua_settable(L, LUA_GLOBALSINDEX);
  }
  // A global as text; "nil" for none.
  std::string Global(const char* name) {
    lua_pushstring(L, name);
    lua_gettable(L, LUA_GLOBALSINDEX);
    std::string value = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return value;
  }
  // What ParseSave makes of the text: gTime, gMoney, gRank, gPort, gCocoa, gStall, gEnded,
  // gLostAfter, gUnread and gAfterEnd as text ("nil" for none), gSaved whether it was a save at
  // all, gDoubtful the paths it doubts (sorted, joined by blanks; each with its keys).
  void Parse(const std::string& text) {
    SetString("gText", text);
    Run("local s, unread, ended, lostAfter, doubtful, afterEnd = ParseSave(gText) "
        "gSaved = tostring(s ~= nil) s = s or {} "
        "gTime, gMoney, gRank, gPort = tostring(s.time), tostring(s.money), tostring(s.rank), tostring(s.portName) "
        "gCocoa = tostring(s.supply and s.supply.cocoa) "
        "gStall = tostring(s.factories and s.factories.coffee and s.factories.coffee.stall) "
        "gEnded, gLostAfter = tostring(ended), tostring(lostAfter) "
        "gUnread, gAfterEnd = tostring(unread), tostring(afterEnd) "
        "local paths = {} "
        "for path, keys in pairs(doubtful or {}) do "
        "  local parts = {} for _, key in ipairs(keys) do table.insert(parts, tostring(key)) end "
        "  assert(table.concat(parts, '.') == path, path) table.insert(paths, path) "
        "end "
        "table.sort(paths) gDoubtful = table.concat(paths, ' ')");
  }

  TScript script;
  lua_State* L = nullptr;
};

// A game twelve weeks on, as the game keeps it.
const char kGame[] =
    "gGame = { time = 12, money = 1234, rank = 3, portName = 'bean_harbour', quest = 'first_steps', "
    "saveName = 'Ada', supply = { cocoa = 8, milk = 6, sugar = 6, vanilla = 0 }, "
    "portsAvailable = { bean_harbour = 'open', cocoa_cove = 'open', sugar_quay = 'new' }, "
    "factories = { chocolate = { current = 'truffle', production = 0, made = { truffle = 7 } }, "
    "coffee = { current = 'cappuccino', production = 0, stall = true } } }";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST_F(SaveFormatTest, TheWeekMoneyRankAndHomePortComeFirstAndTheRestSorted) {
  Run(kGame);
  Run("gSave = SaveText(gGame)");
  std::vector<std::string> lines = Lines(Global("gSave"));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "quill3 save 2");
  EXPECT_EQ(lines[1], "time=n:12");
  EXPECT_EQ(lines[2], "money=n:1234");
  EXPECT_EQ(lines[3], "rank=n:3");
  EXPECT_EQ(lines[4], "portName=s:bean_harbour");
  EXPECT_EQ(lines.back(), "quill3 end");
  for (size_t i = 6; i + 1 < lines.size(); i++) EXPECT_LT(lines[i - 1], lines[i]) << "not sorted at " << lines[i];
  // Read back whole, it is the same game, and written again the same text.
  Parse(Global("gSave"));
  EXPECT_EQ(Global("gTime"), "12");
  EXPECT_EQ(Global("gEnded"), "true");
  EXPECT_EQ(Global("gLostAfter"), "nil");
  Run("gAgain = SaveText(ParseSave(gSave))");
  EXPECT_EQ(Global("gAgain"), Global("gSave"));
}

// The save cut at every length: once the week's line is whole the week is kept, and so on for the
// money, the rank and the home port; every line below the top level that the cut did not keep
// whole sorts after the line it names (the greatest read after the leading values), which tells
// the filler that such a missing entry may have gone with the cut.
TEST_F(SaveFormatTest, ACutAnywhereKeepsTheLeadingValuesAndNamesWhatItMayHaveTaken) {
  Run(kGame);
  Run("gSave = SaveText(gGame)");
  const std::string whole = Global("gSave");
  const std::vector<std::string> lines = Lines(whole);
  struct Leading {
    const char* global;
    size_t line;
    const char* value;
  } leading[] = {{"gTime", 1, "12"}, {"gMoney", 2, "1234"}, {"gRank", 3, "3"}, {"gPort", 4, "bean_harbour"}};
  // Where each line ends, with its line end.
  std::vector<size_t> ends;
  for (size_t at = 0, i = 0; i < lines.size(); i++) ends.push_back(at += lines[i].size() + 1);
  for (size_t n = 0; n < whole.size(); n++) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    Parse(whole.substr(0, n));
    if (n < ends[0]) {
      EXPECT_EQ(Global("gSaved"), "false");  // not even its first line
      continue;
    }
    ASSERT_EQ(Global("gSaved"), "true");
    EXPECT_EQ(Global("gEnded"), "false");
    for (const Leading& l : leading) EXPECT_EQ(Global(l.global), n >= ends[l.line] ? l.value : "nil") << l.global;
    std::string lostAfter = Global("gLostAfter");
    for (size_t i = 1; i + 1 < lines.size(); i++) {
      bool below = lines[i].find('.') < lines[i].find('=');
      if (ends[i] > n && below) {
        EXPECT_GT(lines[i], lostAfter) << lines[i];
      }
    }
  }
}

// Saves written before: the first version (no closing line; sorted) and the second sorted
// throughout, whole and cut inside their values: read as they always were.
TEST_F(SaveFormatTest, SavesOfTheEarlierLayoutsReadAsBefore) {
  const std::string body =
      "factories.coffee.stall=b:true\n"
      "money=n:1234\n"
      "portName=s:bean_harbour\n"
      "rank=n:3\n"
      "supply.cocoa=n:8\n"
      "time=n:12\n";
  struct Case {
    const char* name;
    std::string text;
    const char* time;
    const char* cocoa;
    const char* ended;
    const char* lostAfter;
  } cases[] = {
      {"first version", "quill3 save 1\n" + body, "12", "8", "true", "time=n:12"},
      {"first version cut", "quill3 save 1\n" + body.substr(0, body.find("supply")), "nil", "nil", "true",
       "rank=n:3"},
      // A line added after the sorted ones (by hand): what sorts after the greatest may be lost.
      {"first version, a line added", "quill3 save 1\n" + body + "factories.chocolate.made.truffle=n:8\n", "12", "8",
       "true", "time=n:12"},
      {"second version sorted", "quill3 save 2\n" + body + "quill3 end\n", "12", "8", "true", "nil"},
      {"second version sorted, cut in its last value", "quill3 save 2\n" + body.substr(0, body.size() - 2), "nil",
       "8", "false", "supply.cocoa=n:8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parse(c.text);
    EXPECT_EQ(Global("gSaved"), "true");
    EXPECT_EQ(Global("gTime"), c.time);
    EXPECT_EQ(Global("gMoney"), "1234");
    EXPECT_EQ(Global("gCocoa"), c.cocoa);
    EXPECT_EQ(Global("gStall"), "true");
    EXPECT_EQ(Global("gEnded"), c.ended);
    EXPECT_EQ(Global("gLostAfter"), c.lostAfter);
  }
}

// A save whose first line names a later version of the format than the game writes is no save
// to read but one a newer game wrote: its version is told (even with nothing after that line,
// and whatever lines follow). Every other text, saves of this game's versions among them, is not.
TEST_F(SaveFormatTest, ASaveOfALaterFormatIsKnownByItsVersion) {
  const struct {
    std::string text;
    const char* version;  // "nil" for none
  } cases[] = {
      {"quill3 save 3\ntime=n:12\nquill3 end\n", "3"},
      {"quill3 save 3\r\nmoney=n:5\r\n", "3"},
      {"quill3 save 3", "3"},
      {"quill3 save 12\nanything at all\n", "12"},
      {"quill3 save 2\ntime=n:12\nquill3 end\n", "nil"},
      {"quill3 save 1\ntime=n:12\n", "nil"},
      {"quill3 save 3x\n", "nil"},
      {"quill3 save -3\n", "nil"},
      {"quill3 save \n", "nil"},
      {"Quill3 save 3\n", "nil"},
      {" quill3 save 3\n", "nil"},
      {"", "nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetString("gText", c.text);
    Run("gVersion = tostring(NewerSaveVersion(gText))");
    EXPECT_EQ(Global("gVersion"), c.version);
  }
  // What a newer game's save holds is never read as a save of this one.
  Parse("quill3 save 3\ntime=n:12\nquill3 end\n");
  EXPECT_EQ(Global("gSaved"), "false");
}

// The game's save with its lines ended as a Windows editor ends them (CR LF), all or some of them,
// a cut one too: read as the same save. A string's own line ends, CR among them, are written
// escaped, so they come back as they were through such an editor; a save whose lines end in a lone
// CR (no editor of today writes one) is no save, rather than a CR inside a value taken for a line
// end.
TEST_F(SaveFormatTest, LinesEndedWithCrLfReadAsTheSameSave) {
  Run(kGame);
  Run("gGame.sign = { text = 'two\\r\\nlines\\r' } gSave = SaveText(gGame)");
  const std::string save = Global("gSave");
  ASSERT_EQ(save.find('\r'), std::string::npos) << save;
  auto crlf = [](const std::string& text, bool every) {
    std::string out;
    int n = 0;
    for (char c : text) out += c == '\n' && (every || n++ % 2) ? "\r\n" : std::string(1, c);
    return out;
  };
  for (const std::string& text : {crlf(save, true), crlf(save, false)}) {
    Parse(text);
    EXPECT_EQ(Global("gSaved"), "true");
    EXPECT_EQ(Global("gEnded"), "true");
    EXPECT_EQ(Global("gLostAfter"), "nil");
    EXPECT_EQ(Global("gTime"), "12");
    EXPECT_EQ(Global("gPort"), "bean_harbour");
    EXPECT_EQ(Global("gStall"), "true");
    Run("gSign = ParseSave(gText).sign.text gAgain = SaveText(ParseSave(gText))");
    EXPECT_EQ(Global("gSign"), "two\r\nlines\r");
    EXPECT_EQ(Global("gAgain"), save);
  }
  // Cut between the CR and the LF of its last value's line: that line is not whole.
  const std::string whole = crlf(save, true), end = "quill3 end\r\n";
  ASSERT_EQ(whole.substr(whole.size() - end.size() - 20), "supply.vanilla=n:0\r\n" + end);
  Parse(whole.substr(0, whole.size() - end.size() - 1));
  EXPECT_EQ(Global("gEnded"), "false");
  EXPECT_EQ(Global("gLostAfter"), "supply.sugar=n:6");
  std::string lone = save;
  for (char& c : lone)
    if (c == '\n') c = '\r';
  Parse(lone);
  EXPECT_EQ(Global("gSaved"), "false");
}

// What the game never writes, in a save changed by hand or damaged: a value given twice (on two
// lines, or as a value and as a table), a number in another form than the game's, a NUL byte in a
// value, lines after the closing line. The values are doubted by their paths (what sits there is
// for the caller to replace); a line that cannot be read at all is counted as before; the lines
// after the end are counted and their values not taken. What the game writes is never doubted.
TEST_F(SaveFormatTest, WhatTheGameNeverWritesIsDoubtedOrCounted) {
  using namespace std::string_literals;
  const struct {
    std::string body;                 // the values' lines, between the first line and the end
    const char* doubtful;             // the paths doubted, sorted
    const char* time;                 // the week read
    const char* unread = "0";
    const char* afterEnd = "0";
    std::string after = "";           // after the closing line
    const char* header = "quill3 save 2";
  } cases[] = {
      {"time=n:3\ntime=n:9\n", "time", "9"},
      {"time=n:12\nsupply.cocoa=n:3\nsupply.cocoa=n:3\n", "supply.cocoa", "12"},
      {"time=n:12\nsupply=n:3\nsupply.cocoa=n:8\n", "supply", "12"},
      {"time=n:12\nsupply.cocoa=n:8\nsupply=n:3\n", "supply", "12"},
      {"time=n:1e3\n", "time", "1000"},
      {"time=n:+5\n", "time", "5"},
      {"time=n: 5\n", "time", "5"},
      {"time=n:5 \n", "time", "5"},
      {"time=n:5.0\n", "time", "5"},
      {"time=n:05\n", "time", "5"},
      {"time=n:5\0" "7\n"s, "time", "5"},
      {"time=n:12\nportName=s:bean\0harbour\n"s, "portName", "12"},
      {"time=n:12\nsign.fade=n:0.35\n", "sign.fade", "12"},
      // Lines that cannot be read: lost, counted, not doubted.
      {"time=n:0x10\n", "", "nil", "1"},
      {"ti\0me=n:5\n"s, "", "nil", "1"},
      // After the end: not taken.
      {"time=n:12\n", "", "12", "0", "1", "time=n:99\n"},
      {"time=n:12\n", "", "12", "0", "2", "quill3 end\nmoney=n:1\n"},
      {"time=n:12\n", "", "12", "0", "0", "\n"},
      // The first version had no closing line: one there is a line it cannot read.
      {"time=n:12\nquill3 end\nmoney=n:1\n", "", "12", "1", "0", "", "quill3 save 1"},
  };
  for (const auto& c : cases) {
    std::string text = std::string(c.header) + "\n" + c.body;
    if (std::string(c.header) != "quill3 save 1") text += "quill3 end\n" + c.after;
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\0', '@');
    SCOPED_TRACE(shown);
    Parse(text);
    EXPECT_EQ(Global("gSaved"), "true");
    EXPECT_EQ(Global("gEnded"), "true");
    EXPECT_EQ(Global("gDoubtful"), c.doubtful);
    EXPECT_EQ(Global("gTime"), c.time);
    EXPECT_EQ(Global("gUnread"), c.unread);
    EXPECT_EQ(Global("gAfterEnd"), c.afterEnd);
  }
  // Numbers of every kind the game keeps (whole, of cents, fractions of the designs, below 0,
  // huge and tiny), texts with line ends and backslashes: written and read back, none doubted.
  Run(kGame);
  Run("gGame.money = 2147483647 gGame.sign = { fade = 0.35, turn = -3.25, size = 1e-7, text = 'a\\\\b\\nc' } "
      "gGame.recipe = { far = 1e300, third = 1 / 3 } gSave = SaveText(gGame)");
  Parse(Global("gSave"));
  EXPECT_EQ(Global("gDoubtful"), "");
  EXPECT_EQ(Global("gMoney"), "2147483647");
}

}  // namespace
