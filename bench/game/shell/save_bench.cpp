// What one save of the player's game costs where the game makes it, between two frames: the
// game's table written as the save's text (assets/ui/save.lua's SaveText, a few hundred bytes),
// and that text written to the per-user folder as the game writes it (a temporary file flushed to
// the disk, renamed over the save, the folder flushed). The folder is a new one under
// ORVELLA_BENCH_DIR when set (to measure another disk), else under the system's temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/base/file.h"
#include "core/script/lib_aux.h"
#include "core/script/lua.h"
#include "core/script/script.h"
#include "game/shell/save_files.h"
#include "tests/support/host_file.h"

namespace fs = std::filesystem;

namespace {

// A game some weeks in, as the game keeps it: three ports, thirteen supplies, two factories.
const char kPlayer[] =
    "gPlayer = { money = 12345, time = 12, rank = 2, portName = 'bean_harbour', saveName = 'Ada',"
    "  quest = 'first_steps', questTitle = 'Truffles for Sugar Quay', questDone = true,"
    "  made = { chocolate = 41, coffee = 14 },"
    "  portsAvailable = { cocoa_cove = 'factory', bean_harbour = 'open', sugar_quay = 'open' },"
    "  supply = { beans = 4, caramel = 2, cherry = 0, chocolate = 0, cinnamon = 0, cocoa = 8, cream = 2,"
    "    honey = 0, milk = 6, mint = 0, nuts = 2, sugar = 6, vanilla = 0 },"
    "  factories = { chocolate = { current = 'truffle', production = 8, made = { truffle = 32 } },"
    "    coffee = { current = 'cappuccino', production = 14, made = { cappuccino = 14 } } } }";

struct SaveWorld {
  fs::path folder;
  TScript* script = nullptr;
  SaveWorld() {
    const char* base = getenv("ORVELLA_BENCH_DIR");
    std::random_device rd;
    folder = fs::path(base && *base ? base : fs::temp_directory_path().c_str()) /
             ("orvella-bench-saves-" + std::to_string(rd()));
    fs::create_directories(folder);
    SetDataFolders(folder.c_str(), TStr(), TStr());
    script = new TScript();
    lua_State* L = script->GetState();
    std::string reader = ReadHostFile(std::string(ORVELLA_SOURCE_DIR) + "/assets/ui/save.lua");
    if (luaL_loadbuffer(L, reader.data(), reader.size(), "save.lua") != 0 || lua_pcall(L, 0, 0, 0) != 0 ||
        luaL_loadbuffer(L, kPlayer, sizeof kPlayer - 1, "player") != 0 || lua_pcall(L, 0, 0, 0) != 0)
      abort();
  }
  ~SaveWorld() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  // The save's text of the game above.
  std::string Text() {
    lua_State* L = script->GetState();
    lua_pushstring(L, "SaveText");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "gPlayer");
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_pcall(L, 1, 1, 0) != 0) abort();
    std::string text(lua_tostring(L, -1), lua_strlen(L, -1));
    lua_pop(L, 1);
    return text;
  }
};

SaveWorld& World() {
  static SaveWorld world;
  return world;
}

void BM_SaveText(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) bytes = World().Text().size();
  state.counters["bytes"] = (double)bytes;
}
BENCHMARK(BM_SaveText)->Unit(benchmark::kMicrosecond);

void BM_WriteSave(benchmark::State& state) {
  const std::string text = World().Text();
  for (auto _ : state)
    if (!WriteToFile("ada.quill3", text)) state.SkipWithError("the save was not written");
  state.counters["bytes"] = (double)text.size();
}
BENCHMARK(BM_WriteSave)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
