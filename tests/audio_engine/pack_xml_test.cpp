// Packs, persistence, XML reading, the property vocabulary and the project reader.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio_engine/debug.h"
#include "audio_engine/file_reader.h"
#include "audio_engine/name_id.h"
#include "audio_engine/persist.h"
#include "audio_engine/property_vocabulary.h"
#include "audio_engine/vex_file.h"
#include "audio_engine/xml_project_reader.h"
#include "audio_engine/xml_property_handler.h"
#include "audio_engine/xml_reader.h"
#include "tests/audio_engine/support/engine_harness.h"
#include "tests/audio_engine/support/memory_reader.h"
#include "tests/support/bound_cases.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/no_free_files.h"
#include "tests/support/temp_folder.h"

using namespace Tarn;
using VexaTest::MemoryReader;

namespace {

struct Member {
  uint32_t id;
  std::string bytes;
};

// Appends v as four bytes, least significant first: 0x01020304 appends 04 03 02 01.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s.push_back((char)((v >> (8 * i)) & 0xFF));
}

// Lays out a 32-byte header whose only nonzero field is the member count at bytes 12 to 15, then
// one 16-byte entry per member, then the payloads back to back. For one member "abc" the first
// offset is 32 + 16 = 48 and the file is 51 bytes long; for the three members of the first test
// the offsets are 80, 85 and 101.
std::string BuildPack(const std::vector<Member>& members) {
  std::string out(12, '\0');
  Put32(out, (uint32_t)members.size());
  out.append(16, '\0');
  uint32_t offset = 32 + 16 * (uint32_t)members.size();
  for (auto& m : members) {
    Put32(out, m.id);
    Put32(out, 0);
    Put32(out, (uint32_t)m.bytes.size());
    Put32(out, offset);
    offset += (uint32_t)m.bytes.size();
  }
  for (auto& m : members) out += m.bytes;
  return out;
}

// The ASSERT_NE returns from this void helper on failure, so nothing is written through a null
// FILE.
void Write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The reader and handler live only for this one Read, with the handler pushed before it so every
// element reaches the set that is returned.
cPropertySet ParseSet(const std::string& xml) {
  cPropertySet set;
  MemoryReader reader(xml);
  cXmlReader x;
  cXmlPropertyHandler handler(&x, &set);
  x.PushHandler(&handler);
  x.Read(&reader);
  return set;
}

// SetUp routes each message box into messages and builds the vocabulary the XML tests need.
// TearDown shuts cPersist down and clears the sink, so the lambda holding this cannot be called
// after the fixture is gone.
class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageSink([this](const std::string&, const std::string& text) { messages.push_back(text); });
    cPropertyVocabulary::Build();
  }
  void TearDown() override {
    cPersist::Shutdown();
    SetMessageSink(nullptr);
  }
  // Reads through a 7-byte buffer and stops only when a read yields zero bytes, so multi-piece
  // reads are exercised: 16 bytes arrive as 7, 7 and 2, then 0.
  std::string ReadAll(cIReader* r) {
    std::string s;
    char buf[7];
    uint32_t got = 0;
    do {
      r->Read(buf, sizeof buf, &got);
      s.append(buf, got);
    } while (got > 0);
    return s;
  }
  TempFolder dir;
  std::vector<std::string> messages;
};

}  // namespace

TEST_F(PackTest, MembersReadSeekAndDuplicateIdsTakeTheLaterEntry) {
  // Each member is one directory entry of 16 bytes (id, a zero word, size, offset) in the pack
  // that BuildPack lays out.
  std::string path = dir.File("Music.VEX");
  // Two entries share the id of "a.xml". The expectation below is that the later one, "second", is
  // the one served.
  Write(path, BuildPack({{NameId("a.xml"), "first"}, {0x10, "0123456789abcdef"}, {NameId("a.xml"), "second"}}));
  cVexFile pack(path);
  ASSERT_FALSE(pack.IsCorrupt());
  cIReader* r = nullptr;
  ASSERT_EQ(pack.OpenReader(NameId("a.xml"), &r), 0);
  EXPECT_EQ(ReadAll(r), "second");
  delete r;
  ASSERT_EQ(pack.OpenReader(0x10, &r), 0);
  auto* seek = dynamic_cast<cISeek*>(r);
  uint32_t at = 0, got = 0;
  // Seeking to 6 in the 16-byte member leaves 10 bytes, so a 100-byte read returns just those.
  seek->Seek(16 - 10, &at);
  char buf[100];
  r->Read(buf, 100, &got);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(std::string(buf, got), "6789abcdef");
  // A seek far past the end stops at the member's own length, 16, not the pack's.
  seek->Seek(0xFFFFFFFFu, &at);
  EXPECT_EQ(at, 16u);
  delete r;
  // An id no entry has yields 2 and leaves the reader null, and no box is raised.
  EXPECT_EQ(pack.OpenReader(0x99, &r), 2);
  EXPECT_EQ(r, nullptr);
  EXPECT_TRUE(messages.empty());
}

