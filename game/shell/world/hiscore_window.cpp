// The high-score window: the request sequence (categories, then a category's scores), the rows
// and the info texts. What the server sends (names, category names, its messages) is shown as
// plain text, never read as markup.
#include "game/shell/world/hiscore_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/hiscore.h"
#include "core/base/platform.h"
#include "core/base/saturate.h"
#include "core/base/settings.h"
#include "core/graphics/text/text_layout.h"
#include "core/windows/message.h"
#include "core/windows/text.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/text_edit.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "game/shell/game_library.h"
#include "game/shell/qrn_string_file.h"
#include "game/shell/user_manager.h"

// Opened through the platform by LaunchPrivacyPolicy.
const char* const kPrivacyPolicyUrl = "https://www.kestrune.example/privacy";

namespace {

constexpr uint32_t kPollMs = 20;
constexpr int kTextSize = 64;      // the client's texts are cut to 63 bytes
constexpr int kMessageSize = 512;  // and its messages to 511
// The cap on any count the info text shows.
constexpr uint32_t kMaxCount = 999999999;

// UpdateText hides every one of these windows first, then shows only those the current state
// needs.
const char* const kInfoWindows[] = {
    "eligible", "eligibleasterisk", "server",    "error",    "info",       "category",
    "local",    "global",           "topplayers", "congratulations", "dnq", "yourrank",
    "yourrankglobalinfo", "rankvalue", "scrollup", "scrolldown", "categoryleft", "categoryright"};

// Nothing is run when there is no window manager or no script.
void RunScript(const char* code) {
  TWindowManager* manager = TWindowManager::Get();
  if (TWindowScript* script = manager ? manager->GetScript() : nullptr) script->DoLuaString(code);
}

void Invalidate() {
  if (TWindowManager* manager = TWindowManager::Get()) manager->Invalidate();
}

bool LocalOnly() { return GetSettingBool("hiscorelocal"); }

// For example, ("name%d", 3) gives "name3", and ("%d", 2) gives "2".
TStr Row(const char* format, int row) { return TStr::Format(format, row); }

// Shows the window; a text window gets the text.
void ShowText(TWindow* window, const TStr& text) {
  if (TText* t = AsText(window)) t->SetText(text);
  EnableWindowSafe(window);
}

// Money without its currency sign.
TStr Number(double amount) {
  TStr money = Dollars(amount);
  return money.SubStr(1);
}

}  // namespace

TScoreInfo ReadScoreInfo(const TStr& data) {
  // The data is a rank character, optionally followed by "-count-amount". For example, "B-12-3.5"
  // gives "rank_B", 12 and 3.5. Empty data gives a result with ok false. A rank character alone
  // gives a count of 0 and an amount of 0.
  TScoreInfo info;
  if (data.Length() == 0) return info;
  info.ok = true;
  info.rankLabel = TStr::Format("rank_%c", data[0u]);
  const char* text = data.c_str() + 1;
  long long count = 0;
  double amount = 0;
  if (*text == '-') {
    char* end = nullptr;
    count = strtoll(text + 1, &end, 10);
    if (*end == '-') amount = strtod(end + 1, nullptr);
  }
  // Read as a 32-bit integer taken as unsigned, so a negative count shows as the cap.
  uint32_t unsignedCount = (uint32_t)SaturateToInt32((double)count);
  // For example, a count of -1 becomes 4294967295 and is then capped at 999999999.
  info.countValue = std::min(unsignedCount, kMaxCount);
  info.count = Number((double)info.countValue);
  info.money = Dollars(amount > 0 ? amount : 0);  // NaN too
  return info;
}

THiscore::THiscore() {
  // Without a user manager the client stays null, and every use below checks it.
  if (UserManager* users = UserManager::Get()) mClient = users->GetHiscores();
  mGlobals.Bind("GetState", this, &THiscore::GetState);
  mGlobals.Bind("ScoreAvailable", this, &THiscore::ScoreAvailable);
  mGlobals.Bind("UpdateText", this, &THiscore::UpdateText);
  mGlobals.Bind("LaunchPrivacyPolicy", this, &THiscore::LaunchPrivacyPolicy);
  mGlobals.Bind("SubmissionDone", this, &THiscore::SubmissionDone);
}

TWindow* THiscore::Create() { return new THiscore; }

bool THiscore::GetScreenArea(TRect* rect) const {
  if (!rect) return false;
  *rect = TRect(0, 0, 800, 600);
  return true;
}

void THiscore::PostChildrenInit(TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  SetAnimTimer(kPollMs, true, true, false);
  Refresh();
}

