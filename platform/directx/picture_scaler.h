// Bilinear scaling of an emulated display mode's frame onto the real screen, by parts. Every
// picture pixel is a function of the whole frame (its sample point and weights come from its own
// position alone), so a part of the picture computed after a change of the frame equals that
// part of a full rescale: a changed rectangle costs only the picture pixels that depend on it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/win32.h"

namespace dx {

class TPictureScaler {
 public:
  // A frame of frameWidth x frameHeight shown as a picture of pictureWidth x pictureHeight.
  void SetSizes(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight);
  bool Matches(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight) const;

  // The picture pixels whose value depends on the frame pixels `changed` (empty when none).
  RECT PictureFor(const RECT& changed) const;
  // The frame pixels that the picture pixels `part` read.
  RECT FrameFor(const RECT& part) const;

  // Computes the picture pixels `part` from `frame`, which holds the frame pixels `frameRect`
  // (at least FrameFor(part)) as ARGB rows `framePitch` pixels apart. `out` points at the
  // picture pixel (part.left, part.top); its rows are `outPitch` pixels apart.
  void Scale(const uint32_t* frame, const RECT& frameRect, int framePitch, const RECT& part, uint32_t* out,
             int outPitch);

 private:
  // For each picture pixel along one axis: the two frame pixels it lies between and the weight
  // of the second (0..255; repeated in each byte, as the row kernels take it).
  struct Axis {
    std::vector<int32_t> first, second;
    std::vector<uint32_t> weight;
    void Build(int frameSize, int pictureSize);
    int FirstReading(int from) const;  // the first picture pixel that reads frame pixel `from` or later
    int LastReading(int to) const;     // the last picture pixel that reads frame pixel `to` or earlier
  };
  int mFrameWidth = 0, mFrameHeight = 0, mPictureWidth = 0, mPictureHeight = 0;
  Axis mX, mY;
  // Scratch: column indices relative to the source, and two rows interpolated across.
  std::vector<int32_t> mFirst, mSecond;
  std::vector<uint32_t> mRows[2];
};

}  // namespace dx
