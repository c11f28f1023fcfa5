// The layout pass and the entry points of TTextLayout. The pass walks the text once: tags end
// runs and change the markup state; each character is measured with its run's font (or the
// fallback font "fonts/default.mvec" when the run's font lacks it); a line breaks at a newline,
// a "br" tag, an alignment change, or where the pen crosses the box edge (back at the last
// blank, else before the crossing character). Drawing lives in text_layout_draw.cpp.
#include "core/graphics/text/text_layout.h"

#include <algorithm>
#include <cmath>

#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/graphics/text/font_cache.h"
#include "core/graphics/text/text_chars.h"
#include "core/graphics/text/vector_font.h"

bool TTextLayout::sLegacyLineWrap = false;

// With a fallback, font draws the glyphs and styleFont keeps the style's face so the pass can test
// when that face covers a character again; without one styleFont stays null.
TTextRun::TTextRun(const TTextMarkup& markup, int start, TVectorFont* fallback) {
  const TTextStyle& style = markup.GetStyle();
  TVectorFont* own = TFontCache::Get().GetFont(style.face);
  font = fallback ? fallback : own;
  styleFont = fallback ? own : nullptr;
  size = style.size;
  if (font) {
    // Fonts with no body (no 'W', nothing below the line) give no room rather than a division
    // by zero.
    float body = font->GetAscent() + font->GetDescent();
    // Pixels times 4 gives quarter-pixel units: the body is scaled to that fraction of size * 4;
    // e.g. size 10 and a body of 1000 font units give fraction * 40 / 1000.
    scale = body > 0 ? TVectorFont::GetBodyFraction() * size * 4 / body : 0.0f;
    // Baseline in units below the line top: ascent plus the top margin, scaled.
    baseline = (int)((font->GetAscent() + font->GetMargin(true)) * scale);
  }
  styleColour = style.colour;
  bold = markup.IsBold();
  italic = markup.IsItalic();
  underline = markup.IsUnderline();
  startIndex = start;
  linkId = markup.GetLinkId();
  hoverColour = markup.GetColour();
  outlineSize = markup.GetOutlineSize();
  outlineColour = markup.GetOutlineColour();
}

TTextLayout::TTextLayout() { mSpriteMode = GetSettingInt("textspriterender", 0) > 0; }

TTextLayout* TTextLayout::Create(TStr text, int width, int height, int flags, TStr fontName,
                                 int fontSize, const TColor& colour) {
  TTextLayout* layout = new TTextLayout();
  layout->mFlags = flags;
  layout->mFontName = fontName.IsEmpty() ? TStr(TFontCache::kBuiltinName) : fontName;
  layout->mFontSize = fontSize;
  layout->mColour = colour;
  layout->mWidth = width;
  layout->mHeight = height;
  layout->mText = text;
  layout->Layout();
  return layout;
}

void TTextLayout::SetText(TStr text) {
  if (text == mText) return;
  mText = text;
  Layout();
}

void TTextLayout::SetFont(TStr name) {
  if (name.IsEmpty()) name = TFontCache::kBuiltinName;
  if (name == mFontName) return;
  mFontName = name;
  Layout();
}

void TTextLayout::SetFontSize(int size) {
  if (size == mFontSize) return;
  mFontSize = size;
  Layout();
}

void TTextLayout::SetFlags(int flags) {
  if (flags == mFlags) return;
  mFlags = flags;
  Layout();
}

void TTextLayout::SetSize(int width, int height) {
  if (width == mWidth && height == mHeight) return;
  mWidth = width;
  mHeight = height;
  Layout();
}

void TTextLayout::SetColor(const TColor& c) {
  if (c.r == mColour.r && c.g == mColour.g && c.b == mColour.b && c.a == mColour.a) return;
  mColour = c;
  Layout();
}

