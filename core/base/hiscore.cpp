// The high-score client: requests to the server or the local service library, reply parsing,
// and the local score lists.
#include "core/base/hiscore.h"

#include <algorithm>
#include <cstring>

#include "core/base/cipher.h"
#include "core/base/guid.h"
#include "core/base/hiscore_service.h"
#include "core/base/log.h"
#include "core/base/whole_file.h"
#include "core/base/settings.h"
#include "core/base/simple_http.h"
#include "core/base/xml_node.h"
#include "platform/win32/win32.h"

namespace {

// The server address every HTTP request goes to, unless hiscoreserver.txt gives another on its
// first line (see the end of the constructor).
const char kDefaultServerURL[] = "http://www.kestrune.com/go/hiscore";
// Fail's last choice: shown only when the server sent no message and hiscore.xml gave no
// defaulterror.
const char kFixedError[] = "Unable to connect to server. Please try again later.";

// Copies text cut to size - 1 bytes and NUL-terminated; a null buffer or size 0 is skipped.
void CopyOut(const TStr& text, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  // n is the shorter of the text and the room left after the NUL. For example, text of 10 bytes
  // into size 4 copies 3 bytes and writes the NUL at index 3.
  int n = text.Length() < size - 1 ? text.Length() : size - 1;
  memcpy(buffer, text.c_str(), (size_t)n);
  buffer[n] = 0;
}

// Strips only carriage returns and line feeds at both ends, and keeps spaces and tabs. Text made
// only of line ends gives an empty string.
TStr TrimLineEnds(TStr text) {
  int start = 0, end = text.Length();
  while (start < end && (text[start] == '\r' || text[start] == '\n')) ++start;
  while (end > start && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  return text.SubStr(start, end - start);
}

// A plain substring search on the raw reply, used to spot known error codes without parsing the
// XML.
bool Contains(const TStr& text, const char* what) { return strstr(text.c_str(), what) != nullptr; }

}  // namespace

// False when any byte is 0xC0 or above, the values that can begin a multi-byte UTF-8 sequence. A
// byte from 0x80 to 0xBF alone passes. A null pointer counts as single-byte text.
bool IsSingleByteText(const char* text) {
  if (!text) return true;
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
    if (*p >= 0xC0) return false;
  return true;
}

// The order matters: the key is read before the cipher is built from it, and the local lists are
// loaded before the service library, so they are there whether or not the library loads.
TKsHiscores::TKsHiscores() {
  mKeyText = GetSetting("encryptionkey");
  if (mKeyText.IsEmpty()) LogError("ERROR: No encryption key set before TKsHiscores construction!");
  mCipher = std::make_unique<TCipher>(mKeyText);
  mHttp = std::make_unique<TSimpleHttp>();
  mServerURL = kDefaultServerURL;
  mGameHandle = GetSetting("ksgamehandle");
  // ksgamehandle wins. gamename is the fallback for the handle sent with every request.
  if (mGameHandle.IsEmpty()) mGameHandle = GetSetting("gamename");
  mVersion = GetSetting("version");

  LoadLocalFile();

  // When the service library loads, requests go through its exports instead of HTTP. Every later
  // call checks mLibrary to choose between the two.
  mLibrary = LoadLibraryA(kHiscoreServiceLibrary);
  if (mLibrary) {
    auto create = (THiscoreServerCreateLocalServer)Entry("HiscoreServer_CreateLocalServer");
    mServer = create ? create() : nullptr;
    // With no game handle setting, the library reads its own server definition. With one, the game
    // modes and medals come from numbered settings.
    if (GetSetting("ksgamehandle").IsEmpty()) {
      if (auto load = (THiscoreServerLoadServerDefFile)Entry("HiscoreServer_LoadServerDefFile"))
        load(mServer);
    } else {
      std::vector<TStr> modes, medals;
      // Counting starts at 1 and stops at the first empty setting. With ksgamemodename1 and
      // ksgamemodename2 set and ksgamemodename3 empty, two modes are read. A gap at 2 would hide 3
      // and every later one.
      for (int i = 1;; ++i) {
        TStr value = GetSetting(TStr::Format("%s%d", "ksgamemodename", i));
        if (value.IsEmpty()) break;
        modes.push_back(value);
      }
      for (int i = 1;; ++i) {
        TStr value = GetSetting(TStr::Format("%s%d", "ksgamemedalname", i));
        if (value.IsEmpty()) break;
        medals.push_back(value);
      }
      auto info = (THiscoreServerSetServerInfo)Entry("HiscoreServer_SetServerInfo");
      // The server info is passed only when there is at least one mode. With no medals it gets
      // null and a count of 0. The C-string pointers borrow from modes and medals, which outlive
      // the call.
      if (!modes.empty() && info) {
        std::vector<const char*> modeTexts, medalTexts;
        for (const TStr& m : modes) modeTexts.push_back(m.c_str());
        for (const TStr& m : medals) medalTexts.push_back(m.c_str());
        info(mServer, mGameHandle.c_str(), mKeyText.c_str(), modeTexts.data(), (int)modeTexts.size(),
             medalTexts.empty() ? nullptr : medalTexts.data(), (int)medalTexts.size());
      }
    }
  }

  TXmlNode config;
  // A language given here sets mLanguageFixed, so SetParameter can no longer change it.
  config.LoadFile("::hiscore.xml", kMaxSettingsFileBytes, "High-score settings file");
  if (TXmlNode* root = config.GetChild("hiscore")) {
    if (TXmlNode* language = root->GetChild("language")) {
      mLanguage = language->GetText();
      mLanguageFixed = true;
    }
    if (TXmlNode* error = root->GetChild("defaulterror")) mDefaultError = error->GetText();
  }

  // Only the first line is used, cut to 511 bytes. A missing file, or an empty first line, keeps
  // the default address. The pushed NUL keeps strcspn inside the buffer.
  std::vector<char> server;
  if (ReadBoundedFile("hiscoreserver.txt", kMaxTextFileBytes, "High-score server file", &server) ==
      TBoundedRead::kRead) {
    server.push_back(0);
    size_t n = strcspn(server.data(), "\r\n");
    if (n > 511) n = 511;
    TStr url = TrimLineEnds(TStr(server.data(), (int)n));
    if (!url.IsEmpty()) mServerURL = url;
  }
}

// The local server is released while the library that holds its release function is still loaded.
TKsHiscores::~TKsHiscores() {
  if (mLibrary) {
    if (auto release = (THiscoreServerFreeLocalServer)Entry("HiscoreServer_FreeLocalServer"))
      release(mServer);
    FreeLibrary((HMODULE)mLibrary);
  }
}

// Null when no library is loaded or when the library lacks the export, which is why every caller
// tests the result before calling it.
void* TKsHiscores::Entry(const char* name) const {
  return mLibrary ? (void*)GetProcAddress((HMODULE)mLibrary, name) : nullptr;
}

// Unknown kinds are ignored. A new player clears mServerUserName, so the previous player's account
// name is not sent with later score requests.
void TKsHiscores::SetParameter(int kind, const char* text) {
  TStr value = text ? text : "";
  switch (kind) {
    case kParamLanguage:
      if (!mLanguageFixed) mLanguage = value;
      break;
    case kParamPlayer:
      mPlayer = value;
      mServerUserName = TStr();
      break;
    case kParamGameMode:
      mGameMode = value;
      break;
  }
}

// Opens a GET request with the first two parameters every request carries.
void TKsHiscores::StartRequest() {
  // Clears any earlier refusal. Every request and submit starts here, so the next PollStatus
  // reports on this request.
  mRefused = false;
  mHttp->Open(mServerURL.c_str(), false, nullptr);
  mHttp->AddParameter("lang", mLanguage.c_str());
  mHttp->AddParameter("ver", "1.0");
}

void TKsHiscores::RefuseRequest() {
  // Drops the previous request so its status cannot pass for this one's.
  mHttp->Open(mServerURL.c_str(), false, nullptr);
  // Makes the next PollStatus fail at once with the default message, without asking the transport.
  mRefused = true;
}

// mKind tells PollStatus how to read the reply. The HTTP parameters are added even when the
// library is in use, but then only the library call is made and the HTTP request is never started.
void TKsHiscores::RequestCategoryInformation() {
  mKind = kKindTables;
  StartRequest();
  mHttp->AddParameter("action", "tables");
  mHttp->AddParameter("game", mGameHandle.c_str());
  if (mLibrary) {
    auto request = (THiscoreServerRequestCategoryInformation)Entry("HiscoreServer_RequestCategoryInformation");
    if (request) request(mServer, mGameHandle.c_str());
  } else {
    mHttp->Start(TSimpleHttpRequest::kFlagNoCache);
  }
}

bool TKsHiscores::GetCategoryName(int index, char* buffer, int size) const {
  // Checked against both mCategoryCount and the vector: after a failed tables reply the count is
  // -1 while mCategories keeps its earlier contents.
  if (index < 0 || index >= mCategoryCount || index >= (int)mCategories.size()) return false;
  CopyOut(mCategories[index].name, buffer, size);
  return true;
}

void TKsHiscores::RequestScores(int categoryIndex) {
  mKind = kKindScores;
  StartRequest();
  // A bad index, including any index before the tables have arrived, sends no table parameter and
  // passes a null table to the library.
  bool validCategory = categoryIndex >= 0 && categoryIndex < mCategoryCount &&
                       categoryIndex < (int)mCategories.size();
  mHttp->AddParameter("action", "get");
  mHttp->AddParameter("game", mGameHandle.c_str());
  mHttp->AddParameter("type", mGameMode.c_str());
  if (validCategory) mHttp->AddParameter("table", mCategories[categoryIndex].key.c_str());
  // numScores asks for as many rows as a local list keeps.
  mHttp->AddParameter("numScores", kMaxLocalEntries);
  if (!mServerUserName.IsEmpty()) mHttp->AddParameter("username", mServerUserName.c_str());
  if (mLibrary) {
    auto request = (THiscoreServerRequestScores)Entry("HiscoreServer_RequestScores");
    if (request)
      request(mServer, mGameHandle.c_str(), mGameMode.c_str(),
              validCategory ? mCategories[categoryIndex].key.c_str() : nullptr,
              mServerUserName.IsEmpty() ? nullptr : mServerUserName.c_str());
  } else {
    mHttp->Start(TSimpleHttpRequest::kFlagNoCache);
  }
}

// Null until a score is added for the current mode. AddLocalScore creates the list through
// operator[].
std::vector<TKsScoreEntry>* TKsHiscores::CurrentList() {
  auto it = mLocal.find(mGameMode);
  return it == mLocal.end() ? nullptr : &it->second;
}

const std::vector<TKsScoreEntry>* TKsHiscores::CurrentList() const {
  auto it = mLocal.find(mGameMode);
  return it == mLocal.end() ? nullptr : &it->second;
}

bool TKsHiscores::HasUnsubmittedMedal(const TStr& player) const {
  auto it = mMedals.find(player);
  if (it == mMedals.end()) return false;
  for (const TKsMedal& m : it->second)
    if (!m.submitted) return true;
  return false;
}

// Medal names, scopes and modes are escaped: a quote in a name must not end the attribute.
TStr TKsHiscores::MedalElements(const std::vector<TKsMedal>& medals, bool withType) const {
  // withType adds the mode only to medals whose scope is "type". For example, {name "Gold", scope
  // "type", mode "easy"} gives <medal name="Gold" per="type" type="easy"/> with withType set, and
  // the same element without type otherwise.
  TStr out;
  for (const TKsMedal& m : medals) {
    out += TStr("<medal");
    out += TStr(" name=\"") + XmlEscape(m.name) + "\"";
    out += TStr(" per=\"") + XmlEscape(m.scope) + "\"";
    if (withType && m.scope == TStr("type")) out += TStr(" type=\"") + XmlEscape(m.mode) + "\"";
    out += TStr("/>");
  }
  return out;
}

// Works in two passes: the first call, given no buffer, asks for the size, and the second fills
// the buffer. The NUL is enciphered along with the text. The result is read as a C string, so it
// ends at the first zero byte.
TStr TKsHiscores::Encipher(const TStr& document) {
  uint32_t size = (uint32_t)document.Length() + 1;  // with its NUL
  uint32_t needed = mCipher->Encrypt(document.c_str(), size, nullptr, 0, true);
  std::vector<char> text(needed ? needed : 1, 0);
  if (needed) mCipher->Encrypt(document.c_str(), size, text.data(), needed, true);
  return TStr(text.data());
}

// Keyed by the current player, not by user. Remembering replaces this player's stored login, and
// forgetting erases it.
void TKsHiscores::UpdateLogin(const char* user, const char* password, bool rememberLogin) {
  if (rememberLogin) {
    TKsLogin& login = mLogins[mPlayer];
    login.user = user ? user : "";
    login.password = password ? password : "";
  } else {
    mLogins.erase(mPlayer);
  }
}

// The score comes first: with both flags set, medals go along with the score, or alone when there
// is no unsubmitted score. Any path that sends nothing calls RefuseRequest, so PollStatus fails
// instead of reporting an older request.
bool TKsHiscores::Submit(const char* user, const char* password, bool rememberLogin,
                         uint32_t flags) {
  if (!IsSingleByteText(user)) {
    LogError("ERROR -------- ERROR -------- Invalid User name %s", user);
    RefuseRequest();
    return false;
  }
  bool sent = false;
  if (flags & kSubmitScore) {
    sent = SubmitScore(user, password, rememberLogin, (flags & kSubmitMedals) != 0);
  } else if (flags & kSubmitMedals) {
    auto it = mMedals.find(mPlayer);
    if (it != mMedals.end() && HasUnsubmittedMedal(mPlayer))
      sent = SubmitMedals(user, password, rememberLogin, MedalElements(it->second, true));
  }
  if (!sent) RefuseRequest();
  return sent;
}

bool TKsHiscores::SubmitScore(const char* user, const char* password, bool rememberLogin,
                              bool withMedals) {
  TStr userName = user ? user : "";
  TStr pass = password ? password : "";
  std::vector<TKsScoreEntry>* list = CurrentList();
  const TKsScoreEntry* entry = nullptr;
  if (list)
    for (const TKsScoreEntry& e : *list)
      if (e.name == mPlayer && !e.submitted) {
        entry = &e;
        break;
      }
  if (!entry) {
    if (withMedals && HasUnsubmittedMedal(mPlayer))
      return SubmitMedals(user, password, rememberLogin, MedalElements(mMedals[mPlayer], true));
    return false;
  }

  TXmlNode score("score");
  score.SetAttribute("guid", entry->guid.c_str());
  if (!userName.IsEmpty()) score.SetAttribute("name", userName.c_str());
  if (!pass.IsEmpty()) score.SetAttribute("password", pass.c_str());
  score.SetAttribute("type", mGameMode.c_str());
  if (!mGameHandle.IsEmpty()) score.SetAttribute("game", mGameHandle.c_str());
  score.SetAttributeInt("score", entry->score);
  if (!entry->gameData.IsEmpty()) score.SetAttribute("data", entry->gameData.c_str());
  if (!entry->version.IsEmpty()) score.SetAttribute("ver", entry->version.c_str());
  // Without a password the score goes anonymous, and no account name is kept for later score
  // requests.
  mServerUserName = pass.IsEmpty() ? TStr() : userName;

  // The line's serverData, plus all of the player's medals (submitted or not) when a logged-in
  // submit carries medals, is spliced in before </score>. It becomes the element's content, not
  // attributes. When no closing tag is found, it is left out.
  TStr inner = entry->serverData;
  mFlightMedals = false;
  auto medals = mMedals.find(mPlayer);
  if (withMedals && !pass.IsEmpty() && medals != mMedals.end()) {
    inner += MedalElements(medals->second, false);
    mFlightMedals = true;
    mFlightMedalPlayer = mPlayer;
  }
  TStr element = score.ToString();
  int close = element.Find(TStr("</score>"), TStr::kBackward);
  if (close >= 0) element = element.SubStr(0, close) + inner + element.SubStr(close);
  TStr document = TStr("<?xml version=\"1.0\"?>\n") + element;

  // mFlightList and mFlightMode record what to mark submitted when the reply succeeds, since the
  // mode may change before PollStatus sees the reply.
  mKind = kKindSubmit;
  mFlightList = true;
  mFlightMode = mGameMode;
  StartRequest();
  mHttp->AddParameter("game", mGameHandle.c_str());
  mHttp->AddParameter("action", "submit");
  // The library receives the pieces and the key. The HTTP path sends the whole document,
  // enciphered, in one parameter.
  if (mLibrary) {
    auto submit = (THiscoreServerSubmitScore)Entry("HiscoreServer_SubmitScore");
    if (submit)
      submit(mServer, mGameHandle.c_str(), mGameMode.c_str(), userName.c_str(), pass.c_str(),
             entry->guid.c_str(), entry->version.c_str(), entry->gameData.c_str(), entry->score,
             mKeyText.c_str(), inner.c_str());
  } else {
    mHttp->AddParameter("score", Encipher(document).c_str());
    mHttp->Start(TSimpleHttpRequest::kFlagNoCache);
  }
  // The login is stored as soon as the request is made, before the server answers. A reply naming
  // an invalid user or password erases it again in PollStatus.
  UpdateLogin(user, password, rememberLogin);
  return true;
}

bool TKsHiscores::SubmitMedals(const char* user, const char* password, bool rememberLogin,
                               const TStr& medalText) {
  TStr userName = user ? user : "";
  TStr pass = password ? password : "";
  // Needs a user, a password and some medal text. Without all three nothing is sent, and the false
  // return makes Submit refuse.
  if (userName.IsEmpty() || pass.IsEmpty() || medalText.IsEmpty()) return false;
  TXmlNode medals("medals");
  medals.SetAttribute("name", userName.c_str());
  medals.SetAttribute("password", pass.c_str());
  if (!mGameHandle.IsEmpty()) medals.SetAttribute("game", mGameHandle.c_str());
  TStr element = medals.ToString();
  int close = element.Find(TStr("</medals>"), TStr::kBackward);
  if (close >= 0) element = element.SubStr(0, close) + medalText + element.SubStr(close);
  TStr document = TStr("<?xml version=\"1.0\"?>\n") + element;
  mServerUserName = userName;
  // The medals sent are marked submitted once the server accepts them.
  mFlightList = false;
  mFlightMedals = true;
  mFlightMedalPlayer = mPlayer;

  mKind = kKindSubmit;
  StartRequest();
  mHttp->AddParameter("game", mGameHandle.c_str());
  mHttp->AddParameter("action", "medals");
  if (mLibrary) {
    auto submit = (THiscoreServerSubmitMedals)Entry("HiscoreServer_SubmitMedals");
    if (submit)
      submit(mServer, mGameHandle.c_str(), mGameMode.c_str(), userName.c_str(), pass.c_str(),
             medalText.c_str(), mKeyText.c_str());
  } else {
    mHttp->AddParameter("medals", Encipher(document).c_str());
    mHttp->Start(TSimpleHttpRequest::kFlagNoCache);
  }
  UpdateLogin(user, password, rememberLogin);
  return true;
}

// The message chosen is the server's own if it sent one, then hiscore.xml's defaulterror, then
// kFixedError. It always returns kPollFailed, so callers can return the result directly.
int TKsHiscores::Fail(char* message, int size) {
  TStr text = !mUserMessage.IsEmpty() ? mUserMessage : !mDefaultError.IsEmpty() ? mDefaultError : TStr(kFixedError);
  CopyOut(text, message, size);
  return kPollFailed;
}

// mUserMessage is cleared on every parse, so only this reply's message is shown. A message element
// counts as failure even when other data follows it.
bool TKsHiscores::CheckReply(TXmlNode& document) {
  document.LoadString(mReply.c_str(), mReply.Length());
  mUserMessage = TStr();
  TXmlNode* root = document.GetChild("hiscore");
  if (!root) {
    LogError("HiScore XML parsing error!\n");
    return false;
  }
  if (TXmlNode* message = root->GetChild("message")) {
    mUserMessage = message->GetText();
    LogPrintf("HiScore User Message: %s\n", mUserMessage.c_str());
    return false;
  }
  if (TXmlNode* error = root->GetChild("protocolError")) {
    LogError("HiScore Protocol Error: %s\n", error->GetText().c_str());
    return false;
  }
  return true;
}

// Each call checks the current request once. It returns kPollRunning while the request is in
// flight, then reads the reply according to mKind (tables, scores or a submit). It ends in
// kPollDone, or in kPollFailed through Fail with the message copied out.
int TKsHiscores::PollStatus(char* message, int size, bool* reply) {
  if (mRefused) {
    mUserMessage = TStr();
    return Fail(message, size);
  }
  uint32_t status;
  if (mLibrary) {
    auto getStatus = (THiscoreServerGetStatus)Entry("HiscoreServer_GetStatus");
    // The library's status codes: 0 means running, 1 complete, anything else failed. A missing
    // export counts as failed.
    int s = getStatus ? getStatus(mServer) : 2;
    status = s == 0 ? TSimpleHttpRequest::kRunning : s == 1 ? TSimpleHttpRequest::kComplete
                                                            : TSimpleHttpRequest::kFailed;
  } else {
    status = mHttp->GetStatus();
  }
  if (status == TSimpleHttpRequest::kRunning) return kPollRunning;
  if (status != TSimpleHttpRequest::kComplete) {
    // A transfer that failed outright shows no earlier server message.
    mUserMessage = TStr();
    return Fail(message, size);
  }

  const char* contents = nullptr;
  if (mLibrary) {
    auto getContents = (THiscoreServerGetContents)Entry("HiscoreServer_GetContents");
    contents = getContents ? getContents(mServer) : nullptr;
  } else {
    contents = mHttp->GetData();
  }
  mReply = contents ? contents : "";

  TXmlNode document;
  bool ok = CheckReply(document);
  // root can be null when ok is false. Every branch below reads it only when ok is set.
  TXmlNode* root = document.GetChild("hiscore");
  if (mKind == kKindTables) {
    if (ok) {
      TXmlNode* tables = root->GetChild("tables");
      if (!tables) {
        ok = false;
      } else {
        // The old list is replaced only when a tables element is present. An empty tables element
        // gives a count of 0.
        mCategories.clear();
        TStr name;
        TXmlNode* child = nullptr;
        tables->ResetChildIterator();
        while (tables->GetNextChild(name, child))
          if (name == TStr("table"))
            mCategories.push_back({child->GetAttribute("table"), child->GetAttribute("name")});
        mCategoryCount = (int)mCategories.size();
      }
      if (!ok) {
        mCategoryCount = -1;
        LogError("HiScore Tables parsed incorrectly\n");
      }
    }
  } else if (mKind == kKindScores) {
    if (ok) {
      // The online rows are cleared before parsing, so a reply with no scores element leaves an
      // empty table and no player row.
      mOnline.clear();
      mPlayerRow = -1;
      TXmlNode* scores = root->GetChild("scores");
      if (!scores) {
        ok = false;
        LogError("HiScores parsed incorrectly\n");
      } else {
        TStr name;
        TXmlNode* child = nullptr;
        scores->ResetChildIterator();
        while (scores->GetNextChild(name, child)) {
          if (name != TStr("score")) continue;
          TKsScoreEntry row;
          row.name = child->GetAttribute("name");
          row.gameData = child->GetAttribute("data");
          row.serverData = child->GetAttribute("serverData");
          row.version = child->GetAttribute("ver");
          row.guid = child->GetAttribute("guid");
          row.anonymous = child->GetAttribute("anonymous") == TStr("true");
          row.score = child->GetAttribute("score").ToInt();
          row.rank = child->GetAttribute("rank").ToInt();
          // The first row the server marks as the account's becomes mPlayerRow, which
          // GetPlayerScore uses as an index into mOnline.
          if (mPlayerRow < 0 && child->GetAttribute("account") == TStr("true"))
            mPlayerRow = (int)mOnline.size();
          mOnline.push_back(row);
        }
      }
    }
    if (!ok) {
      // The server's own message, when it sent one, says more than these.
      if (Contains(mReply, "Missing required parameter: type"))
        mUserMessage = "Score request failed because game mode is not valid";
      else if (mCategoryCount <= 0 && mUserMessage.IsEmpty())
        mUserMessage = "Score request failed because no category information has been received yet";
    }
  } else {
    if (!ok) {
      // A rejected login is forgotten, so a remembered wrong password is not offered again.
      if (Contains(mReply, "hiscore.error.invalidUsernameOrPassword")) mLogins.erase(mPlayer);
    } else {
      // A reply with a medals element counts as a medal submit: the lists are left alone and
      // *reply is false. Otherwise every line of the player in the mode in flight is marked
      // submitted, the file is saved, and *reply tells whether the server echoed a score.
      bool hasScore = root->GetChild("score") != nullptr;
      bool replyFlag;
      if (!root->GetChild("medals")) {
        if (mFlightList) {
          auto it = mLocal.find(mFlightMode);
          if (it != mLocal.end())
            for (TKsScoreEntry& e : it->second)
              if (e.name == mPlayer) e.submitted = true;
        }
        SaveLocalFile();
        replyFlag = hasScore;
      } else {
        replyFlag = false;
      }
      // Marks submitted every medal the player holds when the reply arrives.
      if (mFlightMedals) {
        auto it = mMedals.find(mFlightMedalPlayer);
        if (it != mMedals.end())
          for (TKsMedal& m : it->second) m.submitted = true;
        mFlightMedals = false;
      }
      mFlightList = false;
      if (reply) *reply = replyFlag;
    }
  }
  if (!ok) return Fail(message, size);
  return kPollDone;
}

int TKsHiscores::GetScoreCount(bool local) const {
  // local selects the current mode's stored list; otherwise the rows of the last online reply are
  // used.
  if (!local) return (int)mOnline.size();
  const auto* list = CurrentList();
  return list ? (int)list->size() : 0;
}

bool TKsHiscores::GetScoreEntry(bool local, int index, int* rank, char* name, int nameSize,
                                bool* anonymous, int* score, char* data, int dataSize) const {
  // Output pointers may be null and are then skipped. Strings are cut to fit their buffer sizes.
  const std::vector<TKsScoreEntry>* list = local ? CurrentList() : &mOnline;
  if (!list || index < 0 || index >= (int)list->size()) return false;
  const TKsScoreEntry& e = (*list)[index];
  if (rank) *rank = e.rank;
  CopyOut(e.name, name, nameSize);
  if (anonymous) *anonymous = e.anonymous;
  if (score) *score = e.score;
  CopyOut(e.gameData, data, dataSize);
  return true;
}

bool TKsHiscores::GetPlayerScore(int kind, int* score, int* rank, char* data, int dataSize) const {
  // kind 0 finds the player's first unsubmitted local line in this mode. kind 1 finds their online
  // row, either by the server's account mark or by name plus a GUID shared with a local line. Any
  // other kind finds nothing.
  const TKsScoreEntry* found = nullptr;
  const std::vector<TKsScoreEntry>* local = CurrentList();
  if (kind == 0) {
    if (local)
      for (const TKsScoreEntry& e : *local)
        if (e.name == mPlayer && !e.submitted) {
          found = &e;
          break;
        }
  } else if (kind == 1) {
    if (mPlayerRow >= 0 && mPlayerRow < (int)mOnline.size()) {
      found = &mOnline[mPlayerRow];
    } else {
      // The name to match is the remembered login's user, else the last account name sent, else
      // the player's own name.
      TStr lookFor = mPlayer;
      auto login = mLogins.find(mPlayer);
      if (login != mLogins.end())
        lookFor = login->second.user;
      else if (!mServerUserName.IsEmpty())
        lookFor = mServerUserName;
      // The loop condition needs local, so with no local list for the mode nothing is found.
      for (size_t r = 0; r < mOnline.size() && !found && local; ++r) {
        const TKsScoreEntry& row = mOnline[r];
        if (row.name != lookFor) continue;
        // By the GUID alone: a game's line may have fallen below the standing it sent.
        for (const TKsScoreEntry& e : *local) {
          if (e.guid == row.guid) {
            found = &row;
            break;
          }
        }
      }
    }
  }
  if (!found) return false;
  if (score) *score = found->score;
  if (rank) *rank = found->rank;
  CopyOut(found->gameData, data, dataSize);
  return true;
}

// The anonymous flag set and the submitted flag clear, as every entry the game adds.
TKsScoreEntry TKsHiscores::NewLocalEntry(int score, const char* gameData, const char* serverData) const {
  TKsScoreEntry entry;
  entry.score = score;
  entry.name = mPlayer;
  entry.gameData = gameData ? gameData : "";
  entry.serverData = serverData ? serverData : "";
  entry.version = mVersion;
  entry.anonymous = true;
  entry.submitted = false;
  return entry;
}

// Before the first lower score (after equal ones), at most kMaxLocalEntries kept, then saved.
void TKsHiscores::PlaceLocalEntry(std::vector<TKsScoreEntry>& list, const TKsScoreEntry& entry) {
  // Example: with scores 90, 80, 80, 70, a new 80 goes in at index 3, after the equal ones. Ranks
  // are then renumbered from 1. On a full list, the line pushed past kMaxLocalEntries is dropped,
  // which is the new one itself when it is lowest.
  size_t at = 0;
  while (at < list.size() && list[at].score >= entry.score) ++at;
  list.insert(list.begin() + (long)at, entry);
  if (list.size() > (size_t)kMaxLocalEntries) list.resize(kMaxLocalEntries);
  for (size_t i = 0; i < list.size(); ++i) list[i].rank = (int32_t)i + 1;
  SaveLocalFile();
}

void TKsHiscores::AddLocalScore(int score, bool onePerPlayer, const char* gameData,
                                const char* serverData) {
  // Each line gets a fresh GUID, unless onePerPlayer replaces an older line of the player's.
  TKsScoreEntry entry = NewLocalEntry(score, gameData, serverData);
  entry.guid = MakeUniqueId();
  std::vector<TKsScoreEntry>& list = mLocal[mGameMode];
  // With onePerPlayer, a score no higher than the player's existing line returns with nothing
  // saved. A higher one removes that line and takes over its GUID.
  if (onePerPlayer) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].name != mPlayer) continue;
      if (score <= list[i].score) return;
      entry.guid = list[i].guid;
      list.erase(list.begin() + (long)i);
      break;
    }
  }
  PlaceLocalEntry(list, entry);
}

