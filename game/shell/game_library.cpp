// The game script library's functions and shared helpers.
#include "game/shell/game_library.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/platform_time.h"
#include "core/base/random.h"
#include "core/base/saturate.h"
#include "core/script/lua_table.h"
#include "core/windows/layered_window.h"
#include "core/windows/text.h"
#include "core/windows/window_manager.h"
#include "game/shell/custom_text_edit.h"
#include "game/shell/qrn_string_file.h"
#include "game/shell/window_fader.h"

namespace {

// Script numbers become integers as the binding makes them: truncated toward zero, saturated,
// NaN as 0; the library then takes them as unsigned.
uint32_t AsUnsigned(double value) { return (uint32_t)SaturateToInt32(value); }

// Starts from the window manager's screen, so any window in the tree can match; without a manager
// or a screen there is nothing to search and the result is null.
TWindow* FindWindow(TStr name) {
  TWindowManager* manager = TWindowManager::Get();
  TWindow* root = manager ? manager->GetScreen() : nullptr;
  return root ? root->FindChild(name, -1) : nullptr;
}

bool IsLeapYear(uint32_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

}  // namespace

TStr Date(double weeks) {
  // Week 0 is day 171 of calendar year 0. For example, weeks 1 gives n = 178, year 0 and day 178.
  uint32_t n = AsUnsigned(weeks * 7 + 171);
  uint32_t year = n / 365, day = n % 365;
  // The calendar's own year counts for February, not the year shown.
  const uint32_t lengths[12] = {31, IsLeapYear(year) ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint32_t month = 0;
  while (month < 11 && day >= lengths[month]) day -= lengths[month++];
  TStr monthName = FrameworkString(TStr::Format("month_%lu", (unsigned long)month + 1));
  return FrameworkString("date_format", monthName, TStr::Format("%lu", (unsigned long)day + 1),
                         TStr::Format("%lu", (unsigned long)year + 1946));
}

// The days since week 0, truncated, kept within one 365-day year. For example, 53 weeks is 371
// days, giving 6.
uint32_t DayOfYear(double weeks) { return Mod(weeks * 7, 365); }

TStr Dollars(double amount) {
  // NaN fails both comparisons, so it gives "$0" here along with anything strictly between -0.5
  // and 0.5.
  if (!(amount <= -0.5 || amount >= 0.5) || std::isinf(amount)) return "$0";
  // Rounded here so a half goes away from zero whatever the C library's printf does.
  char digits[400];
  // The sign is dropped here and written by hand below. The buffer has room for every digit of the
  // largest finite double.
  snprintf(digits, sizeof digits, "%.0f", std::round(std::fabs(amount)));
  std::string text = amount < 0 ? "-$" : "$";
  size_t count = strlen(digits);
  for (size_t i = 0; i < count; ++i) {
    // A comma goes before each digit that starts a group of three counted from the right. For
    // "1234567" (count 7) that is i = 1 and i = 4, giving "1,234,567".
    if (i > 0 && (count - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return TStr(text.c_str());
}

uint32_t Mod(double a, double b) {
  uint32_t divisor = AsUnsigned(b);
  // For example, Mod(-1, 10) takes a as 4294967295 and gives 5, and Mod(7.9, 3) takes a as 7 and
  // gives 1.
  return divisor == 0 ? 0 : AsUnsigned(a) % divisor;
}

uint32_t RandRange(double lo, double hi) {
  // The bounds are saturated to int32 before the draw, and the result is then reinterpreted as
  // unsigned, so a negative result comes back as a large number.
  return (uint32_t)RandomInRange(SaturateToInt32(lo), SaturateToInt32(hi));
}

double Floor(double x) { return std::floor(x); }
double Pow(double x, double y) { return std::pow(x, y); }

uint32_t CurrentTime() { return GetPlatformTime(); }

void SetWindowPosition(TStr name, double x, double y) {
  if (TWindow* window = FindWindow(name)) window->SetPosition(SaturateToInt32(x), SaturateToInt32(y));
}

void SetAlpha(TStr name, double alpha) {
  // 255 maps to 1.0 and 127.5 to 0.5. The value is not clamped here.
  if (TWindow* window = FindWindow(name)) SetTreeAlpha(window, (float)(alpha / 255));
}

void FillWindow(TStr name, TStr script) { FillWindowFromScript(FindWindow(name), script); }

bool IsTextFieldFull(TStr name) {
  TWindow* window = FindWindow(name);
  // The kind is checked first, so the static_cast only ever sees a TCustomTextEdit.
  if (!window || !window->IsKindOf(&TCustomTextEdit::Create)) return false;
  return !static_cast<TCustomTextEdit*>(window)->HasRoom();
}

int32_t TextHeight(TStr label, TLuaTable* font, int width) { return TText::LaidOutHeight(label, font, width); }

void SetLayeredLabel(TStr name, TStr text) {
  TWindowManager* manager = TWindowManager::Get();
  // Unlike FindWindow, the search covers only what lies below the top modal window. With no modal
  // window, nothing changes.
  TWindow* top = manager ? manager->GetTopModal() : nullptr;
  TWindow* found = top ? top->FindChild(name, -1) : nullptr;
  if (!found || !found->IsKindOf(&TLayeredWindow::ClassId)) return;
  auto* layered = static_cast<TLayeredWindow*>(found);
  // The shown layer is saved so it can be selected again once all four layers have been
  // relabelled.
  uint32_t current = layered->GetCurrentLayer();
  for (uint32_t layer = 0; layer < 4; ++layer) {
    layered->SelectLayer(layer);
    // A layer without its "labelN" text child is skipped, and the others are still set.
    if (TText* label = CastToText(layered->FindChild(TStr::Format("label%d", (int)layer), -1))) label->SetText(text);
  }
  layered->SelectLayer(current);
}

float PointToSegmentDistanceSquared(const TVec3& a, const TVec3& b, const TVec3& c) {
  TVec3 along = b - a;
  float length = along.Length();
  TVec3 u = along;
  u.Normalize();
  // p is how far c's projection lies along a-b. For example, a = (0,0,0), b = (10,0,0) and c =
  // (4,3,0) give p = 4, q = (4,0,0) and a result of 9, while c = (-2,1,0) gives p = -2, q = a and
  // a result of 5.
  float p = (c - a).Dot(u);
  // Clamped at both ends: a point behind a is nearest to a itself (a shot catches nothing
  // behind the gun).
  TVec3 q = p >= length ? b : (p <= 0.0f ? a : a + u * p);
  return (q - c).LengthSquared();
}

TVec2 TableToVec2(TLuaTable* table) {
  if (!table) return TVec2(0, 0);
  // Lua arrays start at 1, so entries 1 and 2 are x and y.
  return TVec2((float)table->GetNumberAt(1, 0), (float)table->GetNumberAt(2, 0));
}

void FillWindowFromScript(TWindow* window, TStr script) {
  TWindowManager* manager = TWindowManager::Get();
  if (!window || !manager) return;
  // The old children go first, so the script's windows replace them rather than adding to them.
  window->DeleteChildren();
  manager->RunWindowScript(window, script);
}

TText* CastToText(TWindow* window) { return AsText(window); }