void TTextLayout::SetRotation(float degrees, float originX, float originY) {
  double a = degrees * M_PI / 180.0;
  float c = (float)cos(a), s = (float)sin(a);
  // A rotation within 0.0001 of none is stored as exactly cos 1 and sin 0.
  if (std::fabs(c - 1.0f) < 0.0001f && std::fabs(s) < 0.0001f) {
    c = 1;
    s = 0;
  }
  mCos = c;
  mSin = s;
  mOriginX = originX;
  mOriginY = originY;
  Layout();
}

// Sums scaled line heights from the last line upward; e.g. three lines of 10 pixels, spacing 2,
// scale 1, box 20: i = 2 gives 12, i = 1 gives 24 > 20, so 2 is returned.
int TTextLayout::GetMaxScrollLine(float scale, int spacing) const {
  float sum = 0;
  for (int i = (int)mLines.size() - 1; i >= 0; i--) {
    sum += (mLines[i]->height + spacing) * scale;
    if (sum > mHeight) return i + 1;
  }
  return 0;
}

void TTextLayout::Layout() {
  // Each pass starts from the base style and no lines, so markup state from an earlier pass never
  // carries over.
  mLines.clear();
  mTotalHeight = 0;
  TTextStyle base;
  base.face = mFontName;
  base.size = mFontSize;
  base.colour = mColour;
  mMarkup.Reset(base);
  TVectorFont* fallback = TFontCache::Get().GetFont(TFontCache::kDefaultFile);
  const bool legacyWrap = sLegacyLineWrap || !GetSetting("legacylinewrap").IsEmpty();
  const char* text = mText.c_str();
  const int length = mText.Length();
  const int boxUnits = mWidth * 4;
  // Stays -1 until an alignment tag ends a line; until then mFlags give each line's alignment.
  int alignment = -1;
  // Whether the next run draws with the fallback font; kept across runs and lines until the
  // style's face covers a character again.
  bool onFallback = false;
  int index = 0;

  while (index < length) {
    // Each outer pass builds one line; each inner pass one run, closed by a tag, a newline, a
    // switch of font or the box edge.
    auto line = std::make_shared<TTextLine>();
    float pen = 0, carry = 0, firstShift = 0, lineStartOutline = 0, lastOutline = 0;
    bool italicState = false, firstGlyph = true, lineBreak = false, endedOnAlignment = false;
    float candidatePen = 0;
    int candidateIndex = index, pad = 0;
    const int lineStart = index;

    while (index < length && !lineBreak) {
      TTextRun run(mMarkup, index, onFallback ? fallback : nullptr);
      // Units to pixels: RoundHalfAway(37.5) is 38, and 38 / 4 is 9.
      run.startX = RoundHalfAway(pen) / 4;
      float italicShift = 0;
      // Entering italic moves the pen by a third of the scaled descent, leaving it by a third of
      // the ascent.
      if (run.italic != italicState && run.font) {
        italicShift = run.scale / 3 *
                      (italicState ? run.font->GetAscent() : run.font->GetDescent());
        pen += italicShift;
        italicState = run.italic;
      }
      bool content = false;
      // -2 marks a run still open; every path below that ends the run sets it.
      while (run.endIndex == -2) {
        TTextTag tag;
        if (mMarkup.ParseTag(text, length, index, tag)) {
          run.endIndex = index - 1;
          // A cursor tag at the run's very start takes back the italic shift, so the cursor stands
          // at the unshifted pen.
          if (tag.cursor && index == run.startIndex) pen -= italicShift;
          index += tag.length;
          run.cursor = tag.cursor;
          // Only cursor and line-break tags give a run height; other tags leave it empty unless it
          // holds a glyph.
          content = content || tag.cursor || tag.lineBreak;
          if (tag.alignmentChanged) {
            lineBreak = true;
            endedOnAlignment = true;
          }
          if (tag.lineBreak) {
            lineBreak = true;
            pad = tag.pad;
          }
          if (tag.tab) {
            pen = (float)tag.tab;
            run.tab = tag.tab;
          }
          break;
        }
        TTextChar ch = DecodeTextChar(text, length, index);
        int charStart = ch.start;
        if (ch.code == 10) {
          run.endIndex = charStart - 1;
          index = ch.last + 1;
          lineBreak = true;
          content = true;
          break;
        }
        // Each blank records a wrap point: its byte index and the pen before it.
        if (ch.code == ' ') {
          candidateIndex = charStart;
          candidatePen = pen;
        }
        int glyph = -1;
        if (!run.font) {
          LogError("ERROR: FONT missing in text when attempting to render string %s.", text);
        } else {
          // On the fallback, a character the style's face has ends the run before it; index goes
          // back so a run on the style's face reads the character again.
          if (run.styleFont && run.styleFont->FindGlyph(ch.code) >= 0) {
            // Back on the style's own font from this character on.
            run.endIndex = charStart - 1;
            index = charStart;
            onFallback = false;
            break;
          }
          glyph = run.font->FindGlyph(ch.code);
          // The fallback is taken only when it has the glyph; otherwise glyph stays -1 and the
          // character adds no width.
          if (glyph < 0 && fallback && run.font != fallback && fallback->FindGlyph(ch.code) >= 0) {
            run.endIndex = charStart - 1;
            index = charStart;
            onFallback = true;
            break;
          }
        }
        float penBefore = pen, carryBefore = carry;
        if (glyph >= 0) {
          content = true;
          const TVectorFont& f = *run.font;
          float advance = f.GetGlyphAdvance(glyph), right = f.GetGlyphRight(glyph);
          // The pen stops at the glyph's right edge and the rest of the advance waits in carry
          // until the next glyph, so the edge test ignores trailing spacing; e.g. advance 600,
          // right 550, scale 0.04 adds 22 units now and carries 2.
          pen += carry;
          if (advance >= right) {
            pen += right * run.scale;
            carry = (advance - right) * run.scale;
          } else {
            pen += advance * run.scale;
            carry = 0;
          }
          if (firstGlyph) {
            // The first glyph's left edge is moved to 4 units, one pixel in from the line start.
            firstShift = 4 - f.GetGlyphLeft(glyph) * run.scale;
            pen += firstShift;
            lineStartOutline = run.outlineSize;
            firstGlyph = false;
          }
          lastOutline = run.outlineSize;
        }
        // The edge test leaves one pixel plus the outlines of the line's first and latest glyph;
        // e.g. no outline and a 100-pixel box: RoundHalfAway(pen + 4) above 400 breaks.
        if (RoundHalfAway(pen + (lineStartOutline + 1 + lastOutline) * 4) > boxUnits) {
          lineBreak = true;
          // A blank recorded at pen 0 is no wrap point: candidatePen 0 falls through to the
          // per-character rule.
          if (candidatePen != 0) {
            // Back to the last blank: what follows it goes to the next line.
            pen = candidatePen;
            // Runs begun after the blank are dropped; index goes back, so their text is laid out
            // again on the next line.
            line->runs.erase(std::remove_if(line->runs.begin(), line->runs.end(),
                                            [&](const TTextRun& r) { return r.startIndex > candidateIndex; }),
                             line->runs.end());
            if (run.startIndex > candidateIndex) {
              run.endIndex = run.startIndex - 1;
            } else {
              run.endIndex = candidateIndex - 1;
            }
            for (TTextRun& r : line->runs) {
              if (r.startIndex <= candidateIndex && r.endIndex >= candidateIndex) {
                r.endIndex = candidateIndex - 1;
                r.endX = RoundHalfAway(candidatePen) / 4;
              }
            }
            // Skips the blank itself so the next line does not begin with it.
            index = candidateIndex + 1;
            break;
          }
          // The line's first character, or a blank at pen 0, stays: a box narrower than one
          // character still takes one character a line.
          bool keep = charStart == lineStart || (ch.code == ' ' && penBefore == 0) || legacyWrap;
          if (!keep) {
            // The character opens the next line.
            pen = penBefore;
            carry = carryBefore;
            run.endIndex = charStart - 1;
            index = charStart;
            break;
          }
          run.endIndex = ch.last;
          index = ch.last + 1;
          break;
        }
        if (ch.last >= length - 1) run.endIndex = ch.last;
        index = ch.last + 1;
      }
      if (run.endIndex == -2) run.endIndex = length - 1;  // a tag search that ran off the end
      run.endX = RoundHalfAway(pen) / 4;
      // Runs with no glyph, cursor or line break get no size or baseline, so they never raise the
      // line's height.
      if (!content) {
        run.size = 0;
        run.baseline = 0;
      }
      line->height = std::max(line->height, run.size);
      line->baseline = std::max(line->baseline, run.baseline);
      line->runs.push_back(run);
    }

    line->height += pad;
    int w = RoundHalfAway(pen) / 4;
    // An alignment from markup: 1 centre, 2 right, anything else left.
    int a = alignment != -1 ? (alignment == 1 ? kCentre : alignment == 2 ? kRight : 0) : mFlags;
    if (a & kCentre) {
      line->anchorX = mWidth / 2;
      line->xOffset = -w * 0.5f;
    } else if (a & kRight) {
      // Right-aligned lines end one pixel plus the last glyph's outline inside the box.
      line->anchorX = mWidth - RoundHalfAway(lastOutline) - 1;
      line->xOffset = (float)-w;
    } else {
      line->anchorX = RoundHalfAway(lineStartOutline);
      line->xOffset = 0;
    }
    // firstShift is in units, so a quarter of it is pixels; half a pixel is added to every line.
    line->xOffset += firstShift * 0.25f + 0.5f;
    // An alignment tag applies from the next line, since this line ended on it.
    if (endedOnAlignment) alignment = mMarkup.GetAlignment();
    mTotalHeight += line->height;
    mLines.push_back(line);
  }

  if (mFlags & kVerticalCentre) {
    mVerticalAnchor = mHeight / 2;
    mVerticalOffset = -mTotalHeight * 0.5f;
  } else if (mFlags & kBottom) {
    mVerticalAnchor = mHeight;
    mVerticalOffset = (float)-mTotalHeight;
  } else {
    mVerticalAnchor = 0;
    mVerticalOffset = 0;
  }
}

