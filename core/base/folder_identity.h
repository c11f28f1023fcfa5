// What a folder is, whatever path reaches it: the volume it lies on and its index there, as the
// system gives them for the open folder. Two paths that reach one folder (through links or
// not) give one identity, which is how a walk of folders knows one it has met before.
#pragma once

#include <compare>
#include <cstdint>

struct TFolderIdentity {
  uint32_t volume = 0;
  uint32_t indexHigh = 0;
  uint32_t indexLow = 0;

  auto operator<=>(const TFolderIdentity&) const = default;
};

// False when the folder cannot be opened to be looked at (not there, not a folder, refused).
bool IdentifyFolder(const char* folder, TFolderIdentity* identity);
