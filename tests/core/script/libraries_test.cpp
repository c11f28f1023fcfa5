// Library behaviour seen from native code: luaL_loadfile through the file layer (loose files,
// pack members, memory files, UTF-16 and precompiled chunks), buffers, wide-string conversions,
// print, _ALERT reports, pack/unpack details and string.format's raw bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/base/asset_file_list.h"
#include "core/base/file_bounds.h"
#include "core/base/memory_file.h"
#include "core/script/lib_aux.h"
#include "tests/core/base/file_fixture.h"
#include "tests/core/script/script_test_support.h"
#include "tests/support/bound_cases.h"
#include "tools/kspack/pack_writer.h"

namespace {

// Each test gets its own state with every library open, on top of the file layer fixture; files
// written with Put are looked up by loads only after the test calls BuildFileMap. SetUp makes the
// fixture before the state, and TearDown closes the state before the fixture is torn down.
class LibraryTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    L = lua_open();
    OpenAllLibraries(L);
  }
  void TearDown() override {
    lua_close(L);
    FileLayerTest::TearDown();
  }
  // Loads and runs a file; returns its first result as text, or the error with "error: ".
  std::string RunFile(const char* name) {
    // On failure luaL_loadfile leaves only its message on the stack. A loaded chunk is run asking
    // for exactly one result, so in either case the top is what gets reported.
    int status = luaL_loadfile(L, name);
    if (status == 0) status = lua_pcall(L, 0, 1, 0);
    // A nonzero status from loading or from running gets the "error: " prefix. A top that
    // lua_tostring cannot convert, such as a returned table, reads "(nil)".
    std::string r = status ? "error: " : "";
    const char* s = lua_tostring(L, -1);
    r += s ? s : "(nil)";
    // Empties the stack, so each call starts from nothing and the index -1 above always means this
    // call's value.
    lua_settop(L, 0);
    return r;
  }
  // Runs "return " followed by the expression. A string result is copied with lua_strlen, so zero
  // bytes inside it survive, as the pack cases need. Any other result becomes its type name:
  // error(42, 0) caught by pcall reads "number".
  std::string Eval(const std::string& expr) {
    std::string error;
    if (script_test::RunCode(L, "return " + expr, &error) != 0) return "error: " + error;
    std::string r;
    if (lua_type(L, -1) == LUA_TSTRING) r.assign(lua_tostring(L, -1), lua_strlen(L, -1));
    else r = lua_typename(L, lua_type(L, -1));
    lua_settop(L, 0);
    return r;
  }
  lua_State* L = nullptr;
};