TEST_F(PackTest, MalformedPacksAreRefusedWithoutReadingOutside) {
  std::string good = BuildPack({{1, "abc"}});
  std::string countTooLarge = good;
  // Sets the count field to 0x7FFFFFFF, so the directory would need about 32 GiB inside a 51-byte
  // file.
  countTooLarge[12] = (char)0xFF;
  countTooLarge[13] = (char)0xFF;
  countTooLarge[14] = (char)0xFF;
  countTooLarge[15] = (char)0x7F;
  // Forty bytes hold the whole header but only 8 of the 16 bytes of the single entry.
  std::string truncatedDir = good.substr(0, 40);
  std::string shortHeader = good.substr(0, 20);
  // An entry pointing far past the end: mounted, but reads deliver nothing.
  std::string wild = BuildPack({{7, "xyz"}});
  // Overwrites the first entry's offset field (bytes 12 to 15 of the entry at 32) with 0xFFFFFFF0.
  wild[32 + 12] = (char)0xF0;
  wild[32 + 13] = (char)0xFF;
  wild[32 + 14] = (char)0xFF;
  wild[32 + 15] = (char)0xFF;
  // mount is the value Mount must return: -1 for a refused pack, 0 for one that is taken.
  struct Case {
    const char* name;
    std::string bytes;
    int mount;
  } cases[] = {{"count.VEX", countTooLarge, -1}, {"trunc.VEX", truncatedDir, -1},
               {"short.VEX", shortHeader, -1},   {"wild.VEX", wild, 0},
               {"empty.VEX", "", 0},             {"zero.VEX", BuildPack({}), 0}};
  for (auto& c : cases) {
    messages.clear();
    std::string path = dir.File(c.name);
    Write(path, c.bytes);
    EXPECT_EQ(cPersist::Mount(cString(path)), c.mount) << c.name;
    // Only refused packs raise a box, exactly one each, naming the path.
    if (c.mount == -1) {
      ASSERT_EQ(messages.size(), 1u) << c.name;
      EXPECT_EQ(messages[0], "Error: VEX File appears to be corrupt:\n" + path);
    }
  }
  cIReader* r = nullptr;
  // The first three cases are refused, so wild.VEX is the first pack mounted and sits at index 0.
  ASSERT_EQ(cPersist::Pack(0)->OpenReader(7, &r), 0);
  EXPECT_EQ(ReadAll(r), "");
  delete r;
  // The empty file could not be mapped and mounts as an empty pack.
  EXPECT_EQ(cPersist::PackCount(), 3u);
}

namespace {
// The process's soft limit on a resource, set for a while and put back after.
class HeldLimit {
 public:
  // Only the soft limit is changed; the saved pair is put back by the destructor when the scope
  // ends.
  HeldLimit(int resource, rlim_t soft) : mResource(resource) {
    getrlimit(resource, &mBefore);
    rlimit held = mBefore;
    held.rlim_cur = soft;
    setrlimit(resource, &held);
  }
  ~HeldLimit() { setrlimit(mResource, &mBefore); }

 private:
  int mResource;
  rlimit mBefore{};
};

// F_GETFD fails on a closed descriptor, so this counts up from 0 to the first free one: with 0 to
// 4 open it returns 5.
int LowestFreeDescriptor() {
  int fd = 0;
  while (fcntl(fd, F_GETFD) != -1) fd++;
  return fd;
}

// What the process has of its address space now, in bytes.
size_t AddressSpace() {
  // VmSize is given in kB; stoull skips the leading spaces and stops at " kB", so "VmSize:  2048
  // kB" yields 2097152. Without the line, 0 is returned.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return (size_t)std::stoull(line.substr(7)) * 1024;
  return 0;
}
}  // namespace

