// Benchmarks of the file layer and XML: building the file map over 16,000 loose files (about what
// a scan takes in below its folder) and a 20,000-member pack, and over an assets folder beside it
// holding a folder with two links to itself and a link to that whole tree (the scan listing each
// folder once and stopping at its bound through one folder); opening 100,000 members, parsing a
// 5 MB XML document, and looking up each of an element's 20,000 attributes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/base/asset_file_list.h"
#include "core/base/file.h"
#include "core/base/file_map_handler.h"
#include "core/base/xml_node.h"
#include "tools/kspack/pack_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLooseFiles = 16000;
constexpr int kPackMembers = 20000;

// One asset tree for the whole run, removed at exit.
struct AssetTree {
  // A random suffix keeps the folders of separate runs apart under the system's temporary folder.
  fs::path root;
  // The pack's member names in the order they were written, which BM_OpenPackMembers opens by
  // index.
  std::vector<std::string> members;
  AssetTree() {
    std::random_device rd;
    root = fs::temp_directory_path() / ("orvella-bench-files-" + std::to_string(rd()));
    fs::create_directories(root / "assets");
    // Files go a hundred to a folder: i = 250 lands in Loose2, whose folder was made at i = 200,
    // so 160 folders in all.
    for (int i = 0; i < kLooseFiles; ++i) {
      fs::path dir = root / "assets" / ("Loose" + std::to_string(i / 100));
      if (i % 100 == 0) fs::create_directories(dir);
      std::ofstream(dir / ("File" + std::to_string(i) + ".lua")) << "x";
    }
    std::vector<TPackMember> pack;
    for (int i = 0; i < kPackMembers; ++i) {
      // Members also group by hundreds, e.g. i = 12345 gives "packed/dir123/member12345.xml".
      std::string name = "packed/dir" + std::to_string(i / 100) + "/member" + std::to_string(i) + ".xml";
      pack.push_back({name, "<member id=\"" + std::to_string(i) + "\"/>"});
      members.push_back(name);
    }
    WritePack((root / "assets" / "data.ksp").string(), pack);
    // Links "a" and "b" point at "." and so lead back to keep itself, while "far" leads to the
    // whole loose assets folder and its pack.
    fs::create_directories(root / "odd" / "assets" / "keep");
    fs::create_directory_symlink(".", root / "odd" / "assets" / "keep" / "a");
    fs::create_directory_symlink(".", root / "odd" / "assets" / "keep" / "b");
    fs::create_directory_symlink(root / "assets", root / "odd" / "assets" / "far");
  }
  // The error_code form keeps a failed removal from throwing at exit.
  ~AssetTree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// A function-local static builds the tree on first use and destroys it at program exit, so the XML
// parse benchmark alone never makes it.
AssetTree& Tree() {
  static AssetTree tree;
  return tree;
}

// The file map, pack list and exclusion set are emptied first, so each build starts from nothing
// and pack indices begin at 0 again.
void Build() {
  ClearFileMap();
  GetPackList().clear();
  GetExclusionSet().clear();
  SetDataFolders(TStr(""), TStr(""), TStr(""));
  BuildFileMap();
}

void BM_BuildFileMap(benchmark::State& state) {
  fs::path old = fs::current_path();
  // The build's relative "assets" folder is taken from the current folder, which is restored after
  // the loop.
  fs::current_path(Tree().root);
  for (auto _ : state) Build();
  // The count read here is the map left by the last iteration.
  state.counters["entries"] = (double)GetFileMap().size();
  fs::current_path(old);
}
BENCHMARK(BM_BuildFileMap)->Unit(benchmark::kMillisecond);

void BM_BuildFileMapThroughLinks(benchmark::State& state) {
  fs::path old = fs::current_path();
  fs::current_path(Tree().root / "odd");
  for (auto _ : state) Build();
  state.counters["entries"] = (double)GetFileMap().size();
  fs::current_path(old);
}
BENCHMARK(BM_BuildFileMapThroughLinks)->Unit(benchmark::kMillisecond);

void BM_OpenPackMembers(benchmark::State& state) {
  fs::path old = fs::current_path();
  fs::current_path(Tree().root);
  // Built once, untimed, so the loop measures only opens, reads and closes.
  Build();
  const std::vector<std::string>& members = Tree().members;
  char buffer[32];
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      // 7919 shares no factor with 20,000, so i * 7919 modulo 20,000 visits every member once per
      // 20,000 opens; i = 3 gives 3757, and i * 7919 stays below 2^31 for every i.
      TFile* f = FileOpen(members[(size_t)(i * 7919) % members.size()].c_str(), kFileReadBinary);
      benchmark::DoNotOptimize(FileRead(f, buffer, sizeof buffer));
      FileClose(f);
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  fs::current_path(old);
}
BENCHMARK(BM_OpenPackMembers)->Unit(benchmark::kMillisecond);

// Whole items are appended until the text reaches 5 << 20 = 5,242,880 bytes, so it ends at most
// one item past that.
std::string FiveMegabytes() {
  std::string xml = "<?xml version=\"1.0\"?>\n<data>\n";
  int i = 0;
  while (xml.size() < 5u << 20) {
    // Each item carries an unquoted attribute value, a named and a numeric reference, and an empty
    // element.
    xml += "    <item id=\"" + std::to_string(i) + "\" name=\"Item number " + std::to_string(i) +
           "\" kind=plain>\n        <text>Some words &amp; an entity &#233; here</text>\n"
           "        <empty/>\n    </item>\n";
    ++i;
  }
  return xml + "</data>\n";
}

void BM_ParseXml5MB(benchmark::State& state) {
  // Built once per process, outside the timing.
  static const std::string xml = FiveMegabytes();
  for (auto _ : state) {
    TXmlNode doc;
    doc.LoadString(xml.data(), (int)xml.size());
    benchmark::DoNotOptimize(doc.GetChild("data"));
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)xml.size());
}
BENCHMARK(BM_ParseXml5MB)->Unit(benchmark::kMillisecond);