// Writes the FF FE byte order mark, then follows each byte with a zero byte. For ASCII text that
// is little-endian UTF-16: "ab" becomes FF FE 61 00 62 00.
std::string Utf16(const std::string& text) {
  std::string out("\xFF\xFE", 2);
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

// The same luaL_loadfile call reaches loose files, a UTF-16 file, a precompiled chunk, a
// registered memory file and two pack members, and it also reports a missing file and a syntax
// error.
TEST_F(LibraryTest, LoadFileReadsEveryKindOfFile) {
  Put("assets/loose.lua", "return 'loose'\r\n");
  Put("assets/wide.lua", Utf16("return 'wide'"));
  Put("assets/syntax.lua", "return = 1");

  // A precompiled chunk with carriage returns inside survives (it is reread in binary mode).
  ASSERT_EQ(script_test::Load(L, "return 'a\\r\\nb'"), 0);
  // The chunk's string constant holds a real CR LF pair, because the source's escapes are decoded
  // when it is compiled. Rereading the chunk in text mode would change those bytes.
  std::string chunk = script_test::Dump(L);
  lua_settop(L, 0);
  Put("assets/pre.luc", chunk);
  BuildFileMap();
  EXPECT_EQ(RunFile("loose.lua"), "loose");
  EXPECT_EQ(RunFile("wide.lua"), "wide");
  EXPECT_EQ(RunFile("pre.luc"), "a\r\nb");

  std::string memory = "return 'memory'";
  RegisterMemoryFile("mem/script.lua", memory.data(), (uint32_t)memory.size());
  EXPECT_EQ(RunFile("mem/script.lua"), "memory");
  RegisterMemoryFile("mem/script.lua", nullptr, 0);

  // The pack holds a source member and the same precompiled chunk. After mounting, both are found
  // by their member names.
  Put("assets/s.ksp", BuildPack({{"packed/p.lua", "return 'packed'"}, {"packed/pre.luc", chunk}}));
  ASSERT_TRUE(MountPack(TStr("::assets/s.ksp"), GetFileMap()));
  EXPECT_EQ(RunFile("packed/p.lua"), "packed");
  EXPECT_EQ(RunFile("packed/pre.luc"), "a\r\nb");

  std::string missing = RunFile("nowhere.lua");
  // rfind(prefix, 0) == 0 tests only that the text starts with the prefix; the reason after it is
  // not compared.
  EXPECT_EQ(missing.rfind("error: cannot read nowhere.lua: ", 0), 0u) << missing;
  EXPECT_EQ(RunFile("syntax.lua").rfind("error: syntax.lua:1:", 0), 0u);
  EXPECT_EQ(luaL_loadfile(L, "nowhere.lua"), LUA_ERRFILE);
  EXPECT_EQ(lua_gettop(L), 1);  // only the message
  lua_settop(L, 0);
}

// A script larger than the bound of its kind is not read: its load fails as a file that cannot be
// read does, with why, and the log says it once with its place and size.
TEST_F(LibraryTest, AScriptPastItsBoundIsNotRead) {
  const std::string path = Put("assets/big.lua", "");
  BuildFileMap();
  // Each bound case sets a size around kMaxScriptFileBytes and says whether a file of that size is
  // read. The same file is rewritten at each size.
  for (const BoundCase& c : BoundCases(kMaxScriptFileBytes)) {
    SCOPED_TRACE(c.name);
    WriteSized(path, "return 'taken'\n", c.size);
    const std::string refused =
        "error: cannot read big.lua: it is larger than " + std::to_string(kMaxScriptFileBytes) + " bytes";
    std::string ran;
    // The load runs under ReadWithin with the bound plus kReadsBeside bytes, so a refusal must not
    // come from reading the whole file first.
    ReadWithin(path, kMaxScriptFileBytes + kReadsBeside, [&] { ran = RunFile("big.lua"); });
    EXPECT_EQ(ran, c.read ? "taken" : refused);
    // The too-large log line must be found exactly for the refused cases.
    EXPECT_EQ(LogText().find(TooLargeLine("Script file", "assets/big.lua", c.size, kMaxScriptFileBytes)) !=
                  std::string::npos,
              !c.read)
        << LogText();
  }
}

TEST_F(LibraryTest, RequireFollowsLuaPath) {
  Put("assets/mods/helper.lua", "loads = (loads or 0) + 1 return 'helper:' .. _REQUIREDNAME");
  BuildFileMap();
  // LUA_PATH is a global set by the script. The first template finds nothing, and the second turns
  // "helper" into mods/helper.lua; _REQUIREDNAME inside the module is "helper".
  EXPECT_EQ(Eval("(function() LUA_PATH = 'nothing/?;mods/?.lua' return require('helper') end)()"), "helper:helper");
  // A second require returns the stored result without running the file again, so loads stays 1,
  // giving "helper:helper1".
  EXPECT_EQ(Eval("require('helper') .. loads"), "helper:helper1");
  std::string miss = Eval("require('absent')");
  EXPECT_NE(miss.find("could not load package `absent' from path `nothing/?;mods/?.lua'"), std::string::npos) << miss;
}

// The cases show narrowing keeping only the low byte (unit 0x1234 becomes 0x34, "4"), byte 233
// widening to unit 0xFFE9 and narrowing back to E9, tonumber reading wide text in a base, and %Q
// quoting wide and narrow strings.
TEST_F(LibraryTest, WideStringConversions) {
  struct Case {
    const char* expr;
    std::string result;
  } cases[] = {
      {"tostring(L\"A\\x1234\")", std::string("A\x34")},
      {"tostring(towstring('\\233'))", "\xE9"},
      {"string.format('%x', towstring('\\233') == L\"\\xffe9\" and 1 or 0)", "1"},
      {"towstring('') == L\"\" and 'empty' or 'no'", "empty"},
      {"tostring(tonumber(L\"ff\", 16))", "255"},
      {"tostring(tonumber(L\" 7 \", 8))", "7"},
      {"tostring(tonumber(L\"7x\", 8))", "nil"},
      {"type(towstring({}))", "wstring"},
      {"string.sub(tostring(towstring({})), 1, 7)", "table: "},
      {"string.format('%Q', L\"\\x263a\")", "L\"\\x263a\""},
      {"string.format('%Q', 'a\"\\1')", "\"a\\\"\\x01\""},
      {"tostring(towstring(12.5) == L\"12.5\")", "true"},
  };
  // The expression is printed with a failing case.
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.result) << c.expr;
}

