// TText: label translation, layout, scrolling and links.
#include "core/windows/text.h"

#include "core/base/log.h"
#include "core/base/vec2.h"
#include "core/graphics/text/text_layout.h"
#include "core/script/lua_table.h"
#include "core/windows/modal_window.h"
#include "core/windows/widget_calls.h"
#include "core/windows/window_host.h"
#include "core/windows/window_layout.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "core/windows/window_style.h"

namespace {

// Labels that are numbers are shown as they are, never looked up.
bool IsNumberText(const TStr& text) {
  // Only digits and dots pass, so "3.5" and even "1.2.3" are shown as they are, while "-5" or
  // "1e3" go on to the lookup.
  for (int i = 0; i < text.Length(); i++) {
    char c = text[(unsigned)i];
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

TStr TranslateLabel(const TStr& label) {
  TWindowManager* manager = TWindowManager::Get();
  TWindowScript* script = manager ? manager->GetScript() : nullptr;
  // Without a manager or script, or with translation off, every label is shown unchanged;
  // otherwise a leading '#' skips the lookup, so "#Play" shows as "Play", and a numeric label
  // stays as it is.
  if (!script || !script->GetTranslateLabels() || label.IsEmpty()) return label;
  if (label[0] == '#') return label.SubStr(1);
  if (IsNumberText(label)) return label;
  return manager->GetHost().GetString(label);
}

// The face, size and colour of a "font" key (a table: face, size, colour), each over a text
// window's default when absent; a size of 0 is 12.
struct TextFont {
  TStr face{"__DEFAULT"};
  int size = 16;
  TColor colour{0, 0, 0, 1};
};

TextFont ReadFont(TLuaTable* keys) {
  TextFont font;
  if (keys) {
    font.face = keys->GetStringAt(1, font.face);
    font.size = SaturateToInt32(keys->GetNumberAt(2, font.size));
    font.colour = keys->GetColorAt(3, font.colour);
  }
  if (font.size == 0) font.size = 12;
  return font;
}

// A rotation origin inside the window: relative values count against the window's own size.
int32_t ResolveOrigin(int32_t p, int32_t size, uint32_t alignBits) {
  int32_t s = size;
  ResolveLayoutAxis(p, s, 0, alignBits, false, false);
  return ResolveLayoutPosition(p, 0, size, false);
}

}  // namespace

TText::TText(bool renderTarget) {
  if (renderTarget) mFlags |= kWindowRenderTarget;
}

TText::~TText() { TTextLayout::Destroy(mLayout); }

TWindow* TText::GetFactory() { return new TText(false); }

TText* AsText(TWindow* window) {
  // The class identity is the address of TText::GetFactory, so a derived class passes when its
  // IsKindOf chains to this one.
  return window && window->IsKindOf(&TText::GetFactory) ? static_cast<TText*>(window) : nullptr;
}

void TText::Init(TWindowStyle& style) {
  // The table from GetTable is deleted here once ReadFont has copied its face, size and colour
  // out; a missing key leaves it null and the defaults stand.
  TLuaTable* fontKey = style.GetTable("font");
  TextFont font = ReadFont(fontKey);
  delete fontKey;
  mName = style.GetString("name", "");
  TStr label = TranslateLabel(style.GetString("label", ""));
  int32_t defFlags = style.GetInt("defflags", 0);
  int32_t flags = style.GetInt("flags", defFlags);
  int32_t padding = style.GetInt("padding", 0);
  float rotation = (float)style.GetNumber("rotation", 0);
  int32_t originX = style.GetInt("rotationOriginX", 0);
  int32_t originY = style.GetInt("rotationOriginY", 0);
  uint32_t rotationAlign = (uint32_t)style.GetInt("rotationAlign", 0);
  TWindow::Init(style);
  // Returning here leaves mLayout null, so Draw, ScrollTo, SetText and the mouse handlers do
  // nothing for this window, and GetText gives an empty text.
  if (GetWidth() == 0 || GetHeight() == 0) {
    LogError("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", mName.c_str(),
             label.c_str());
    return;
  }
  mTextFlags = (uint32_t)flags;
  TTextLayout::Destroy(mLayout);
  // The layout starts empty so that SetText sees the label as a change and asks for the first
  // frame; an empty label asks for none.
  mLayout = TTextLayout::Create(TStr(), GetWidth(), GetHeight(), padding, font.face, font.size, font.colour);
  SetSize(GetWidth(), GetHeight());
  SetText(label);
  if (rotation != 0) {
    // rotationAlign holds two alignments, bits 0-1 for x and bits 2-3 for y: a value of 6 (binary
    // 0110) gives x the bits 2 and y the bits 1.
    float x = (float)ResolveOrigin(originX, GetWidth(), rotationAlign & 3);
    float y = (float)ResolveOrigin(originY, GetHeight(), (rotationAlign >> 2) & 3);
    mLayout->SetRotation(rotation, x, y);
  }
}

void TText::Draw() {
  if (!mLayout) return;
  if (TWindowManager* manager = TWindowManager::Get())
    manager->GetHost().DrawTextLayout(mLayout, GetScreenRect(), mScale, (int)mTextFlags, mAlpha);
}

// The int parameter is not used. With 10 scrollable lines, the 0.5 margin and a fraction of 0.5,
// the position is (0.5 + 10) * 0.5 = 5.25.
void TText::ScrollTo(float fraction, int32_t) {
  if (!mLayout) return;
  float position = (mScrollMargin + (float)mLayout->GetMaxScrollLine(mScale, (int)mTextFlags)) * fraction;
  if (position == (float)mLayout->GetLineCount()) return;
  mLayout->SetScrollPosition(position);
  RequestRedraw();
}

bool TText::OnMouseMove(TPoint point) {
  if (!mLayout) return false;
  TVec2 at((float)point.x, (float)point.y);
  // The move counts as handled only when UpdateHoverLink returns true; the window then redraws and
  // joins the manager's mouse trackers, which OnMouseLeave leaves again.
  if (!mLayout->UpdateHoverLink(&at, (int)mTextFlags)) return false;
  RequestRedraw();
  if (TWindowManager* manager = TWindowManager::Get()) manager->AddMouseTracker(this);
  return true;
}

bool TText::OnMouseLeave() {
  // A null point clears the hover; leaving is reported handled with or without a layout.
  if (mLayout && mLayout->UpdateHoverLink(nullptr, (int)mTextFlags)) RequestRedraw();
  if (TWindowManager* manager = TWindowManager::Get()) manager->RemoveMouseTracker(this);
  return true;
}

bool TText::OnMouseDown(TPoint point) {
  if (!mLayout) return false;
  // The link under the press is kept for OnMouseUp; a press away from any link is not handled.
  mPressedLink = mLayout->GetLinkAt(point.x, point.y, (int)mTextFlags);
  return !mPressedLink.IsEmpty();
}

bool TText::OnMouseUp(TPoint point) {
  if (!mLayout || mPressedLink.IsEmpty()) return false;
  TStr link = mPressedLink;
  // The pressed link is cleared first, so one press fires at most once; a release over another
  // link or none still counts as handled.
  mPressedLink = TStr();
  if (mLayout->GetLinkAt(point.x, point.y, (int)mTextFlags) != link) return true;
  TModalWindow* modal = GetParentModal();
  // The link names a window searched for under the parent modal window; with no modal window
  // nothing is found and the link is logged.
  TWindow* target = modal ? modal->FindChild(link, -1) : nullptr;
  if (!target) {
    LogError("ERROR: Command window %s not found", link.c_str());
  } else if (TButtonCalls* button = AsButton(target)) {
    button->DoAction();
  } else {
    LogError("ERROR: Command window %s not a derived class of TButton", link.c_str());
  }
  return true;
}

void TText::SetText(TStr text) {
  if (!mLayout || text == mLayout->GetText()) return;
  mLayout->SetText(text);
  // Frames are drawn on demand: every change asks for one, the first text too.
  RequestRedraw();
}

void TText::GetText(TStr& text) { text = mLayout ? mLayout->GetText() : TStr(); }

TRect TText::GetTextBounds() {
  TRect bounds;
  if (mLayout) mLayout->GetBounds(bounds, 1.0f);
  return bounds;
}

int32_t TText::LaidOutHeight(TStr label, TLuaTable* fontKey, int32_t width) {
  if (width <= 0) return 0;
  TextFont font = ReadFont(fontKey);
  // Alignment moves lines sideways and the box's height moves them up or down; neither changes
  // where lines break or how tall they are.
  TTextLayout* layout = TTextLayout::Create(TranslateLabel(label), width, 1, 0, font.face, font.size, font.colour);
  TRect bounds;
  layout->GetBounds(bounds, 1.0f);
  // The temporary layout is destroyed before returning; only the height of its bounds is kept.
  TTextLayout::Destroy(layout);
  return bounds.bottom - bounds.top;
}

void TText::SetRotation(float degrees, float originX, float originY) {
  if (mLayout) mLayout->SetRotation(degrees, originX, originY);
}

void TText::SetAlpha(float alpha) {
  mAlpha = alpha;
  RequestRedraw();
}