void BM_LoadXmlFile5MB(benchmark::State& state) {
  static const std::string xml = FiveMegabytes();
  fs::path path = Tree().root / "big.xml";
  std::ofstream(path, std::ios::binary) << xml;
  // The "::" form, as BuildFileMap gives its manifest path.
  std::string virtualPath = "::" + path.string();
  for (auto _ : state) {
    TXmlNode doc;
    doc.LoadFile(virtualPath.c_str(), kMaxStringFileBytes, "Benchmark file");
    benchmark::DoNotOptimize(doc.GetChild("data"));
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)xml.size());
}
BENCHMARK(BM_LoadXmlFile5MB)->Unit(benchmark::kMillisecond);

void BM_WriteXml(benchmark::State& state) {
  static const std::string xml = FiveMegabytes();
  TXmlNode doc;
  // Parsed once, untimed, so only serialising is measured.
  doc.LoadString(xml.data(), (int)xml.size());
  for (auto _ : state) benchmark::DoNotOptimize(doc.ToString());
}
BENCHMARK(BM_WriteXml)->Unit(benchmark::kMillisecond);

// One element with 20,000 attributes, each looked up once, as a reader that walks them does.
void BM_LookUpEveryAttribute(benchmark::State& state) {
  std::string xml = "<e";
  // Yields `<e a0="0" a1="1" ... a19999="19999"/>`.
  for (int i = 0; i < 20000; ++i) xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  xml += "/>";
  for (auto _ : state) {
    TXmlNode doc;
    // Parsing sits inside the timed loop, so the figure includes it.
    doc.LoadString(xml.data(), (int)xml.size());
    TXmlNode* e = doc.GetChild("e");
    TStr name, value;
    e->ResetAttributeIterator();
    while (e->GetNextAttribute(name, value)) benchmark::DoNotOptimize(e->GetAttribute(name.c_str()));
  }
}
BENCHMARK(BM_LookUpEveryAttribute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
