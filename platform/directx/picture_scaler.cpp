// Bilinear scaling by parts of an emulated mode's frame; see picture_scaler.h. The picture
// pixel d of an axis samples the frame at (d + 0.5) x frame / picture - 0.5 (pixel centres
// matched, edges repeated), weights in 1/256; the rasteriser's row kernels do the arithmetic.
#include "platform/directx/picture_scaler.h"

#include <algorithm>

#include "platform/directx/rasterizer_rows.h"

namespace dx {

// Each picture pixel's sample point is worked out from its own index alone, so the tables cover
// the whole axis once and are shared by every later Scale. For a 320-pixel frame shown as 640: d =
// 1 gives at = 3 x 320 x 128 / 640 - 128 = 64, so frame pixels 0 and 1 with weight 64
// (0x40404040).
void TPictureScaler::Axis::Build(int frameSize, int pictureSize) {
  first.assign((size_t)pictureSize, 0);
  second.assign((size_t)pictureSize, 0);
  weight.assign((size_t)pictureSize, 0);
  for (int d = 0; d < pictureSize; ++d) {
    int64_t at = (int64_t)(2 * d + 1) * frameSize * 128 / pictureSize - 128;  // in 1/256 of a frame pixel
    // Rounds toward minus infinity so that the fraction below stays in 0..255 for negative sample
    // points too.
    int64_t whole = at >= 0 ? at / 256 : -((-at + 255) / 256);
    uint32_t fraction = (uint32_t)(at - whole * 256);
    // Sample points before the first centre or past the last repeat the edge pixel with weight 0:
    // for the 320-to-640 case, d = 0 gives at = -64 and reads pixel 0 alone.
    if (whole < 0) {
      whole = 0, fraction = 0;
    } else if (whole >= frameSize - 1) {
      whole = frameSize - 1, fraction = 0;
    }
    first[(size_t)d] = (int32_t)whole;
    // The clamp keeps a 1-pixel frame at index 0 for both readings.
    second[(size_t)d] = (int32_t)std::min<int64_t>(whole + 1, frameSize - 1);
    weight[(size_t)d] = fraction * 0x01010101u;
  }
}

int TPictureScaler::Axis::FirstReading(int from) const {
  // Valid because `second` never decreases along the axis, as the sample point grows with d.
  return (int)(std::lower_bound(second.begin(), second.end(), from) - second.begin());
}

int TPictureScaler::Axis::LastReading(int to) const {
  return (int)(std::upper_bound(first.begin(), first.end(), to) - first.begin()) - 1;
}

void TPictureScaler::SetSizes(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight) {
  if (Matches(frameWidth, frameHeight, pictureWidth, pictureHeight)) return;
  // A frame of at least 1 pixel keeps frameSize - 1 from going negative in Build; a picture of 0
  // pixels leaves empty tables.
  mFrameWidth = std::max(frameWidth, 1);
  mFrameHeight = std::max(frameHeight, 1);
  mPictureWidth = std::max(pictureWidth, 0);
  mPictureHeight = std::max(pictureHeight, 0);
  mX.Build(mFrameWidth, mPictureWidth);
  mY.Build(mFrameHeight, mPictureHeight);
}

bool TPictureScaler::Matches(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight) const {
  return frameWidth == mFrameWidth && frameHeight == mFrameHeight && pictureWidth == mPictureWidth &&
         pictureHeight == mPictureHeight;
}

RECT TPictureScaler::PictureFor(const RECT& changed) const {
  RECT c{std::max<LONG>(changed.left, 0), std::max<LONG>(changed.top, 0), std::min<LONG>(changed.right, mFrameWidth),
         std::min<LONG>(changed.bottom, mFrameHeight)};
  // An empty result here keeps FirstReading and LastReading from being asked about pixels outside
  // the frame.
  if (c.left >= c.right || c.top >= c.bottom || mPictureWidth == 0 || mPictureHeight == 0) return RECT{0, 0, 0, 0};
  RECT p{mX.FirstReading(c.left), mY.FirstReading(c.top), mX.LastReading(c.right - 1) + 1,
         mY.LastReading(c.bottom - 1) + 1};
  if (p.left >= p.right || p.top >= p.bottom) return RECT{0, 0, 0, 0};
  return p;
}

RECT TPictureScaler::FrameFor(const RECT& part) const {
  if (part.left >= part.right || part.top >= part.bottom) return RECT{0, 0, 0, 0};
  // Precondition: `part` lies inside the picture, as these index the tables directly.
  return RECT{mX.first[(size_t)part.left], mY.first[(size_t)part.top], mX.second[(size_t)part.right - 1] + 1,
              mY.second[(size_t)part.bottom - 1] + 1};
}

void TPictureScaler::Scale(const uint32_t* frame, const RECT& frameRect, int framePitch, const RECT& part,
                           uint32_t* out, int outPitch) {
  int n = part.right - part.left;
  if (n <= 0 || part.top >= part.bottom) return;
  const RowKernels& k = GetRowKernels(512);
  mFirst.resize((size_t)n);
  mSecond.resize((size_t)n);
  for (int i = 0; i < n; ++i) {
    // Made relative to frameRect so the row kernels index straight into the patch's rows.
    mFirst[(size_t)i] = mX.first[(size_t)(part.left + i)] - frameRect.left;
    mSecond[(size_t)i] = mX.second[(size_t)(part.left + i)] - frameRect.left;
  }
  const uint32_t* weights = mX.weight.data() + part.left;
  // Frame rows of the two cached interpolated rows; -1 marks an empty slot, as frame rows are
  // never negative.
  int key[2] = {-1, -1};
  // The frame row interpolated across into a slot, keeping the slot of `keep`.
  auto rowFor = [&](int row, int keep) {
    if (key[0] == row) return 0;
    if (key[1] == row) return 1;
    // Evicts the slot not holding `keep`, so the other row of the current pair survives.
    int slot = key[0] == keep ? 1 : 0;
    mRows[slot].resize((size_t)n);
    k.lerpGather(mRows[slot].data(), frame + (size_t)(row - frameRect.top) * framePitch, mFirst.data(),
                 mSecond.data(), weights, n);
    key[slot] = row;
    return slot;
  };
  for (int y = part.top; y < part.bottom; ++y) {
    int top = mY.first[(size_t)y], bottom = mY.second[(size_t)y];
    uint32_t fy = mY.weight[(size_t)y] & 0xFF;
    int a = rowFor(top, bottom);
    // A zero vertical weight needs no second row: this covers the clamped edges, where top and
    // bottom are the same row.
    int b = fy ? rowFor(bottom, top) : a;
    k.writeRow(out + (size_t)(y - part.top) * outPitch, mRows[a].data(), mRows[b].data(), fy, 0xFFFFFFFFu, -1, n);
  }
}

}  // namespace dx