// 700 units are more than one buffer load, so the result is joined from several flushes. An empty
// wide buffer still yields a wide string of length 0.
TEST_F(LibraryTest, WideBuffersJoinUnits) {
  luaL_Buffer b;
  luaL_wbuffinit(L, &b);
  std::u16string units;
  for (int i = 0; i < 700; i++) units += (char16_t)(0x100 + i);  // more than one buffer load
  luaL_addwlstring(&b, reinterpret_cast<const lua_WChar*>(units.data()), units.size());
  luaL_pushresult(&b);
  ASSERT_EQ(lua_type(L, -1), LUA_TWSTRING);
  EXPECT_EQ(script_test::Units(L, -1), units);
  lua_settop(L, 0);
  luaL_wbuffinit(L, &b);
  luaL_pushresult(&b);
  EXPECT_EQ(lua_type(L, -1), LUA_TWSTRING);
  EXPECT_EQ(lua_strlen(L, -1), 0u);
  lua_settop(L, 0);
}

// Wide values are printed as UTF-8: U+263A gives E2 98 BA. Once tostring is replaced by a function
// returning a table, print raises an error.
TEST_F(LibraryTest, PrintWritesNarrowAndWideTextSeparatedByTabs) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(script_test::RunCode(L, "print('a', L\"b\\x263a\", 1, nil)"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\tb\xE2\x98\xBA\t1\tnil\n");
  std::string error;
  EXPECT_NE(script_test::RunCode(L, "tostring = function() return {} end print(1)", &error), 0);
  EXPECT_NE(error.find("`tostring' must return a string to `print'"), std::string::npos);
}

// error() puts the position before any message that converts to a string.
TEST_F(LibraryTest, ErrorAddsThePositionToStringsAndNumbers) {
  struct Case {
    const char* expr;
    const char* result;
  } cases[] = {
      {"({pcall(function() error('x') end)})[2]", "test:1: x"},
      {"({pcall(function() error(42) end)})[2]", "test:1: 42"},
      {"({pcall(function() error(42, 0) end)})[2]", "number"},
      {"({pcall(function() error({}) end)})[2]", "table"},
      {"({pcall(function() error(L\"w\") end)})[2]", "wstring"},
      {"type(({pcall(error, 42)})[2])", "string"},  // level 1 is pcall: no position, still joined
  };
  // Only strings and numbers get the position. Level 0 keeps 42 a number, and tables and wide
  // strings pass through unchanged.
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.result) << c.expr;
}

