// The text sprite draws like any sprite (children below layer 0, own texture, text, the rest);
// the text takes the drawing transform's rotation about the sprite's anchor.
#include "core/graphics/text/text_sprite.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/graphics/texture.h"

TClassId TTextSprite::ClassId() {
  // The address of this function-local static is distinct from any other object's and fixed for
  // the run, so it serves as the class's identifier.
  static const char token = 0;
  return &token;
}

std::shared_ptr<TTextSprite> TTextSprite::Create(uint32_t width, uint32_t height, int alignment,
                                                 TStr fontName, int fontSize,
                                                 const TColor& colour, int32_t layer) {
  std::shared_ptr<TTextSprite> sprite(new TTextSprite(width, height, layer));
  sprite->SetColor(colour);
  // Alignment 0 and an empty font name leave the layout's defaults from the constructor.
  if (alignment) sprite->SetAlignment(alignment);
  if (!fontName.IsEmpty()) sprite->SetFont(fontName);
  sprite->SetFontSize(fontSize);
  return sprite;
}

TTextSprite::TTextSprite(uint32_t width, uint32_t height, int32_t layer)
    : TSprite(layer), mWidth(width), mHeight(height) {
  // The layout takes int sizes, so dimensions above INT_MAX are clamped; it starts with empty
  // text, flags 0, size 10 and colour (0, 0, 0, 1).
  mLayout = TTextLayout::Create(TStr(), (int)std::min<uint32_t>(width, INT_MAX),
                                (int)std::min<uint32_t>(height, INT_MAX), 0, TStr(), 10,
                                TColor(0, 0, 0, 1));
  mLayout->SetSpriteMode(true);
}

// The sprite owns its layout and frees it here.
TTextSprite::~TTextSprite() { TTextLayout::Destroy(mLayout); }

void TTextSprite::SetAlignment(int alignment) {
  mAlignment = alignment;
  mLayout->SetFlags(alignment);
  // The anchor follows the alignment on each axis: 0, half or all of the box; e.g. width 200
  // centred gives x 100.
  mAnchor = TVec2();
  if (alignment & TTextLayout::kCentre) mAnchor.x = mWidth * 0.5f;
  else if (alignment & TTextLayout::kRight) mAnchor.x = (float)mWidth;
  if (alignment & TTextLayout::kVerticalCentre) mAnchor.y = mHeight * 0.5f;
  else if (alignment & TTextLayout::kBottom) mAnchor.y = (float)mHeight;
}

void TTextSprite::SetBoxSize(uint32_t width, uint32_t height) {
  mWidth = width;
  mHeight = height;
  mLayout->SetSize((int)std::min<uint32_t>(width, INT_MAX), (int)std::min<uint32_t>(height, INT_MAX));
  // Recomputes the anchor from the new box.
  SetAlignment(mAlignment);
}

void TTextSprite::Draw(const TDrawSpec& parent, uint32_t depth) {
  if (!IsVisible()) return;
  TDrawSpec spec = GetDrawSpec().Combine(parent);
  std::vector<std::shared_ptr<TSprite>> children;
  // Depth 0 draws no children; each child gets one less.
  if (depth != 0) children = GetChildren();
  size_t i = 0;
  // Children with negative layers draw below the texture and text only up to the first
  // non-negative one; any later negative child draws above the text.
  for (; i < children.size() && children[i]->GetLayer() < 0; ++i) children[i]->Draw(spec, depth - 1);
  if (GetTexture()) GetTexture()->Draw(spec);
  // Rotation in degrees from the matrix's first row; e.g. m[0][0] 0 and m[0][1] 1 give 90.
  float angle = (float)(std::atan2(spec.mMatrix.m[0][1], spec.mMatrix.m[0][0]) * 360.0 / (2 * M_PI));
  // Laying out again costs a pass, so only a changed angle or anchor is handed on.
  if (angle != mDrawnAngle || mAnchor != mDrawnAnchor) {
    // The anchor is cut to whole pixels before it becomes the rotation origin.
    mLayout->SetRotation(angle, (float)(int)mAnchor.x, (float)(int)mAnchor.y);
    mDrawnAngle = angle;
    mDrawnAnchor = mAnchor;
  }
  mLayout->Draw(spec, (int)mWidth, (int)mHeight, spec.mColor, (int)depth);
  for (; i < children.size(); ++i) children[i]->Draw(spec, depth - 1);
}

TRect TTextSprite::GetRect(const TDrawSpec& parent) {
  TDrawSpec spec = GetDrawSpec().Combine(parent);
  const TDrawSpec& own = GetDrawSpec();
  // Without an explicit origin the box is centred on the sprite's position.
  TVec2 origin = (own.mFlags & TDrawSpec::kOrigin) ? own.mOrigin : TVec2(-(float)mWidth * 0.5f, -(float)mHeight * 0.5f);
  const TVec2 corners[4] = {origin, origin + TVec2((float)mWidth, 0), origin + TVec2(0, (float)mHeight),
                            origin + TVec2((float)mWidth, (float)mHeight)};
  // Bounds of all four transformed corners, so a rotated box yields its enclosing rectangle;
  // non-empty child rects are added.
  float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
  for (const TVec2& c : corners) {
    TVec2 p = c * spec.mMatrix;
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  TRect bounds((int32_t)left, (int32_t)top, (int32_t)right, (int32_t)bottom);
  for (auto& child : GetChildren()) {
    TRect r = child->GetRect(spec);
    if (!r.IsEmpty()) bounds = bounds.Union(r);
  }
  return bounds;
}

bool TTextSprite::HitTest(const TVec2& point, int threshold) {
  // floor rather than truncation keeps -0.5 in pixel -1, not 0.
  return GetRect(TDrawSpec()).Contains((int32_t)std::floor(point.x), (int32_t)std::floor(point.y));
}
