// The scaler of an emulated display mode's picture: parts computed after changes of the frame
// give the same picture, pixel for pixel, as one full rescale; the scaling is bilinear.
#include "platform/directx/picture_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Sizes {
  int frameWidth, frameHeight, pictureWidth, pictureHeight;
};

// "800x600To960x720": the frame's size, then the picture's.
std::string NameOf(const Sizes& s) {
  return std::to_string(s.frameWidth) + "x" + std::to_string(s.frameHeight) + "To" + std::to_string(s.pictureWidth) +
         "x" + std::to_string(s.pictureHeight);
}
void PrintTo(const Sizes& s, std::ostream* out) { *out << NameOf(s); }

std::vector<uint32_t> Full(dx::TPictureScaler& scaler, const std::vector<uint32_t>& frame, const Sizes& s) {
  std::vector<uint32_t> picture((size_t)s.pictureWidth * s.pictureHeight, 0);
  scaler.Scale(frame.data(), RECT{0, 0, s.frameWidth, s.frameHeight}, s.frameWidth,
               RECT{0, 0, s.pictureWidth, s.pictureHeight}, picture.data(), s.pictureWidth);
  return picture;
}

class PictureScalerTest : public ::testing::TestWithParam<Sizes> {};

// Random changes of random rectangles (single pixels, rows, columns, blocks, edges), each shown
// by scaling only the part of the picture that depends on it, from a copy of the changed pixels
// and one pixel around them, as the present does.
TEST_P(PictureScalerTest, PartsAfterChangesMatchOneFullRescale) {
  Sizes s = GetParam();
  std::mt19937 random(7);
  std::vector<uint32_t> frame((size_t)s.frameWidth * s.frameHeight);
  for (uint32_t& p : frame) p = 0xFF000000u | (random() & 0xFFFFFFu);
  dx::TPictureScaler scaler;
  scaler.SetSizes(s.frameWidth, s.frameHeight, s.pictureWidth, s.pictureHeight);
  std::vector<uint32_t> shown = Full(scaler, frame, s);
  for (int change = 0; change < 60; ++change) {
    int w = 1 + (int)(random() % (change % 3 == 0 ? 1 : 120)), h = 1 + (int)(random() % (change % 4 == 0 ? 1 : 90));
    if (change % 10 == 9) w = s.frameWidth;
    RECT c;
    c.left = (LONG)(random() % (uint32_t)(s.frameWidth - std::min(w, s.frameWidth) + 1));
    c.top = (LONG)(random() % (uint32_t)(s.frameHeight - std::min(h, s.frameHeight) + 1));
    if (change % 7 == 0) c.left = s.frameWidth - std::min(w, s.frameWidth);  // at the right edge
    if (change % 5 == 0) c.top = 0;
    c.right = c.left + std::min(w, s.frameWidth);
    c.bottom = c.top + std::min(h, s.frameHeight);
    for (LONG y = c.top; y < c.bottom; ++y)
      for (LONG x = c.left; x < c.right; ++x) frame[(size_t)y * s.frameWidth + x] = 0xFF000000u | (random() & 0xFFFFFFu);
    RECT copied{std::max<LONG>(c.left - 1, 0), std::max<LONG>(c.top - 1, 0), std::min<LONG>(c.right + 1, s.frameWidth),
                std::min<LONG>(c.bottom + 1, s.frameHeight)};
    int cw = copied.right - copied.left;
    std::vector<uint32_t> patch((size_t)cw * (copied.bottom - copied.top));
    for (LONG y = copied.top; y < copied.bottom; ++y)
      std::copy_n(frame.data() + (size_t)y * s.frameWidth + copied.left, cw, patch.data() + (size_t)(y - copied.top) * cw);
    RECT part = scaler.PictureFor(c);
    RECT needs = scaler.FrameFor(part);
    ASSERT_GE(needs.left, copied.left);
    ASSERT_GE(needs.top, copied.top);
    ASSERT_LE(needs.right, copied.right);
    ASSERT_LE(needs.bottom, copied.bottom);
    scaler.Scale(patch.data(), copied, cw, part, shown.data() + (size_t)part.top * s.pictureWidth + part.left,
                 s.pictureWidth);
  }
  std::vector<uint32_t> expected = Full(scaler, frame, s);
  ASSERT_EQ(shown.size(), expected.size());
  size_t differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i];
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureScalerTest,
                         ::testing::Values(Sizes{800, 600, 960, 720}, Sizes{800, 600, 1024, 768},
                                           Sizes{800, 600, 1440, 1080}, Sizes{800, 600, 800, 600},
                                           Sizes{800, 600, 640, 480}, Sizes{64, 48, 1366, 768}),
                         [](const ::testing::TestParamInfo<Sizes>& info) { return NameOf(info.param); });

// A sharp edge of the frame becomes a ramp of in-between colours; flat areas stay flat; the
// same size copies the frame.
TEST(PictureScalerBilinearTest, EdgesRampAndFlatAreasStayFlat) {
  const int fw = 8, fh = 4, pw = 32, ph = 16;
  std::vector<uint32_t> frame((size_t)fw * fh);
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < fw; ++x) frame[(size_t)y * fw + x] = x < fw / 2 ? 0xFF000000u : 0xFFFFFFFFu;
  dx::TPictureScaler scaler;
  scaler.SetSizes(fw, fh, pw, ph);
  std::vector<uint32_t> picture = Full(scaler, frame, Sizes{fw, fh, pw, ph});
  std::vector<int> row;
  for (int x = 0; x < pw; ++x) row.push_back((int)(picture[(size_t)5 * pw + x] & 0xFF));
  EXPECT_EQ(row.front(), 0);
  EXPECT_EQ(row.back(), 255);
  int between = 0;
  for (int x = 1; x < pw; ++x) {
    EXPECT_GE(row[(size_t)x], row[(size_t)x - 1]) << x;
    between += row[(size_t)x] > 0 && row[(size_t)x] < 255;
  }
  EXPECT_EQ(between, 4);  // the four picture pixels whose middles lie between the two texel middles
  for (int y = 0; y < ph; ++y) EXPECT_EQ(picture[(size_t)y * pw + 2], 0xFF000000u) << y;

  dx::TPictureScaler same;
  same.SetSizes(fw, fh, fw, fh);
  EXPECT_EQ(Full(same, frame, Sizes{fw, fh, fw, fh}), frame);
}

}  // namespace