bool THiscore::ScoreAvailable() {
  // Without a client there is never a score.
  return mClient && mClient->GetPlayerScore(0, nullptr, nullptr, nullptr, 0);
}

void THiscore::LaunchPrivacyPolicy() {
  if (TPlatform* platform = TPlatform::GetInstance()) platform->OpenUrl(kPrivacyPolicyUrl);
}

void THiscore::SubmissionDone(bool qualified) {
  // The result is kept so that the online view later shows congratulations or dnq; the categories
  // are fetched again first.
  mState = kWaitCategories;
  mResult = qualified ? kQualified : kNotQualified;
  if (mClient) mClient->RequestCategoryInformation();
  Refresh();
}

void THiscore::Refresh() {
  UpdateText();
  RunScript("UpdateButtons();");
}

void THiscore::ShowCategory(int32_t category) {
  int32_t count = mClient ? mClient->GetCategoryCount() : 0;
  // Without categories there is nothing to step through: the first is asked for, never -1.
  mCategory = count > 0 ? category : 0;
  if (mCategory < 0) mCategory = count - 1;
  if (count > 0 && mCategory >= count) mCategory = 0;
  mState = kWaitScores;
  if (mClient) mClient->RequestScores(mCategory);
  Refresh();
}

bool THiscore::OnMessage(TMessage* message) {
  // Only button presses are handled. The category arrows return true, and every other button,
  // handled or not, returns false.
  if (message->GetType() != kButtonPress) return false;
  const TStr& name = message->GetName();
  if (name == "categoryleft") {
    ShowCategory(mCategory - 1);
    return true;
  }
  if (name == "categoryright") {
    ShowCategory(mCategory + 1);
    return true;
  }
  if (name == "view") {
    mState = kWaitCategories;
    mResult = kNoResult;
    if (mClient) mClient->RequestCategoryInformation();
    Refresh();
  } else if (name == "viewlocal") {
    mState = kLocal;
    Refresh();
  } else if (name == "scrollup") {
    // The scroll moves one page at a time; FillRows clamps it to the scores that exist.
    mScroll -= kRows;
    UpdateText();
  } else if (name == "scrolldown") {
    mScroll += kRows;
    UpdateText();
  }
  return false;
}

bool THiscore::OnAnimate() {
  // The client is polled only while a request is outstanding.
  if ((mState != kWaitCategories && mState != kWaitScores) || !mClient) return true;
  char message[kMessageSize] = "";
  bool flag = false;
  int status = mClient->PollStatus(message, sizeof message, &flag);
  if (status == TKsHiscores::kPollFailed) {
    mError = message;
    mState = kFailed;
  } else if (status == TKsHiscores::kPollDone) {
    // When the category request finishes, the scores request for the current category is made at
    // once, and the state stays waiting without a redraw. Only the finished scores request brings
    // the online view.
    if (mState == kWaitCategories) {
      mState = kWaitScores;
      mClient->RequestScores(mCategory);
      return true;
    }
    mState = kOnline;
  } else {
    // A request still pending changes nothing.
    return true;
  }
  Refresh();
  Invalidate();
  return true;
}

void THiscore::FitName(TWindow* name) {
  TText* text = AsText(name);
  TTextLayout* layout = text ? text->GetLayout() : nullptr;
  if (!layout) return;
  auto fits = [&] {
    TRect bounds = text->GetTextBounds();
    return bounds.right < text->GetWidth() && bounds.top >= 0 && bounds.bottom <= text->GetHeight();
  };
  // While the name does not fit, the font shrinks one size at a time, first to 19, then 18 and so
  // on, stopping at the first size that fits or at size 1.
  for (int size = 20; size > 1 && !fits(); size--) layout->SetFontSize(size - 1);
}

