// The credits roll. Each column holds its text twice and the scroll offset wraps once a loop,
// so the roll repeats without a seam; blank lines at the end let the last line leave the window
// before the first comes round again.
#include "game/shell/world/credits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/file.h"
#include "core/base/file_bounds.h"
#include "core/base/log.h"
#include "core/base/platform_time.h"
#include "core/base/saturate.h"
#include "core/base/whole_file.h"
#include "core/graphics/text/text_layout.h"
#include "core/windows/window_host.h"
#include "core/windows/window_style.h"
#include "game/shell/world/world_drawing.h"

namespace {

// Used when the style has no "fontsize", and also when the one it gives is zero or negative.
constexpr int32_t kDefaultFontSize = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are stripped, and only at the two ends: "  Art \t" becomes "Art", and a
// text made only of blanks becomes empty.
TStr Trimmed(const TStr& text) {
  int start = 0, end = text.Length();
  while (start < end && IsBlank(text[(unsigned)start])) start++;
  while (end > start && IsBlank(text[(unsigned)(end - 1)])) end--;
  return text.SubStr(start, end - start);
}

}  // namespace

TCredits::TCredits() {}

TCredits::~TCredits() {
  TTextLayout::Destroy(mLeftLayout);
  TTextLayout::Destroy(mRightLayout);
  TTextLayout::Destroy(mCentreLayout);
}

TWindow* TCredits::Create() { return new TCredits; }

TStr TCredits::HexColour(const TColor& colour) {
  // Each channel is scaled to 0..255 by truncation, not rounding, then clamped so that a value
  // outside 0..1 still gives one byte. For example, 0.5 gives trunc(127.5) = 127, written "7f",
  // and 1.2 gives 306, which is clamped to 255 ("ff").
  auto byte = [](float v) { return std::clamp(SaturateToInt32(std::trunc((double)v * 255)), 0, 255); };
  return TStr::Format("%02x%02x%02x%02x", byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a));
}

TStr TCredits::Convert(const TStr& text, const TStr& headerColour) {
  TStr trimmed = Trimmed(text), out;
  // "[Music]" becomes the heading colour's font tag, then "Music", then "</font>". Every other
  // character is copied unchanged.
  for (int i = 0; i < trimmed.Length(); i++) {
    char c = trimmed[(unsigned)i];
    if (c == '[')
      out += TStr("<font color='") + headerColour + "'>";
    else if (c == ']')
      out += "</font>";
    else
      out += c;
  }
  // The added newline makes each converted text exactly one line of its column.
  return out + "\n";
}

void TCredits::Columns::AddLine(const TStr& line, const TStr& headerColour) {
  // Only the first bar splits the line; any later bars stay in the right text. A split line adds a
  // blank line to the centre column, and any other line adds blanks to the left and right columns.
  // All three columns therefore keep the same number of lines and stay aligned row by row.
  int bar = line.Find('|');
  if (bar >= 0) {
    left += Convert(line.SubStr(0, bar), headerColour);
    right += Convert(line.SubStr(bar + 1), headerColour);
    centre += "\n";
  } else {
    left += "\n";
    right += "\n";
    centre += Convert(line, headerColour);
  }
}

bool TCredits::ReadFile(const TStr& path, const TStr& headerColour, Columns& columns) {
  std::vector<char> bytes;
  // One too large is said as such, and rolls nothing.
  if (ReadBoundedFile(path, kMaxTextFileBytes, "Credits file", &bytes) == TBoundedRead::kNotOpened) return false;
  // A line ends with its LF or CR (the last may end with the file); a longer one comes in pieces
  // of kPieceBytes - 1, each taken up to a NUL in it.
  for (size_t at = 0; at < bytes.size();) {
    // For the bytes "Title\nX", the first pass ends just after the LF, so the piece is "Title\n",
    // which becomes "Title". The second pass reaches the file's end with ended still false, and
    // "X" is added as the last line.
    size_t end = at;
    bool ended = false;  // by a line end or the piece's length, not by the file's
    while (!ended && end < bytes.size()) {
      char c = bytes[end++];
      ended = c == '\n' || c == '\r' || end - at == (size_t)kPieceBytes - 1;
    }
    const char* piece = bytes.data() + at;
    int n = (int)strnlen(piece, end - at);
    // A stretch at the end of the file with no line end, which starts with a NUL or is empty, ends
    // the reading. Inside any other piece, the bytes after a NUL are dropped.
    if (n == 0 && !ended) break;
    // Only one terminator is removed: the piece's last byte.
    if (n > 0 && (piece[n - 1] == '\n' || piece[n - 1] == '\r')) n--;
    columns.AddLine(TStr(piece, n), headerColour);
    at = end;
  }
  return true;
}

