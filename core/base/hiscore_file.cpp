// "user:hiscore.dat": the local lists, logins and medals as enciphered XML text followed by an
// enciphered checksum of the enciphered text. A file that could not be read whole is never
// replaced without a copy: a damaged one (or a link to nothing) is moved aside before the next
// save, an unreadable one is left alone.
#include <cstring>

#include "core/base/cipher.h"
#include "core/base/file.h"
#include "core/base/hiscore.h"
#include "core/base/log.h"
#include "core/base/whole_file.h"
#include "core/base/xml_node.h"

namespace {

const char kHiscoreFile[] = "user:hiscore.dat";
const char kHiscoreDamaged[] = "user:hiscore.dat.damaged";

// The saved scores' file as log lines name it: by its path on the disk.
TStr ScoresFile() { return LoggedPathOf(kHiscoreFile); }

// XOR-fold of the bytes into four, read as a little-endian value.
uint32_t FoldChecksum(const uint8_t* data, size_t size) {
  uint8_t acc[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < size; ++i) acc[i % 4] ^= data[i];
  return (uint32_t)acc[0] | ((uint32_t)acc[1] << 8) | ((uint32_t)acc[2] << 16) | ((uint32_t)acc[3] << 24);
}

std::vector<char> Run(TCipher& cipher, bool encrypt, const void* data, size_t size) {
  uint32_t needed = encrypt ? cipher.Encrypt(data, (uint32_t)size, nullptr, 0, false)
                            : cipher.Decrypt(data, (uint32_t)size, nullptr, 0, false);
  std::vector<char> out(needed);
  if (needed == 0) return out;
  uint32_t r = encrypt ? cipher.Encrypt(data, (uint32_t)size, out.data(), needed, false)
                       : cipher.Decrypt(data, (uint32_t)size, out.data(), needed, false);
  if (r != 0) out.clear();
  return out;
}

// Whether a file that failed its check is the start of one the game wrote, its end missing: the
// whole 8-byte blocks decipher on their own (the cipher chains none). The text ends in a NUL, its
// padding fills its last block, and the checksum's block follows; a file that ends before that
// is cut short. Without the NUL in what is there, either the text was cut or a changed block hid
// its end: then a last block that is a checksum's (4 bytes and their padding) says the file is
// whole and damaged.
bool IsCutShort(TCipher& cipher, const char* data, size_t size) {
  size_t whole = size / 8 * 8;
  if (whole == 0) return true;
  // Deciphered with a block of padding of its own after it, so that nothing of it is taken for
  // padding.
  std::vector<char> blocks(data, data + whole);
  std::vector<char> filler = Run(cipher, true, "", 0);
  blocks.insert(blocks.end(), filler.begin(), filler.end());
  std::vector<char> plain = Run(cipher, false, blocks.data(), blocks.size());
  if (plain.size() != whole) return false;
  const char* end = (const char*)std::memchr(plain.data(), 0, plain.size());
  if (!end) return std::memcmp(plain.data() + whole - 4, "\4\4\4\4", 4) != 0;
  size_t text = (size_t)(end - plain.data()) + 1;
  size_t written = (text + 8 - text % 8) + 8;
  return size < written;
}

}  // namespace

TStr TKsHiscores::BuildLocalText() const {
  TStr text = "<?xml version=\"1.0\"?>\n";
  for (const auto& [mode, list] : mLocal) {
    TXmlNode score("score");
    score.SetAttribute("name", mode.c_str());
    for (const TKsScoreEntry& e : list) {
      TXmlNode* row = score.AddChild("row");
      row->SetAttributeInt("rank", e.rank);
      row->SetAttributeInt("score", e.score);
      row->SetAttributeInt("submit", e.submitted ? 1 : 0);
      row->SetAttribute("guid", e.guid.c_str());
      row->SetAttribute("name", e.name.c_str());
      row->SetAttribute("gameData", e.gameData.c_str());
      row->SetAttribute("serverData", e.serverData.c_str());
      row->SetAttribute("version", e.version.c_str());
    }
    text += score.ToString();
  }
  for (const auto& [player, login] : mLogins) {
    TXmlNode user("user");
    user.SetAttribute("player", player.c_str());
    user.SetAttribute("name", login.user.c_str());
    user.SetAttribute("pass", login.password.c_str());
    text += user.ToString();
  }
  for (const auto& [player, medals] : mMedals) {
    TXmlNode element("medals");
    element.SetAttribute("user", player.c_str());
    for (const TKsMedal& m : medals) {
      TXmlNode* medal = element.AddChild("medal");
      medal->SetAttribute("medalname", m.name.c_str());
      medal->SetAttribute("type", m.scope.c_str());
      medal->SetAttribute("mode", m.mode.c_str());
      medal->SetAttribute("gameData", m.gameData.c_str());
      medal->SetAttributeInt("submit", m.submitted ? 1 : 0);
    }
    text += element.ToString();
  }
  return text;
}