TStr TTextLayout::GetLinkAt(int px, int py, int spacing) const {
  // y starts at the block's top even when scrolled, so the scroll line is tested as the first
  // line.
  float y = mVerticalAnchor + mVerticalOffset;
  for (size_t i = std::max(0, (int)mScroll); i < mLines.size(); i++) {
    const TTextLine& line = *mLines[i];
    // A line's hit band includes the spacing above it; the first run whose half-open pixel span
    // holds px wins, and a run without a link yields its empty linkId.
    if (y - spacing <= py && py < y + line.height) {
      for (const TTextRun& run : line.runs) {
        if (line.anchorX + run.startX + line.xOffset <= px && px < line.anchorX + run.endX + line.xOffset)
          return run.linkId;
      }
    }
    y += line.height + spacing;
  }
  return TStr();
}

bool TTextLayout::UpdateHoverLink(const TVec2* point, int spacing) {
  // A null point clears the hover; true only when the hovered link differs from before.
  TStr link = point ? GetLinkAt((int)point->x, (int)point->y, spacing) : TStr();
  if (link == mHoverLink) return false;
  mHoverLink = link;
  return true;
}

void TTextLayout::GetBounds(TRect& bounds, float scale) const {
  // left starts at the int maximum so any line lowers it; with no runs on any line it falls back
  // to 0.
  int left = 2147483647, right = 0;
  for (size_t i = std::max(0, (int)mScroll); i < mLines.size(); i++) {
    const TTextLine& line = *mLines[i];
    if (line.runs.empty()) continue;
    // Only the offset and run positions are scaled; anchorX stays in unscaled pixels.
    float offset = line.anchorX + line.xOffset * scale;
    left = std::min(left, (int)(line.runs.front().startX * scale + offset));
    right = std::max(right, (int)(line.runs.back().endX * scale + offset));
  }
  bounds.left = left == 2147483647 ? 0 : left;
  bounds.right = right;
  bounds.top = mVerticalAnchor + (int)(mVerticalOffset * scale);
  bounds.bottom = bounds.top + (int)(mTotalHeight * scale);
}
