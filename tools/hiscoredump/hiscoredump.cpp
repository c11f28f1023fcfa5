// hiscoredump KEY FILE: deciphers a "hiscore.dat", checks its checksum and prints its XML text
// (local score lists, logins, medals), for people who must look inside one.
#include <cstdio>
#include <vector>

#include "core/base/cipher.h"
#include "core/base/hiscore.h"
#include "tools/input_file.h"
#include "tools/usage.h"

namespace {

const char kUsage[] =
    "usage: hiscoredump KEY FILE\n"
    "  KEY: the game's encryption key text\n";

}  // namespace

int main(int argc, char** argv) {
  if (ToolArgs::WantsHelp(argc, argv)) return ToolArgs::Help(kUsage);
  if (argc != 3) return ToolArgs::Usage(kUsage);
  std::vector<char> bytes;
  if (!ToolArgs::ReadInputFile("hiscoredump", argv[2], kHiscoreMaxFileSize,
                               "the game does not read it, and keeps it aside", &bytes))
    return 1;
  TCipher cipher(argv[1]);
  TStr text;
  switch (DecodeHiscoreFile(cipher, bytes.data(), bytes.size(), &text)) {
    case kHiscoreFileEmpty:
      fprintf(stderr, "hiscoredump: %s holds no data (8 bytes or fewer)\n", argv[2]);
      return 1;
    case kHiscoreFileCut:
      fprintf(stderr, "hiscoredump: %s is cut short (%zu bytes); the game ignores it\n", argv[2], bytes.size());
      return 1;
    case kHiscoreFileBadChecksum:
      fprintf(stderr, "hiscoredump: checksum does not match (damaged file or wrong key); the game ignores it\n");
      return 1;
  }
  fwrite(text.c_str(), 1, (size_t)text.Length(), stdout);
  return 0;
}