// A pack that cannot be opened or mapped keeps its box as the engine words it, the cause in words
// after its number, and is logged with why in words: a limit on the files open or on memory met,
// an empty file, one gone meanwhile.
TEST_F(PackTest, APackThatCannotBeMappedIsLoggedWithItsCause) {
  std::vector<std::string> lines;
  SetLogSink([&](const std::string& line) { lines.push_back(line); });
  const std::string pack = dir.File("Music.VEX");
  Write(pack, BuildPack({{1, "abc"}}));
  const std::string empty = dir.File("Empty.VEX");
  Write(empty, "");
  // Larger than the room left under the memory limit, and takes no room on the disk.
  const std::string large = dir.File("Large.VEX");
  Write(large, "");
  // At 1 GiB the file is far larger than the 64 MiB of room the memory case allows.
  ASSERT_EQ(truncate(large.c_str(), 1ll << 30), 0);
  struct Case {
    const char* name;
    std::string path;
    std::function<void(const std::string&)> open;
    std::string box, line;
  };
  // Builds and drops a pack under no limit, for the cases whose cause lies in the file itself.
  auto plain = [](const std::string& path) { cVexFile file{cString(path)}; };
  const Case cases[] = {
      {"too many files open", pack,
       [](const std::string& path) {
         // With the limit at the lowest free descriptor plus one, the pack's own open can still
         // take that descriptor. The next descriptor needed then fails, and the expected box
         // places that failure at the mapping.
         HeldLimit limit(RLIMIT_NOFILE, (rlim_t)LowestFreeDescriptor() + 1);
         cVexFile file{cString(path)};
       },
       "VEXA: Failed to create file mapping for VEX file. Error 4: too many files are open\n",
       "The music pack " + pack + " cannot be mapped: too many files are open (error 4); the engine goes on without it"},
      {"short of memory", large,
       [](const std::string& path) {
         // Leaves 64 MiB of address space above what the process uses now, less than the 1 GiB
         // mapping needs.
         HeldLimit limit(RLIMIT_AS, (rlim_t)(AddressSpace() + (64u << 20)));
         cVexFile file{cString(path)};
       },
       "VEXA: Failed to create file mapping for VEX file. Error 8: short of memory\n",
       "The music pack " + large + " cannot be mapped: short of memory (error 8); the engine goes on without it"},
      {"empty", empty, plain, "VEXA: Failed to create file mapping for VEX file. Error 1006: the file is empty\n",
       "The music pack " + empty + " cannot be mapped: the file is empty (error 1006); the engine goes on without it"},
      {"gone", dir.File("Gone.VEX"), plain, "VEXA: Failed to open VEX file. Error 2: the file is not there\n",
       "The music pack " + dir.File("Gone.VEX") + " cannot be opened: the file is not there (error 2); the engine goes on without it"},
  };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const bool memoryLimits = false;  // the sanitizers' own address space is beyond any limit
#else
  const bool memoryLimits = true;
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The memory case is skipped under the sanitizers, as is the descriptor case when
    // kSanitizerNeedsFreeFiles is set.
    if (c.path == large && !memoryLimits) continue;
    if (c.path == pack && kSanitizerNeedsFreeFiles) continue;
    messages.clear();
    lines.clear();
    // Each open runs inside its lambda, so any HeldLimit is put back before the box and the line
    // are compared.
    c.open(c.path);
    // Exactly one box and exactly one log line per case, with no repeats.
    EXPECT_EQ(messages, std::vector<std::string>{c.box});
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
  SetLogSink(nullptr);
}