void TCredits::Init(TWindowStyle& style) {
  TWindow::Init(style);
  // The numbers are saturated, so a negative or huge style value still fits the unsigned fields.
  mLoopTime = SaturateToUInt32(style.GetNumber("time", 0));
  mIntroPause = SaturateToUInt32(style.GetNumber("intropause", 0));
  mColumnGap = style.GetInt("columngap", 0);
  mColumnWidth = style.GetInt("columnwidth", 0);
  mFont = style.GetString("font", TStr());
  mFontSize = style.GetInt("fontsize", kDefaultFontSize);
  mFontColour = style.GetColor("fontcolor", TColor(1, 1, 1, 1));
  mHeaderColour = HexColour(style.GetColor("headercolor", TColor(1, 1, 1, 1)));
  mFile = style.GetString("file", TStr());
  if (mFontSize <= 0) {
    LogError("Credits: font size %d cannot be laid out; using %d", mFontSize, kDefaultFontSize);
    mFontSize = kDefaultFontSize;
  }
  if (mLoopTime == 0) LogError("Credits: no \"time\" for one pass of the roll; it stands still");

  Columns columns;
  if (!ReadFile(mFile, mHeaderColour, columns)) LogError("Credits: cannot open the credits file \"%s\"", mFile.c_str());
  // One blank line is added per font-size step of the window's height. For example, a height of
  // 600 with size 16 adds 37 blanks, so the text's end has scrolled away before its second copy
  // arrives.
  for (int32_t i = GetHeight() / mFontSize; i > 0; i--) columns.AddLine(TStr(), mHeaderColour);

  int32_t h = GetHeight();
  // Each column's text is laid out twice in a row. Half of the layout's height is then one copy,
  // so an offset of mLoopHeight shows the same picture as offset 0, and the wrap in ScrollOffset
  // leaves no seam. Measuring only the left layout is enough because all three columns have the
  // same number of lines.
  mLeftLayout = TTextLayout::Create(columns.left + columns.left, mColumnWidth, h, 1, mFont, mFontSize, mFontColour);
  mRightLayout = TTextLayout::Create(columns.right + columns.right, mColumnWidth, h, 1, mFont, mFontSize, mFontColour);
  mCentreLayout = TTextLayout::Create(columns.centre + columns.centre, mColumnGap + 2 * mColumnWidth, h, 1, mFont,
                                      mFontSize, mFontColour);
  TRect bounds;
  mLeftLayout->GetBounds(bounds, 1.0f);
  mLoopHeight = (bounds.bottom - bounds.top) / 2;
  mStarted = false;
  SetAnimTimer(kFrameMs, true, true, false);
}

float TCredits::ScrollOffset(uint32_t elapsed) const {
  // The offset stays at 0 during the intro pause, then grows linearly and wraps every mLoopTime.
  // For example, with pause 2000, loop 10000 and height 800, an elapsed time of 7000 gives t =
  // 5000 and an offset of 400 pixels.
  uint32_t t = elapsed < mIntroPause ? 0 : elapsed - mIntroPause;
  // A zero loop time must stop here, before the modulo below.
  if (mLoopTime == 0) return 0.0f;
  return (float)(t % mLoopTime) * (float)mLoopHeight / (float)mLoopTime;
}

void TCredits::Draw() {
  TWindowHost* host = WorldHost();
  if (!host || !mLeftLayout) return;
  uint32_t now = GetPlatformTime();
  // The start time is taken at the first draw, not in Init, so the pause counts from when the roll
  // first appears. The unsigned subtraction below stays correct when the clock wraps.
  if (!mStarted) {
    mStarted = true;
    mStartTime = now;
  }
  // The layouts take their scroll position in lines, so the pixel offset is divided by the font
  // size.
  float lines = ScrollOffset(now - mStartTime) / (float)mFontSize;
  int32_t w = GetWidth(), h = GetHeight();
  TRect screen = GetScreenRect();
  auto column = [&](TTextLayout* layout, int32_t left, int32_t right) {
    layout->SetScrollPosition(lines);
    // The drawing rectangle reaches one font size above the window's top and two below its bottom,
    // in window coordinates that are then moved onto the screen.
    TRect r(left, -mFontSize, right, h + 2 * mFontSize);
    r.Offset(screen.left, screen.top);
    host->DrawTextLayout(layout, r, 1.0f, 0, 1.0f);
  };
  // The left and right columns fill the two halves, split by the gap. The centre column spans both
  // halves, and its empty rows leave the side columns visible.
  column(mLeftLayout, mColumnGap, w / 2 - mColumnGap / 2);
  column(mRightLayout, w / 2 + mColumnGap / 2, w - mColumnGap);
  column(mCentreLayout, mColumnGap, w - mColumnGap);
}

// Each tick of the timer started in Init asks for a redraw, and the roll's position is worked out
// from the clock in Draw.
bool TCredits::OnAnimate() {
  RequestRedraw();
  return true;
}
