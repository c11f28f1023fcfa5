// A world's local high scores ("hiscore.dat" in the game's folder), read and written with the
// game's own high-score client as the game has it: its key, game handle, version and mode, for
// one player. The settings and the file map are the test process's own while it lives.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/file.h"
#include "core/base/hiscore.h"
#include "core/base/settings.h"
#include "tests/e2e/game_run.h"

// The game's encryption key (its preferences and scores are enciphered with it).
constexpr char kGameKey[] = "Rk47vbnwJAAA";

class LocalScores {
 public:
  explicit LocalScores(const GameWorld& world, const char* player = "Ada") {
    ClearSettingsForTest();
    SetSetting("encryptionkey", kGameKey);
    SetSetting("ksgamehandle", "quillomer-lorvane-design");
    SetSetting("version", "3.0.0.1");
    std::filesystem::create_directories(world.GameFolder());
    ClearFileMap();
    SetDataFolders(world.GameFolder().c_str(), "", "");
    mClient = std::make_unique<TKsHiscores>();
    mClient->SetParameter(TKsHiscores::kParamPlayer, player);
    mClient->SetParameter(TKsHiscores::kParamGameMode, "quillomer-lorvane-design_storymode");
  }
  ~LocalScores() {
    mClient.reset();
    ClearSettingsForTest();
  }
  LocalScores(const LocalScores&) = delete;
  LocalScores& operator=(const LocalScores&) = delete;

  TKsHiscores& Client() { return *mClient; }
  // Each entry of the list as "name score data", in the list's order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (int i = 0; i < mClient->GetScoreCount(true); i++) {
      char name[64] = "", data[64] = "";
      int score = 0;
      if (mClient->GetScoreEntry(true, i, nullptr, name, sizeof name, nullptr, &score, data, sizeof data))
        entries.push_back(std::string(name) + " " + std::to_string(score) + " " + data);
    }
    return entries;
  }

 private:
  std::unique_ptr<TKsHiscores> mClient;
};