// As the engine starts, a pack it cannot open or map is told once, in one box and one line,
// though the start looks in each pack twice (its mount, then its project): the start goes on.
TEST(PackAtTheStart, APackTheEngineCannotTakeIsToldOnce) {
  struct Case {
    const char* name;
    std::function<void(const std::string& pack)> make;
    bool shortOfMemory;
    const char* box;
    const char* cause;
  };
  const Case cases[] = {
      {"empty", [](const std::string& pack) { Write(pack, ""); }, false,
       "VEXA: Failed to create file mapping for VEX file. Error 1006: the file is empty\n",
       "mapped: the file is empty (error 1006)"},
      {"larger than the memory left",
       [](const std::string& pack) {
         Write(pack, "");
         ASSERT_EQ(truncate(pack.c_str(), 1ll << 30), 0);  // takes no room on the disk
       },
       true, "VEXA: Failed to create file mapping for VEX file. Error 8: short of memory\n",
       "mapped: short of memory (error 8)"},
      {"a link loop", [](const std::string& pack) { ASSERT_EQ(symlink(pack.c_str(), pack.c_str()), 0); }, false,
       "VEXA: Failed to open VEX file. Error 1921: its links lead round in a loop\n",
       "opened: its links lead round in a loop (error 1921)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (c.shortOfMemory) continue;  // the sanitizers' own address space is beyond any limit
#endif
    // A fresh folder per case means the start finds only this one pack.
    TempFolder folder;
    const std::string pack = folder.File("Music.VEX");
    c.make(pack);
    VexaTest::EngineHarness engine;
    {
      // The limit is held only when the case asks for it, and only across Start. It is released at
      // the end of the block, before the harness's records are read.
      std::unique_ptr<HeldLimit> limit;
      if (c.shortOfMemory) limit = std::make_unique<HeldLimit>(RLIMIT_AS, (rlim_t)(AddressSpace() + (64u << 20)));
      // Start still reports success, as the engine goes on without the pack.
      EXPECT_TRUE(engine.Start(folder.Path()));
    }
    EXPECT_EQ(engine.messages, std::vector<std::string>{c.box});
    EXPECT_EQ(engine.lines, std::vector<std::string>{"The music pack " + pack + " cannot be " + c.cause +
                                                     "; the engine goes on without it"});
  }
}

// Every other box of the engine's is logged too, on one line.
TEST_F(PackTest, ABoxIsLoggedOnOneLine) {
  std::vector<std::string> lines;
  SetLogSink([&](const std::string& line) { lines.push_back(line); });
  // The box is formatted printf-style. The sink gets the text with its newline, while the log line
  // gains the "Message box: " prefix and a space in place of the newline.
  MessageBox("Error: VEX File appears to be corrupt:\n%s", "x.VEX");
  SetLogSink(nullptr);
  EXPECT_EQ(messages, std::vector<std::string>{"Error: VEX File appears to be corrupt:\nx.VEX"});
  EXPECT_EQ(lines, std::vector<std::string>{"Message box: Error: VEX File appears to be corrupt: x.VEX"});
}

TEST_F(PackTest, DataFolderMountsSortedAnyCaseAndFirstPackWins) {
  // Pack suffixes are matched in any case, and files with other suffixes are not mounted, giving
  // the count of 2 below.
  Write(dir.File("b.vex"), BuildPack({{5, "from b"}}));
  Write(dir.File("a.VEX"), BuildPack({{5, "from a"}}));
  Write(dir.File("c.txt"), "not a pack");
  Write(dir.File("loose.ogg"), "loose");
  cPersist::Init(dir.Path().c_str());
  EXPECT_EQ(cPersist::DataFolder().str(), dir.Path() + "/");
  ASSERT_EQ(cPersist::PackCount(), 2u);
  tVariant name;
  // "0x5" names member id 5. Both packs hold it, and a.VEX sorts before b.vex, so its copy is the
  // one read.
  name.SetString("0x5");
  cIReader* r = nullptr;
  ASSERT_EQ(cPersist::Open(name, &r), 0);
  EXPECT_EQ(ReadAll(r), "from a");
  delete r;
  name.SetString("loose.ogg");
  // A name no pack holds still yields a reader; the loose file is opened only by its Open(), which
  // returns 0 here and 2 for a missing file.
  cPersist::Open(name, &r);
  EXPECT_EQ(r->Open(), 0);
  EXPECT_EQ(ReadAll(r), "loose");
  delete r;
  name.SetString("missing.ogg");
  cPersist::Open(name, &r);
  EXPECT_EQ(r->Open(), 2);
  delete r;
  // Given a folder that already ends in '/', DataFolder keeps a single trailing slash, as Init
  // does when given none.
  cPersist::SetDataFolder((dir.Path() + "/").c_str());
  EXPECT_EQ(cPersist::DataFolder().str(), dir.Path() + "/");
}

TEST_F(PackTest, SymbolTableSideFileIsParsed) {
  std::string path = dir.File("Music.VEX");
  Write(path, BuildPack({}));
  // The symbol table is the side file named after the pack plus ".symboltable.xml", read into
  // Symbols() when the pack is built.
  Write(path + ".symboltable.xml", "<PropertySet><Tempo>90.5</Tempo></PropertySet>");
  cVexFile pack(path);
  EXPECT_FLOAT_EQ(pack.Symbols().GetFloat(NameId("Tempo")), 90.5f);
}

// A pipe where the engine reads a file (a pack's symbol table as the engine starts, a loose sound
// file) is never waited on: the start goes on as without the file, which is said once, with its
// place and why, however often it is tried.
TEST_F(PackTest, APipeInAFilesPlaceIsNotWaitedOn) {
  const std::string pack = dir.File("Music.VEX"), symbols = pack + ".symboltable.xml", loose = dir.File("loose.ogg");
  Write(pack, BuildPack({}));
  // Both the symbol table and the loose sound are FIFOs, which an ordinary open would block on
  // until a writer appears.
  ASSERT_EQ(mkfifo(symbols.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(loose.c_str(), 0600), 0);
  auto said = [](const std::string& path) {
    return "The file " + path + " cannot be opened: it is no plain file (error 222); the engine goes on without it";
  };
  VexaTest::EngineHarness engine;
  bool started = false;
  // ReturnsWithoutWaiting is given the FIFO's path and the call that must not block on it.
  EXPECT_TRUE(ReturnsWithoutWaiting(symbols, [&] { started = engine.Start(dir.Path()); })) << "the start waited";
  EXPECT_TRUE(started);
  // The pack itself still mounts, without its symbols.
  EXPECT_EQ(cPersist::PackCount(), 1u);
  EXPECT_EQ(engine.lines, std::vector<std::string>{said(symbols)});
  engine.lines.clear();
  tVariant name;
  name.SetString("loose.ogg");
  // Two attempts on the loose FIFO both fail, yet the check after the loop expects a single line
  // for it.
  for (int attempt = 0; attempt < 2; attempt++) {
    cIReader* reader = nullptr;
    cPersist::Open(name, &reader);
    ASSERT_NE(reader, nullptr);
    int opened = 0;
    EXPECT_TRUE(ReturnsWithoutWaiting(loose, [&] { opened = reader->Open(); })) << "the open waited";
    EXPECT_NE(opened, 0);
    delete reader;
  }
  EXPECT_EQ(engine.lines, std::vector<std::string>{said(loose)});
  EXPECT_TRUE(engine.messages.empty());
}

// A document past the engine's bound reaches no handler: a pack's symbol table of one, or a
// project, is not read, and is said in one line with its place (and its size where the stream
// tells it); one at the bound is read whole.
TEST_F(PackTest, XmlPastTheEnginesBoundIsNotRead) {
  std::vector<std::string> lines;
  SetLogSink([&](const std::string& line) { lines.push_back(line); });
  const std::string path = dir.File("Music.VEX"), symbols = path + ".symboltable.xml";
  Write(path, BuildPack({}));
  const std::string bound = std::to_string(kMaxXmlDocumentBytes);
  // Each bound case gives a size around kMaxXmlDocumentBytes and whether a document of that size
  // is to be read.
  for (const BoundCase& c : BoundCases(kMaxXmlDocumentBytes)) {
    SCOPED_TRACE(c.name);
    const std::string size = std::to_string(c.size);
    lines.clear();
    // The same small document is padded by WriteSized to exactly c.size bytes.
    WriteSized(symbols, "<PropertySet><Tempo>90.5</Tempo></PropertySet>", c.size);
    {
      // The pack is scoped so it is closed before the side file is rewritten for the next case.
      cVexFile pack(path);
      EXPECT_EQ(pack.Symbols().Has(NameId("Tempo")), c.read);
    }
    std::vector<std::string> said;
    if (!c.read)
      said.push_back("Symbol table " + symbols + " (" + size + " bytes) is larger than " + bound +
                     " bytes; it is not read");
    EXPECT_EQ(lines, said);
    if (c.size > (64u << 20)) continue;  // a project is read from memory here
    lines.clear();
    std::string project = "<Project><Name>Big</Name><PropertySet><Name>Hit</Name></PropertySet></Project>";
    // The project is resized to c.size bytes with trailing spaces.
    project.resize(c.size, ' ');
    MemoryReader reader(project);
    cTarnProject read;
    // ReadProject returns 0 when the project is read and 1 when it is refused; its third argument
    // is the place named in the log line.
    EXPECT_EQ(ReadProject(&reader, &read, "Music.VEX: Big.xml"), c.read ? 0 : 1);
    EXPECT_EQ(read.FindPatch(NameId("Hit")) != nullptr, c.read);
    said.clear();
    if (!c.read)
      said.push_back("Project Music.VEX: Big.xml (" + size + " bytes) is larger than " + bound +
                     " bytes; it is not read");
    EXPECT_EQ(lines, said);
  }
  SetLogSink(nullptr);
}

TEST(XmlVocabulary, TypedValues) {
  cPropertyVocabulary::Build();
  char hexVolume[16];
  // Gives "0x" followed by the id of "Volume" in uppercase hex, used as an element name below.
  std::snprintf(hexVolume, sizeof hexVolume, "0x%X", NameId("Volume"));
  // "0x1F" and "31" both give 31, and leading whitespace is dropped from numbers, names and list
  // strings (" b" is stored as "b"). An element the vocabulary does not know, Unknown, is not
  // stored. A Property element stores its Value under its Key.
  std::string xml = std::string("<PropertySet>") + "<Enabled>False</Enabled><Live>0</Live><Solo>false</Solo>" +
                    "<Index>0x1F</Index><Priority>31</Priority><Width>-12</Width>" + "<Tempo>\n  96.25</Tempo>" +
                    "<Name>  Lead Synth</Name>" +
                    "<Unknown>7</Unknown>" +
                    "<Property><Key>Custom</Key><Value>hello</Value></Property>" +
                    "<AutomationPoints><FloatMap><FloatMapEntry><FloatMapKey>0</FloatMapKey>"
                    "<FloatMapValue>0.0</FloatMapValue></FloatMapEntry><FloatMapEntry><FloatMapKey>44100"
                    "</FloatMapKey><FloatMapValue>1.5</FloatMapValue></FloatMapEntry></FloatMap></AutomationPoints>" +
                    "<SoundList><StringList><String> b</String><String>a</String></StringList></SoundList>" +
                    "</PropertySet>";
  // Every check runs twice: once on the plain text and once behind the UTF-8 byte order mark EF BB
  // BF.
  for (const char* bom : {"", "\xEF\xBB\xBF"}) {
    cPropertySet set = ParseSet(bom + xml);
    EXPECT_TRUE(set.GetBool(NameId("Enabled"), false));
    EXPECT_TRUE(set.GetBool(NameId("Live"), false));
    EXPECT_FALSE(set.GetBool(NameId("Solo"), true));
    EXPECT_EQ(set.GetInt(NameId("Index")), 31);
    EXPECT_EQ(set.GetInt(NameId("Priority")), 31);
    EXPECT_EQ(set.GetInt(NameId("Width")), -12);
    EXPECT_FLOAT_EQ(set.GetFloat(NameId("Tempo")), 96.25f);
    EXPECT_EQ(set.GetVariant(NameId("Name")).Text().str(), "Lead Synth");
    // The name's id is taken from its trimmed text, so it equals NameId("Lead Synth").
    EXPECT_EQ(set.GetVariant(NameId("Name")).Id(), NameId("Lead Synth"));
    EXPECT_FALSE(set.Has(NameId("Unknown")));
    EXPECT_EQ(set.GetVariant(NameId("Custom")).Text().str(), "hello");
    const cFloatMap* map = GetFloatMap(set.GetVariant(NameId("AutomationPoints")));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->size(), 2u);
    EXPECT_FLOAT_EQ(map->at(44100), 1.5f);
    const cStringSet* list = GetStringSet(set.GetVariant(NameId("SoundList")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mSet.size(), 2u);
    EXPECT_EQ(list->mSet.count(cString("b")), 1u);
  }
  // An element named by a hexadecimal identifier is typed by the vocabulary. XML names cannot
  // begin with a digit, so the handler is driven directly.
  {
    cPropertySet set;
    cXmlReader x;
    cXmlPropertyHandler handler(&x, &set);
    // No attributes are passed; the hex name alone must resolve to Volume and give it a float
    // type.
    handler.StartElement(hexVolume, nullptr);
    handler.CharacterData("0.75", 4);
    handler.EndElement(hexVolume);
    EXPECT_FLOAT_EQ(set.GetFloat(NameId("Volume")), 0.75f);
    EXPECT_EQ(set.GetVariant(NameId("Volume")).GetType(), tVariant::kFloat);
  }
  // A first chunk starting with 0xEF but not the whole mark is parsed as it is (and fails).
  cPropertySet bad = ParseSet("\xEF<PropertySet><Tempo>1</Tempo></PropertySet>");
  EXPECT_FALSE(bad.Has(NameId("Tempo")));
}

TEST(XmlReader, NestingAndLongTextAreSafe) {
  cPropertyVocabulary::Build();
  // Five thousand characters of name text, more than the 1999 kept below.
  std::string longName(5000, 'x');
  std::string xml =
      "<PropertySet><Tempo>60</Tempo>"
      "<Inner><PropertySet><Volume>0.5</Volume></PropertySet></Inner>"
      "<SoundList><StringList><StringList><String>deep</String></StringList><String>top</String></StringList>"
      "</SoundList>"
      "<Name>" + longName + "</Name><Pan>0.25</Pan>"
      "</PropertySet>";
  // Fed in small chunks too, so element text arrives in pieces.
  for (uint32_t chunk : {0xFFFFFFFFu, 3u}) {
    cPropertySet set;
    MemoryReader reader(xml, chunk);
    cXmlReader x;
    cXmlPropertyHandler handler(&x, &set);
    x.PushHandler(&handler);
    x.Read(&reader);
    // Volume is given only in the set nested under Inner, yet it is read back from the outer set.
    EXPECT_FLOAT_EQ(set.GetFloat(NameId("Volume")), 0.5f);
    // Elements after the nested sets still reach the property handler.
    EXPECT_FLOAT_EQ(set.GetFloat(NameId("Pan")), 0.25f);
    // Element text is kept only up to 1999 characters, whether it arrives whole or in 3-byte
    // pieces.
    EXPECT_EQ(set.GetVariant(NameId("Name")).Text().size(), 1999u);
    const cStringSet* list = GetStringSet(set.GetVariant(NameId("SoundList")));
    ASSERT_NE(list, nullptr);
    // The StringList nested inside the list does not stop "top" from being stored.
    EXPECT_EQ(list->mSet.count(cString("top")), 1u);
  }
}

namespace {
// The name carries leading spaces. Hit is defined twice (LoopBox, then Mixer), Find is a QueryDef,
// and a nested Project with an empty element comes before the last patch, After.
const char* kProject =
    "<Project><Name>  Demo</Name>"
    "<PropertySet><Name>Master Bus</Name><PlayerType>Bus</PlayerType><Volume>0.8</Volume></PropertySet>"
    "<PropertySet><Name>Hit</Name><PlayerType>LoopBox</PlayerType><ResourceName>hit.ogg</ResourceName>"
    "<SoundList><StringList><String>a</String></StringList></SoundList></PropertySet>"
    "<PropertySet><Name>Hit</Name><PlayerType>Mixer</PlayerType></PropertySet>"
    "<PropertySet><Name>Find</Name><PlayerType>QueryDef</PlayerType></PropertySet>"
    "<Project><Odd/></Project>"
    "<PropertySet><Name>After</Name><PlayerType>Mixer</PlayerType></PropertySet>"
    "</Project>";
}

TEST(ProjectReader, PatchesDuplicatesAndQueryDefs) {
  cPropertyVocabulary::Build();
  std::vector<std::string> messages;
  SetMessageSink([&](const std::string&, const std::string& t) { messages.push_back(t); });
  cTarnProject project;
  MemoryReader reader(kProject);
  // The first Hit is kept, with its LoopBox type; the second raises one box and is dropped.
  EXPECT_EQ(ReadProject(&reader, &project), 0);
  EXPECT_EQ(project.mName.str(), "Demo");
  ASSERT_NE(project.FindPatch(NameId("Master Bus")), nullptr);
  EXPECT_FLOAT_EQ(project.FindPatch(NameId("Master Bus"))->GetFloat(NameId("Volume")), 0.8f);
  EXPECT_EQ(project.FindPatch(NameId("Hit"))->GetVariant(NameId("PlayerType")).Text().str(), "LoopBox");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Duplicate Patch:\nA Patch with the name 'Hit' already exists");
  // A QueryDef is filed apart from the patches, so Find is not found as a patch.
  EXPECT_NE(project.FindQueryDef(NameId("Find")), nullptr);
  EXPECT_EQ(project.FindPatch(NameId("Find")), nullptr);
  // The nested Project does not end reading: the patch after it is still found.
  EXPECT_NE(project.FindPatch(NameId("After")), nullptr);
  SetMessageSink(nullptr);
}

TEST(ProjectReader, ARejectedDocumentFailsWithItsPlace) {
  cPropertyVocabulary::Build();
  std::vector<std::string> lines;
  SetLogSink([&](const std::string& l) { lines.push_back(l); });
  struct Case {
    const char* doc;
    const char* place;
  } cases[] = {
      // An element name the parser refuses, after one good patch.
      {"<Project>\n<PropertySet><Name>Good</Name><PlayerType>Mixer</PlayerType></PropertySet>\n"
       "<PropertySet><1Name>Bad</1Name></PropertySet>\n</Project>",
       "line 3, column 15"},
      {"<Project><PropertySet><Name>Cut</Name></PropertySet>", "line 1, column 53"},
      {"<Project></Projekt>", "line 1, column 12"},
  };
  for (const auto& c : cases) {
    lines.clear();
    cTarnProject project;
    MemoryReader reader(c.doc, 7);  // small chunks: the error may come in any of them
    // The place given as the third argument and the line and column both appear in the single log
    // line.
    EXPECT_EQ(ReadProject(&reader, &project, "Music.VEX: Music.xml"), 1) << c.doc;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Music.VEX: Music.xml"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.place), std::string::npos) << lines[0];
  }
  SetLogSink(nullptr);
}

TEST(ProjectReader, TenThousandMutatedProjectsNeverCrash) {
  cPropertyVocabulary::Build();
  // Boxes and log lines are swallowed; the test passes as long as no document crashes the reader.
  SetMessageSink([](const std::string&, const std::string&) {});
  SetLogSink([](const std::string&) {});
  std::string seed = kProject;
  // A linear congruential generator with a fixed seed, so every run sees the same 10000 documents;
  // the shift drops the low 8 bits.
  uint32_t state = 12345;
  auto next = [&]() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  const char* tokens[] = {"<", ">", "</", "<PropertySet>", "</PropertySet>", "<StringList>", "<FloatMap>",
                          "</Project>", "0x", "&amp;", "\xEF\xBB\xBF", std::string(3000, 'q').c_str()};
  for (int i = 0; i < 10000; i++) {
    std::string doc = seed;
    // Each document gets 1 to 6 edits.
    int edits = 1 + next() % 6;
    for (int e = 0; e < edits; e++) {
      size_t at = doc.empty() ? 0 : next() % doc.size();
      // The four edits are: erase 1 to 20 bytes, insert a token, overwrite one byte with any
      // value, or cut the document at the position.
      switch (next() % 4) {
        case 0: if (!doc.empty()) doc.erase(at, 1 + next() % 20); break;
        case 1: doc.insert(at, tokens[next() % 11]); break;
        case 2: if (!doc.empty()) doc[at] = (char)(next() & 0xFF); break;
        case 3: doc = doc.substr(0, at); break;
      }
    }
    cTarnProject project;
    // Chunks of 1 to 64 bytes let a malformed spot land anywhere in a chunk.
    MemoryReader reader(doc, 1 + next() % 64);
    // The result is not checked; only getting through every document counts.
    ReadProject(&reader, &project);
  }
  SetMessageSink(nullptr);
  SetLogSink(nullptr);
}