void TKsHiscores::ReadLocalText(const char* text, int length) {
  TXmlNode document;
  document.LoadString(text, length);
  TStr name;
  TXmlNode* child = nullptr;
  // Logins first, then the score lists, then the medals.
  document.ResetChildIterator();
  while (document.GetNextChild(name, child))
    if (name == TStr("user"))
      mLogins[child->GetAttribute("player")] = {child->GetAttribute("name"), child->GetAttribute("pass")};
  document.ResetChildIterator();
  while (document.GetNextChild(name, child)) {
    if (name != TStr("score")) continue;
    std::vector<TKsScoreEntry>& list = mLocal[child->GetAttribute("name")];
    TStr rowName;
    TXmlNode* row = nullptr;
    child->ResetChildIterator();
    while (child->GetNextChild(rowName, row)) {
      if (rowName != TStr("row") || list.size() >= (size_t)kMaxLocalEntries) continue;
      TKsScoreEntry e;
      e.rank = row->GetAttribute("rank").ToInt();
      e.score = row->GetAttribute("score").ToInt();
      e.submitted = row->GetAttribute("submit").ToInt() != 0;
      e.guid = row->GetAttribute("guid");
      e.name = row->GetAttribute("name");
      e.gameData = row->GetAttribute("gameData");
      e.serverData = row->GetAttribute("serverData");
      e.version = row->GetAttribute("version");
      e.anonymous = true;
      list.push_back(e);
    }
  }
  document.ResetChildIterator();
  while (document.GetNextChild(name, child)) {
    if (name != TStr("medals")) continue;
    std::vector<TKsMedal>& medals = mMedals[child->GetAttribute("user")];
    TStr medalName;
    TXmlNode* medal = nullptr;
    child->ResetChildIterator();
    while (child->GetNextChild(medalName, medal)) {
      if (medalName != TStr("medal")) continue;
      TKsMedal m;
      m.name = medal->GetAttribute("medalname");
      m.scope = medal->GetAttribute("type");
      m.mode = medal->GetAttribute("mode");
      m.gameData = medal->GetAttribute("gameData");
      m.submitted = medal->GetAttribute("submit").ToInt() != 0;
      medals.push_back(m);
    }
  }
}

void TKsHiscores::SaveLocalFile() {
  if (mFileUnreadable) {
    if (!mSkipLogged)
      LogError("HiScores: scores not saved: %s is left as it is, since it could not be read", ScoresFile().c_str());
    mSkipLogged = true;
    return;
  }
  TStr text = BuildLocalText();
  std::vector<char> body = Run(*mCipher, true, text.c_str(), (size_t)text.Length() + 1);
  uint32_t sum = FoldChecksum((const uint8_t*)body.data(), body.size());
  uint8_t sumBytes[4] = {(uint8_t)sum, (uint8_t)(sum >> 8), (uint8_t)(sum >> 16), (uint8_t)(sum >> 24)};
  std::vector<char> block = Run(*mCipher, true, sumBytes, 4);
  if (body.empty() || block.size() != 8) {
    LogError("HiScores: could not encipher the saved scores; %s is kept as it was", ScoresFile().c_str());
    return;
  }
  // The loader would take a larger file for a damaged one.
  if (body.size() + block.size() > kHiscoreMaxFileSize) {
    LogError("HiScores: the scores take more than %zu bytes; %s is kept as it was", kHiscoreMaxFileSize,
             ScoresFile().c_str());
    return;
  }
  if (mFileDamaged) {
    // Moved rather than copied: it may be far larger than anything read. A copy kept before
    // stays: this one takes the next free name.
    if (FindFileTrouble(kHiscoreFile) != TFileTrouble::kMissing) {
      TStr kept = MoveAside(kHiscoreFile, kHiscoreDamaged);
      if (kept.IsEmpty()) {
        LogError("HiScores: scores not saved: the damaged %s could not be kept aside", ScoresFile().c_str());
        return;
      }
      LogError("HiScores: the damaged file is kept as %s", LoggedPathOf(TStr("user:") + kept).c_str());
    }
    mFileDamaged = false;
  }
  body.insert(body.end(), block.begin(), block.end());
  WriteFileReplacing(kHiscoreFile, body.data(), body.size());
}