void THiscore::FillRows() {
  const bool local = mState == kLocal;
  const bool localOnly = LocalOnly();
  int count = mClient ? mClient->GetScoreCount(local) : 0;
  if (local) {
    EnableWindowSafe(FindChild(localOnly ? "topplayers" : "local"));
    mScroll = 0;
  } else {
    // The scroll is clamped to between 0 and count - 5. For example, scroll 10 with 12 scores
    // gives 7, and with 3 scores it gives 0.
    mScroll = std::max(std::min(mScroll, count - 5), 0);
    if (mScroll > 0) EnableWindowSafe(FindChild("scrollup"));
    if (mScroll + kRows < count) EnableWindowSafe(FindChild("scrolldown"));
  }
  // Flags show only when scores are not local-only and the anonymous setting is off. The entry
  // itself must also not be anonymous.
  const bool flags = !localOnly && !GetSettingBool("hiscoreanon");
  for (int i = 0; i < kRows && mScroll + i < count; i++) {
    int place = 0, score = 0;
    bool anonymous = false;
    char name[kTextSize] = "", data[kTextSize] = "";
    if (!mClient->GetScoreEntry(local, mScroll + i, &place, name, sizeof name, &anonymous, &score, data, sizeof data))
      continue;
    // The row windows are numbered from 1, whatever the scroll position.
    const int row = i + 1;
    if (TText* text = AsText(FindChild(Row("name%d", row)))) {
      text->SetText(EscapeMarkup(name));
      FitName(text);
      EnableWindowSafe(text);
    }
    if (TText* text = AsText(FindChild(Row("score%d", row)))) {
      text->SetText(FrameworkString("score_format", Dollars(score)));
      EnableWindowSafe(text);
    }
    if (TText* text = AsText(FindChild(Row("%d", row)))) {
      text->SetText(TStr::Format("%d.", place));
      EnableWindowSafe(text);
    }
    if (TText* text = AsText(FindChild(Row("info%d", row)))) {
      TScoreInfo info = ReadScoreInfo(data);
      text->SetText(info.ok ? FrameworkString(CountedLabel("score_info_format", info.countValue),
                                              FrameworkString(info.rankLabel), info.money, info.count)
                            : TStr());
      EnableWindowSafe(text);
    }
    TWindow* flag = FindChild(Row("p1_%d", row));
    if (flag && flag->IsKindOf(&TImage::GetFactory) && !anonymous && flags) EnableWindowSafe(flag);
  }
}

void THiscore::UpdateText() {
  for (int row = 1; row <= kRows; row++)
    for (const char* format : {"name%d", "score%d", "%d", "p1_%d", "info%d"}) DisableWindowSafe(FindChild(Row(format, row)));
  for (const char* name : kInfoWindows) DisableWindowSafe(FindChild(name));

  const bool localOnly = LocalOnly();
  TWindow* panel = FindChild("rightpanel");
  TWindow* small = FindChild("rightpanelsmall");
  // The large right panel shows only in the local view, and the small one only outside it. Both
  // are hidden when scores are local-only.
  if (localOnly || mState != kLocal) DisableWindowSafe(panel);
  else EnableWindowSafe(panel);
  if (localOnly || mState == kLocal) DisableWindowSafe(small);
  else EnableWindowSafe(small);

  // The online view keeps its heading while it waits for the server and when the server fails.
  if (mState != kLocal && !localOnly) EnableWindowSafe(FindChild("global"));
  if (mState == kLocal || mState == kOnline) FillRows();
  if (mState == kLocal) {
    if (ScoreAvailable()) {
      EnableWindowSafe(FindChild("eligible"));
      EnableWindowSafe(FindChild("eligibleasterisk"));
    }
    EnableWindowSafe(FindChild("info"));
  }
  if (mState == kOnline) {
    char category[kTextSize] = "";
    if (mClient) mClient->GetCategoryName(mCategory, category, sizeof category);
    ShowText(FindChild("category"), EscapeMarkup(category));
    // The arrows only show where there is another table to step to.
    if (mClient && mClient->GetCategoryCount() > 1)
      for (const char* arrow : {"categoryleft", "categoryright"}) EnableWindowSafe(FindChild(arrow));
    TWindow* globalInfo = FindChild("yourrankglobalinfo");
    EnableWindowSafe(globalInfo);
    // A submission result, or a known online rank below, takes the place of the global info text.
    if (mResult == kQualified || mResult == kNotQualified) {
      TWindow* shown = mResult == kQualified ? AsText(FindChild("congratulations")) : CastToText(FindChild("dnq"));
      EnableWindowSafe(shown);
      DisableWindowSafe(globalInfo);
    }
    int place = 0;
    if (mClient && mClient->GetPlayerScore(1, nullptr, &place, nullptr, 0)) {
      ShowText(FindChild("yourrank"), FrameworkString("yourrank", TStr::Format("%d", place)));
      DisableWindowSafe(globalInfo);
    }
  }
  if (mState == kWaitCategories || mState == kWaitScores) EnableWindowSafe(FindChild("server"));
  if (mState == kFailed) ShowText(FindChild("error"), EscapeMarkup(mError));
  // Local-only mode hides these windows even after the local view has shown them.
  if (localOnly)
    for (const char* name : {"info", "eligible", "eligibleasterisk"}) DisableWindowSafe(FindChild(name));
}