// lua_dostring hands both run-time and syntax errors to the global _ALERT, which stores them.
// error('x', 0) adds no position, so the stored text is exactly "x". Neither failure leaves
// anything on the stack.
TEST_F(LibraryTest, DoStringReportsThroughAlert) {
  ASSERT_EQ(script_test::RunCode(L, "function _ALERT(m) alerted = m end"), 0);
  EXPECT_EQ(lua_dostring(L, "error('x', 0)"), LUA_ERRRUN);
  EXPECT_EQ(Eval("alerted"), "x");
  EXPECT_EQ(lua_dostring(L, "return = 1"), LUA_ERRSYNTAX);
  EXPECT_NE(Eval("alerted").find("unexpected symbol"), std::string::npos);
  EXPECT_EQ(lua_gettop(L), 0);
}

// Registry names and tags are matched by position: tag 1 is "_boolean" through tag 9, "_wstring",
// so the names array must stay in tag order. No table is recorded under "_nil".
TEST_F(LibraryTest, TypeTablesAreInTheRegistry) {
  // The base library records the type tables as they are when it opens.
  lua_close(L);
  L = lua_open();
  luaopen_base(L);
  const char* names[] = {"_boolean", "_lightuserdata", "_number", "_string", "_table",
                         "_function", "_userdata", "_thread", "_wstring"};
  for (int tag = 1; tag <= 9; tag++) {
    lua_pushstring(L, names[tag - 1]);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_gettypemetatable(L, tag);
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << names[tag - 1];
    lua_settop(L, 0);
  }
  lua_pushliteral(L, "_nil");
  lua_rawget(L, LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);
}

// With '>wz', unit 0x0102 packs as 01 02, 'A' as 00 41, and the terminator as 00 00; '<' swaps
// each pair. 4294967297 is 2^32 + 1, and 'i' keeps its low 32 bits, 1. 'p' writes a one-byte
// length, and 'P' writes a two-byte length, low byte first. '@4' pads 'ab' to four bytes. unpack
// returns the next position first: "hi" packs to six bytes, giving 7.
TEST_F(LibraryTest, PackAndUnpackDetails) {
  struct Case {
    const char* expr;
    std::string result;
  } cases[] = {
      {"string.pack('>wz', L\"\\x0102A\")", std::string("\x01\x02\x00\x41\x00\x00", 6)},
      {"string.pack('<wz', L\"\\x0102A\")", std::string("\x02\x01\x41\x00\x00\x00", 6)},
      {"string.pack('>I', -1)", "\xFF\xFF\xFF\xFF"},
      {"string.pack('i', 4294967297)", std::string("\x01\x00\x00\x00", 4)},
      {"string.pack('B2', true, false)", std::string("\x01\x00", 2)},
      {"string.pack('p', 'ab')", "\x02" "ab"},
      {"string.pack('P', 'ab')", std::string("\x02\x00", 2) + "ab"},
      {"string.pack('wp', L\"ab\")", std::string("\x02" "a\0b\0", 5)},
      {"string.pack('w')", ""},
      {"string.pack('@4A@A', 'ab', 'c')", std::string("ab\0\0c", 5)},
      {"string.pack('@2A@', 'abcd')", "abcd"},
      {"tostring(string.unpack(string.pack('>wz', L\"hi\"), '>wz'))", "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.result) << c.expr;
  // Round trip of a wide z string and a record with a length-prefixed wide string.
  EXPECT_EQ(Eval("(function() local p, w = string.unpack(string.pack('>wz', L\"h\\x263a\"), '>wz') "
                 "return (w == L\"h\\x263a\") and p .. '' or 'differs' end)()"),
            "7");
  EXPECT_EQ(Eval("(function() local p, w = string.unpack('a\\0b', 'wz') return tostring(w) .. p end)()"),
            "a3");
  // A block of 600 bytes counts across buffer flushes.
  EXPECT_EQ(Eval("tostring(string.len(string.pack('@600:1A@', string.rep('x', 100))))"), "600");
}

}  // namespace