int DecodeHiscoreFile(TCipher& cipher, const char* data, size_t size, TStr* text) {
  if (size <= 8) return kHiscoreFileEmpty;
  size_t bodySize = size - 8;
  uint32_t sum = FoldChecksum((const uint8_t*)data, bodySize);
  std::vector<char> plain = Run(cipher, false, data, bodySize);
  std::vector<char> stored = Run(cipher, false, data + bodySize, 8);
  const uint8_t* b = (const uint8_t*)stored.data();
  if (stored.size() != 4 ||
      ((uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24)) != sum)
    return IsCutShort(cipher, data, size) ? kHiscoreFileCut : kHiscoreFileBadChecksum;
  *text = plain.empty() ? TStr() : TStr(plain.data(), (int)strnlen(plain.data(), plain.size()));
  return kHiscoreFileOk;
}

void TKsHiscores::LoadLocalFile() {
  mLocal.clear();
  mLogins.clear();
  mMedals.clear();
  mFileUnreadable = mFileDamaged = false;
  std::vector<char> file;
  TFileRead read = ReadWholeFileChecked(kHiscoreFile, &file, kHiscoreMaxFileSize + 1);
  switch (read) {
    case TFileRead::kMissing:
      return;
    case TFileRead::kLinkToNothing:
    case TFileRead::kLinkLoop:
      // Whoever made the link meant the scores to be elsewhere: the link is kept for them to mend,
      // as a damaged file is, rather than replaced by the next save.
      LogError("HiScores: %s is %s; no saved scores are read, and the link is kept aside before scores are saved",
               ScoresFile().c_str(),
               read == TFileRead::kLinkLoop ? "a link that loops" : "a link to a file that is not there");
      mFileDamaged = true;
      return;
    case TFileRead::kUnreadable: {
      mFileUnreadable = true;
      TFileTrouble trouble = FindFileTrouble(kHiscoreFile);
      if (trouble == TFileTrouble::kNone || trouble == TFileTrouble::kMissing) trouble = TFileTrouble::kError;
      LogError("HiScores: %s is there but cannot be read (%s); no scores are saved over it while the game runs",
               ScoresFile().c_str(), FileTroubleWords(trouble));
      return;
    }
    case TFileRead::kRead:
      break;
  }
  if (file.size() > kHiscoreMaxFileSize) {
    SayFileTooLarge(kHiscoreFile, kHiscoreMaxFileSize, "High score file",
                    "it is not read, and kept aside before scores are saved");
    mFileDamaged = true;
    return;
  }
  if (file.size() <= 8) {
    // Too short to hold even the checksum: the game never writes such a file. What it holds is
    // kept aside before scores are saved; an empty one holds nothing to keep.
    if (file.empty()) {
      LogError("HiScores: %s is empty; no saved scores are read", ScoresFile().c_str());
    } else {
      LogError("HiScores: %s is cut short (%zu bytes); no saved scores are read, and it is kept aside before scores "
               "are saved",
               ScoresFile().c_str(), file.size());
      mFileDamaged = true;
    }
    return;
  }
  TStr text;
  int check = DecodeHiscoreFile(*mCipher, file.data(), file.size(), &text);
  if (check == kHiscoreFileCut) {
    LogError("HiScores: %s is cut short (%zu bytes); no saved scores are read, and it is kept aside before scores "
             "are saved",
             ScoresFile().c_str(), file.size());
    mFileDamaged = true;
  }
  if (check == kHiscoreFileBadChecksum) {
    LogError("HiScores: Checksum did not match! Ignoring saved score data.\n");
    LogError("HiScores: %s is kept aside before scores are saved", ScoresFile().c_str());
    mFileDamaged = true;
  }
  if (check == kHiscoreFileOk) ReadLocalText(text.c_str(), text.Length());
}