void TKsHiscores::SetLocalGameScore(const char* game, int score, const char* gameData,
                                    const char* serverData) {
  // game is a GUID naming one line. An unchanged line returns without saving. A changed line is
  // removed and placed again by score, coming back unsubmitted. A null or empty game behaves as
  // AddLocalScore with one line per player.
  if (!game || !*game) {
    AddLocalScore(score, true, gameData, serverData);
    return;
  }
  TKsScoreEntry entry = NewLocalEntry(score, gameData, serverData);
  entry.guid = game;
  std::vector<TKsScoreEntry>& list = mLocal[mGameMode];
  for (size_t i = 0; i < list.size(); ++i) {
    const TKsScoreEntry& line = list[i];
    if (line.guid != entry.guid) continue;
    if (line.score == score && line.name == entry.name && line.gameData == entry.gameData &&
        line.serverData == entry.serverData && line.version == entry.version)
      return;
    list.erase(list.begin() + (long)i);
    break;
  }
  PlaceLocalEntry(list, entry);
}

bool TKsHiscores::HasLocalGameScore(const char* game) const {
  // Looks only in the current mode's list.
  const std::vector<TKsScoreEntry>* list = CurrentList();
  return game && *game && list &&
         std::any_of(list->begin(), list->end(), [&](const TKsScoreEntry& e) { return e.guid == TStr(game); });
}

std::vector<TStr> TKsHiscores::GetPlayerLines() const {
  // The GUIDs of the current player's lines in the current mode, in list order.
  std::vector<TStr> ids;
  if (const std::vector<TKsScoreEntry>* list = CurrentList())
    for (const TKsScoreEntry& e : *list)
      if (e.name == mPlayer) ids.push_back(e.guid);
  return ids;
}

bool TKsHiscores::GetServerLogin(TStr* user, TStr* password) const {
  // The current player's login, present only when UpdateLogin remembered one.
  auto it = mLogins.find(mPlayer);
  if (it == mLogins.end()) return false;
  if (user) *user = it->second.user;
  if (password) *password = it->second.password;
  return true;
}

void TKsHiscores::AddMedal(const TStr& player, const TKsMedal& medal) {
  // Appended with no check for duplicates. Submit sends a player's medals while any of them is
  // unsubmitted.
  mMedals[player].push_back(medal);
}

const std::vector<TKsMedal>* TKsHiscores::GetMedals(const TStr& player) const {
  auto it = mMedals.find(player);
  return it == mMedals.end() ? nullptr : &it->second;
}
