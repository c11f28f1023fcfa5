// The image readers and their decoding glue: PNG of every colour type, JPEG through the file
// source with its error manager, JPEG-2000 through OpenJPEG, and damaged files of each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/file.h"
#include "core/base/log.h"
#include "core/graphics/images/image_limits.h"
#include "core/graphics/images/image_reader.h"
#include "core/graphics/images/jpeg2000.h"
#include "core/graphics/images/png_image.h"
#include "tests/core/graphics/image_fixtures.h"
#include "tests/support/host_file.h"
#include "tests/support/short_memory.h"
#include "tests/support/temp_folder.h"

namespace {

// Reads the pixel at (x, y) from a buffer whose rows are `side` pixels of 4 bytes each, with byte
// 0 as the lowest byte of the result. Bytes 1E 14 0A FF come out as 0xFF0A141E, so the readers'
// buffers hold blue, green, red, alpha in that order.
uint32_t Px(const unsigned char* pixels, int side, int x, int y) {
  const unsigned char* p = pixels + ((size_t)y * side + x) * 4;
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Each test gets its own temporary folder. Files are written at their plain host path, and the
// readers are given the form that Path returns.
class ImageTest : public ::testing::Test {
 protected:
  // Readers always receive this "::"-prefixed name. Writers such as WritePng take mTemp.File
  // directly, so the two forms must not be swapped.
  std::string Path(const std::string& name) { return "::" + mTemp.File(name); }
  // Writes the bytes verbatim in binary mode (an empty string gives an empty file) and returns the
  // name a reader takes.
  std::string Put(const std::string& name, const std::string& bytes) {
    std::ofstream(mTemp.File(name), std::ios::binary) << bytes;
    return Path(name);
  }
  // Reads back a file written into the temporary folder, so a test can damage a good file byte by
  // byte.
  std::string Slurp(const std::string& name) { return ReadHostFile(mTemp.File(name)); }
  TempFolder mTemp;
};

// Collects the outputs of one read. The destructor hands whatever pixels the reader left to
// FreeImagePixels, so a case that stops at an ASSERT still releases its buffer.
struct Decoded {
  bool ok = false;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0, side = 0;
  bool alpha = false;
  uint32_t key = 0;
  ~Decoded() { FreeImagePixels(pixels); }
  // Reads through the same 4-byte stride the reader reported in `side`, not the image width.
  uint32_t At(int x, int y) const { return Px(pixels, side, x, y); }
};

// Passes the outputs in the order ReadPngImage takes them. The key colour goes to `key` and the
// has-alpha answer to `alpha`.
void ReadPng(const std::string& path, Decoded* d) {
  d->ok = ReadPngImage(path.c_str(), &d->pixels, &d->width, &d->height, &d->side, &d->key, &d->alpha);
}

// A binary PPM made by another tool: its RGB triples, row by row (comment lines skipped).
std::vector<unsigned char> ReadFixturePpm(const std::string& name, int* width, int* height) {
  // Fixtures are found under the source folder that the ORVELLA_SOURCE_DIR environment variable
  // names.
  std::ifstream in(std::string(getenv("ORVELLA_SOURCE_DIR")) + "/tests/core/graphics/fixtures/" + name,
                   std::ios::binary);
  std::string line, header;
  // The first three lines that are not comments form the header: magic, size and maximum value.
  // The first byte after them starts the binary pixel data. For "P6\n7 5\n255\n" the header is "P6
  // 7 5 255 ".
  for (int seen = 0; seen < 3 && std::getline(in, line);)
    if (!line.empty() && line[0] != '#') {
      header += line + " ";
      ++seen;
    }
  *width = *height = 0;
  // If the header does not parse, width and height stay 0 and the vector below is empty.
  sscanf(header.c_str(), "P6 %d %d", width, height);
  // Three bytes per pixel, row by row; 7 x 5 gives 105 bytes.
  std::vector<unsigned char> rgb((size_t)*width * (size_t)*height * 3);
  in.read((char*)rgb.data(), (std::streamsize)rgb.size());
  return rgb;
}

// The whole fixture file as raw bytes, for feeding a reader unchanged.
std::string ReadFixture(const std::string& name) {
  return ReadHostFile(std::string(getenv("ORVELLA_SOURCE_DIR")) + "/tests/core/graphics/fixtures/" + name);
}

// The sYCC images of the fixture folder: 7 x 5, luma at full size, chroma at 1 / step.
Jp2Spec SyccImage(int step) {
  // An 8-bit unsigned 7 x 5 JP2 whose two chroma components are subsampled by `step` in both
  // directions.
  Jp2Spec s = Jp2(OPJ_CODEC_JP2, 7, 5, 8, false, OPJ_CLRSPC_SYCC, {});
  s.steps = {1, step, step};
  // Rounds up so a partial last cell still gets a sample. Step 2 gives 4 x 3 = 12 chroma samples;
  // step 1 gives 35.
  int cw = (7 + step - 1) / step, ch = (5 + step - 1) / step;
  std::vector<int> y, cb, cr;
  // Luma runs 40, 45, ..., 210 across the 35 pixels.
  for (int i = 0; i < 35; ++i) y.push_back(40 + i * 5);
  for (int i = 0; i < cw * ch; ++i) {
    // `%` binds before `+`, so cb stays within 60..209 and cr within 31..200. For i = 10, cb is 60
    // + 170 % 150 = 80 and cr is 200 - 130 % 170 = 70. These values must stay as they are to keep
    // matching the PPM references.
    cb.push_back(60 + i * 17 % 150);
    cr.push_back(200 - i * 13 % 170);
  }
  s.comps = {y, cb, cr};
  return s;
}

// Largest difference of one colour byte between a decoded buffer and RGB triples.
int LargestDifference(const unsigned char* pixels, int side, const std::vector<unsigned char>& rgb, int width,
                      int height, bool argb) {
  // Returns the worst single-byte error over the three colour channels and ignores alpha.
  int worst = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int i = 0; i < 3; ++i) {
        // With `argb` set, the decoded bytes are in blue, green, red order, so channel i of the
        // triple is found at byte 2 - i. Otherwise bytes are compared in red, green, blue order.
        int got = argb ? pixels[((size_t)y * side + x) * 4 + (2 - i)] : pixels[((size_t)y * side + x) * 4 + i];
        worst = std::max(worst, std::abs(got - rgb[((size_t)y * width + x) * 3 + i]));
      }
  return worst;
}

}  // namespace

// Every PNG colour type and depth must land in the same packed form that Px returns, with alpha in
// the top byte.
TEST_F(ImageTest, PngColourTypesDecodeToArgb) {
  const struct {
    const char* what;
    PngSpec spec;
    std::vector<uint32_t> want;  // the first row's pixels
    bool alpha;
    uint32_t key;
  } cases[] = {
      {"rgb 8", Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 200, 100, 0}), {0xFF0A141E, 0xFFC86400}, false, 0},
      {"rgba 8", Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 40, 1, 2, 3, 255}), {0x280A141E, 0xFF010203}, true, 0},
      {"grey 8", Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 77}), {0xFF000000, 0xFF4D4D4D}, false, 0},
      {"grey 16", Png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xFF, 0x00}), {0xFF121212, 0xFFFFFFFF}, false, 0},
      {"grey alpha", Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 7}), {0x075A5A5A}, true, 0},
      {"grey 1 bit", Png(3, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}), {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}, false, 0},
      {"rgb 16", Png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x80, 1, 0x40, 2, 0x20, 3}), {0xFF804020}, false, 0},
      {"rgba 16", Png(1, 1, PNG_COLOR_TYPE_RGBA, 16, {1, 0, 2, 0, 3, 0, 4, 0}), {0x04010203}, true, 0},
  };
  for (const auto& c : cases) {
    std::string path = Path(std::string(c.what) + ".png");
    // Written at the host path but read through the prefixed name, so the read goes through the
    // same file layer the game uses.
    ASSERT_TRUE(WritePng(mTemp.File(std::string(c.what) + ".png"), c.spec)) << c.what;
    Decoded d;
    ReadPng(path, &d);
    ASSERT_TRUE(d.ok) << c.what;
    EXPECT_EQ(d.alpha, c.alpha) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what;
    for (size_t x = 0; x < c.want.size(); ++x) EXPECT_EQ(d.At((int)x, 0), c.want[x]) << c.what << " x " << x;
  }
}

// The 4-bit palette bytes 0x01 0x20 hold indices 0, 1 and 2. The alpha table covers only entries 0
// and 1, so entry 2 is expected to come out opaque.
TEST_F(ImageTest, PngTransparencyChunksBecomeAlphaAndKeyColour) {
  PngSpec palette = Png(3, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20});
  palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  palette.paletteAlpha = {128, 255};
  ASSERT_TRUE(WritePng(mTemp.File("pal.png"), palette));
  Decoded p;
  ReadPng(Path("pal.png"), &p);
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.alpha);
  // Palette entry 0 is red, with its table alpha of 128 (0x80).
  EXPECT_EQ(p.At(0, 0), 0x80FF0000u);
  EXPECT_EQ(p.At(1, 0), 0xFF00FF00u);
  EXPECT_EQ(p.At(2, 0), 0xFF0000FFu);

  // With no transparency table the same palette is opaque, and the alpha flag is false.
  palette.paletteAlpha.clear();
  ASSERT_TRUE(WritePng(mTemp.File("opaque.png"), palette));
  Decoded o;
  ReadPng(Path("opaque.png"), &o);
  ASSERT_TRUE(o.ok);
  EXPECT_FALSE(o.alpha);
  EXPECT_EQ(o.At(0, 0), 0xFFFF0000u);

  // An RGB key colour of 1, 2, 3 makes the first pixel fully transparent and turns the alpha flag
  // on, while 9, 9, 9 stays opaque.
  PngSpec keyed = Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 9, 9, 9});
  keyed.keyColour = true;
  keyed.key.red = 1;
  keyed.key.green = 2;
  keyed.key.blue = 3;
  ASSERT_TRUE(WritePng(mTemp.File("key.png"), keyed));
  Decoded k;
  ReadPng(Path("key.png"), &k);
  ASSERT_TRUE(k.ok);
  EXPECT_TRUE(k.alpha);
  // The key is packed with red in the low byte (0x030201). This is the reverse of the pixel
  // packing just below, where red sits in byte 2.
  EXPECT_EQ(k.key, 0x030201u);
  EXPECT_EQ(k.At(0, 0), 0x00010203u);
  EXPECT_EQ(k.At(1, 0), 0xFF090909u);
}

// A file gamma of 1.0 is brightened for the screen. A file already at 1 / 2.2 passes through,
// within one step.
TEST_F(ImageTest, PngGammaIsCorrectedForTheScreen) {
  PngSpec linear = Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {128});
  linear.gamma = 1.0;
  ASSERT_TRUE(WritePng(mTemp.File("linear.png"), linear));
  Decoded d;
  ReadPng(Path("linear.png"), &d);
  ASSERT_TRUE(d.ok);
  int v = (int)(d.At(0, 0) & 0xFF);
  EXPECT_NEAR(v, 186, 2);  // 255 * (128/255)^(1/2.2)
  linear.gamma = 1 / 2.2;
  ASSERT_TRUE(WritePng(mTemp.File("screen.png"), linear));
  Decoded s;
  ReadPng(Path("screen.png"), &s);
  EXPECT_NEAR((int)(s.At(0, 0) & 0xFF), 128, 1);
}

// The buffer side is the smallest power of two at least as large as the longer edge: 100 x 37
// gives 128, 3 x 17 gives 32 and 1 x 1 gives 1. The image sits at the top left.
TEST_F(ImageTest, BuffersAreSquarePowersOfTwoWithTheImageTopLeft) {
  const struct {
    int w, h, side;
  } sizes[] = {{100, 30, 128}, {100, 37, 128}, {1, 1, 1}, {256, 256, 256}, {3, 17, 32}};
  for (const auto& s : sizes) {
    PngSpec spec = Png(s.w, s.h, PNG_COLOR_TYPE_GRAY, 8, std::vector<unsigned char>((size_t)s.w * s.h, 200));
    ASSERT_TRUE(WritePng(mTemp.File("size.png"), spec));
    Decoded d;
    ReadPng(Path("size.png"), &d);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, s.w);
    EXPECT_EQ(d.height, s.h);
    EXPECT_EQ(d.side, s.side) << s.w << "x" << s.h;
    EXPECT_EQ(d.At(s.w - 1, s.h - 1), 0xFFC8C8C8u);
    // Past the image, the padding is all zero, alpha included. It is checked only where there is
    // padding.
    if (s.w < s.side) {
      EXPECT_EQ(d.At(s.w, 0), 0u);
    }
    if (s.h < s.side) {
      EXPECT_EQ(d.At(0, s.h), 0u);
    }
  }
}

// Each damaged or missing PNG must make LoadPngImage return 0 and leave the pixel pointer null.
TEST_F(ImageTest, DamagedPngsFailWithNothingAllocated) {
  PngSpec spec = Png(8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<unsigned char>(8 * 8 * 3, 7));
  ASSERT_TRUE(WritePng(mTemp.File("good.png"), spec));
  std::string good = Slurp("good.png");
  std::string crc = good;
  // PNG bytes 29 to 32 are the IHDR chunk's CRC (8-byte signature, 4-byte length, 4-byte type, 13
  // bytes of data), so this flips one bit of that CRC.
  crc[30] ^= 0x40;
  // A 9000-pixel row of 1-bit grey is 9000 / 8 = 1125 bytes. The reader is expected to refuse it
  // as too wide.
  PngSpec wide = Png(9000, 1, PNG_COLOR_TYPE_GRAY, 1, std::vector<unsigned char>(1125, 0));
  ASSERT_TRUE(WritePng(mTemp.File("wide.png"), wide));
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"truncated", Put("cut.png", good.substr(0, good.size() / 2))},
      {"signature only", Put("sig.png", good.substr(0, 8))},
      {"bad crc", Put("crc.png", crc)},
      {"not a png", Put("text.png", "hello, world")},
      {"empty", Put("empty.png", "")},
      {"too wide", Path("wide.png")},
      {"missing", Path("missing.png")},
  };
  for (const auto& c : cases) {
    unsigned char* pixels = (unsigned char*)malloc(16);  // freed first, whatever happens
    int w = -1, h = -1, channels = -1, side = -1;
    bool alpha = false;
    // This goes through LoadPngImage, which also returns a channel count, instead of ReadPngImage.
    EXPECT_EQ(LoadPngImage(c.path.c_str(), &pixels, &w, &h, &channels, &side, &alpha), 0) << c.what;
    EXPECT_EQ(pixels, nullptr) << c.what;
  }
}

// A JPEG row holds packed RGB triples from its start, while the row stride is still side * 4
// bytes. 20 x 10 gives a side of 32.
TEST_F(ImageTest, JpegRowsHoldRgbTriples) {
  std::vector<unsigned char> rgb;
  for (int i = 0; i < 20 * 10; ++i) rgb.insert(rgb.end(), {200, 40, 90});
  std::string jpeg = EncodeJpeg(20, 10, rgb);
  std::string path = Put("a.jpg", jpeg);
  unsigned char* pixels = nullptr;
  int w, h, side;
  ASSERT_TRUE(ReadJpegImage(path.c_str(), &pixels, &w, &h, &side));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(side, 32);
  for (int y : {0, 9}) {
    const unsigned char* row = pixels + (size_t)y * side * 4;
    for (int x : {0, 19}) {
      // A tolerance of 4 allows for lossy coding of the flat colour.
      EXPECT_NEAR(row[x * 3], 200, 4);
      EXPECT_NEAR(row[x * 3 + 1], 40, 4);
      EXPECT_NEAR(row[x * 3 + 2], 90, 4);
    }
    // The byte just after the twentieth triple is zero padding.
    EXPECT_EQ(row[20 * 3], 0);
  }
  FreeImagePixels(pixels);

  // A file that stops early decodes with a supplied end-of-image.
  std::string cut = Put("cut.jpg", jpeg.substr(0, jpeg.size() - 2));
  // Reset before the second read so only the new buffer is freed.
  pixels = nullptr;
  EXPECT_TRUE(ReadJpegImage(cut.c_str(), &pixels, &w, &h, &side));
  FreeImagePixels(pixels);
}

// Each case must return false with a null pointer, and the test process itself must survive.
TEST_F(ImageTest, DamagedJpegsFailInsteadOfEndingTheProcess) {
  std::vector<unsigned char> rgb(16 * 16 * 3, 128);
  std::string jpeg = EncodeJpeg(16, 16, rgb);
  std::string headerOnly = jpeg.substr(0, 120);
  std::string garbled = jpeg;
  // Every third byte from offset 2 up to 198 is set to 0xFF, overwriting the header segments with
  // marker bytes.
  for (size_t i = 2; i < 200 && i < garbled.size(); i += 3) garbled[i] = (char)0xFF;
  std::vector<unsigned char> wideRgb(9000 * 3, 1);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a jpeg", "this is not a picture"},
      {"markers garbled", garbled},
      {"too wide", EncodeJpeg(9000, 1, wideRgb, 50)},
      {"soi only", std::string("\xFF\xD8", 2)},
  };
  for (const auto& c : cases) {
    std::string path = Put("bad.jpg", c.bytes);
    unsigned char* pixels = nullptr;
    int w, h, side;
    EXPECT_FALSE(ReadJpegImage(path.c_str(), &pixels, &w, &h, &side)) << c.what;
    EXPECT_EQ(pixels, nullptr) << c.what;
  }
  // A name that does not exist fails the same way.
  unsigned char* pixels = nullptr;
  int w, h, side;
  EXPECT_FALSE(ReadJpegImage(Path("missing.jpg").c_str(), &pixels, &w, &h, &side));
  // A file that holds only its first 120 bytes may decode or fail. The test only requires that the
  // read returns, and frees a buffer if one is given.
  std::string partial = Put("partial.jpg", headerOnly);
  if (ReadJpegImage(partial.c_str(), &pixels, &w, &h, &side)) FreeImagePixels(pixels);
}

// Calling twice must not add the two formats a second time. An index past the end gives null.
TEST_F(ImageTest, Jpeg2000FormatsAreRegisteredOnce) {
  RegisterJpeg2000Formats();
  RegisterJpeg2000Formats();
  ASSERT_EQ(GetJpeg2000FormatCount(), 2);
  EXPECT_STREQ(GetJpeg2000Format(0)->name, "jp2");
  EXPECT_STREQ(GetJpeg2000Format(0)->description, "JPEG-2000 JP2 File Format Syntax (ISO/IEC 15444-1)");
  EXPECT_STREQ(GetJpeg2000Format(1)->name, "jpc");
  EXPECT_STREQ(GetJpeg2000Format(1)->description, "JPEG-2000 Code Stream Syntax (ISO/IEC 15444-1)");
  EXPECT_EQ(GetJpeg2000Format(2), nullptr);
}

// Each JPEG-2000 component layout maps onto the same packed form, on a 3 x 2 image with a side of
// 4.
TEST_F(ImageTest, Jpeg2000ComponentsMapOntoArgb) {
  auto fill = [](int n, int v) { return std::vector<int>((size_t)n, v); };
  const struct {
    const char* what;
    Jp2Spec spec;
    uint32_t pixel;
    bool alpha;
  } cases[] = {
      {"rgb jp2", Jp2(OPJ_CODEC_JP2, 3, 2, 8, false, OPJ_CLRSPC_SRGB, {fill(6, 10), fill(6, 20), fill(6, 30)}), 0xFF0A141E,
       false},
      {"rgba jp2", Jp2(OPJ_CODEC_JP2, 3, 2, 8, false, OPJ_CLRSPC_SRGB, {fill(6, 10), fill(6, 20), fill(6, 30), fill(6, 40)}, 3),
       0x280A141E, true},
      {"rgba codestream", Jp2(OPJ_CODEC_J2K, 3, 2, 8, false, OPJ_CLRSPC_SRGB, {fill(6, 1), fill(6, 2), fill(6, 3), fill(6, 4)}),
       0x04010203, true},
      {"grey jp2", Jp2(OPJ_CODEC_JP2, 3, 2, 8, false, OPJ_CLRSPC_GRAY, {fill(6, 99)}), 0xFF636363, false},
      {"grey codestream", Jp2(OPJ_CODEC_J2K, 3, 2, 8, false, OPJ_CLRSPC_GRAY, {fill(6, 7)}), 0xFF070707, false},
      {"grey alpha", Jp2(OPJ_CODEC_JP2, 3, 2, 8, false, OPJ_CLRSPC_GRAY, {fill(6, 50), fill(6, 60)}, 1), 0x3C323232, true},
      {"12 bit", Jp2(OPJ_CODEC_JP2, 3, 2, 12, false, OPJ_CLRSPC_GRAY, {fill(6, 0xABC)}), 0xFFABABAB, false},
      {"16 bit", Jp2(OPJ_CODEC_JP2, 3, 2, 16, false, OPJ_CLRSPC_SRGB, {fill(6, 0xFF00), fill(6, 0x1234), fill(6, 0x00FF)}),
       0xFFFF1200, false},
      {"4 bit", Jp2(OPJ_CODEC_J2K, 3, 2, 4, false, OPJ_CLRSPC_GRAY, {fill(6, 0xA)}), 0xFFA0A0A0, false},
      {"signed", Jp2(OPJ_CODEC_J2K, 3, 2, 8, true, OPJ_CLRSPC_GRAY, {fill(6, -128)}), 0xFF000000, false},
  };
  for (const auto& c : cases) {
    std::string name = std::string(c.what) + (c.spec.codec == OPJ_CODEC_JP2 ? ".jp2" : ".j2k");
    ASSERT_TRUE(WriteJp2(mTemp.File(name), c.spec)) << c.what;
    unsigned char* pixels = nullptr;
    int w, h, side;
    // Starts as the opposite of the expected answer, so a reader that never writes `alpha` fails
    // the check.
    bool alpha = !c.alpha;
    ASSERT_TRUE(ReadJp2Image(Path(name).c_str(), &pixels, &w, &h, &side, &alpha)) << c.what;
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(side, 4);
    EXPECT_EQ(alpha, c.alpha) << c.what;
    EXPECT_EQ(Px(pixels, side, 0, 0), c.pixel) << c.what;
    FreeImagePixels(pixels);
  }
}

// Unlike the PNG buffer's zero padding, JPEG-2000 padding repeats the last column across and the
// last row down, out to the 4 x 4 side.
TEST_F(ImageTest, Jpeg2000BordersStretchToTheSide) {
  Jp2Spec s = Jp2(OPJ_CODEC_JP2, 3, 2, 8, false, OPJ_CLRSPC_GRAY, {{1, 2, 3, 4, 5, 6}});
  ASSERT_TRUE(WriteJp2(mTemp.File("edge.jp2"), s));
  unsigned char* pixels = nullptr;
  int w, h, side;
  bool alpha;
  ASSERT_TRUE(ReadJp2Image(Path("edge.jp2").c_str(), &pixels, &w, &h, &side, &alpha));
  const uint32_t want[4][4] = {{1, 2, 3, 3}, {4, 5, 6, 6}, {4, 5, 6, 6}, {4, 5, 6, 6}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Px(pixels, side, x, y), 0xFF000000u | want[y][x] * 0x010101u) << x << "," << y;
  FreeImagePixels(pixels);
}

// A JPEG-2000 file larger than the pixels of the largest picture is none the game can use, and its
// decoder would hold a tile's coded bytes whole: it is not read, said once with its place and
// size, whatever its start holds.
TEST_F(ImageTest, AJpeg2000FilePastTheLargestPicturesPixelsIsNotRead) {
  // Sizes of 0 (the file left as written), one byte past the bound, and 5 GiB, which is beyond 32
  // bits.
  const std::string logs = mTemp.File("logs"), file = mTemp.File("big.jp2");
  SetLogPath(logs.c_str());
  const Jp2Spec s = Jp2(OPJ_CODEC_JP2, 3, 2, 8, false, OPJ_CLRSPC_GRAY, {{1, 2, 3, 4, 5, 6}});
  for (uint64_t size : {(uint64_t)0, (uint64_t)kMaxCodedImageBytes + 1, (uint64_t)5 << 30}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(WriteJp2(file, s));
    if (size) std::filesystem::resize_file(file, size);  // sparse: zeros after the picture
    unsigned char* pixels = nullptr;
    int w, h, side;
    bool alpha;
    // Only the unchanged file reads. Both larger sizes fail before any decoding, whatever their
    // first bytes are.
    EXPECT_EQ(ReadJp2Image(Path("big.jp2").c_str(), &pixels, &w, &h, &side, &alpha), size == 0);
    FreeImagePixels(pixels);
    // The log line gives the host path in quotes, the file's byte count and the bound.
    const std::string line = "Image file \"" + file + "\" (" + std::to_string(size) + " bytes) is larger than " +
                             std::to_string(kMaxCodedImageBytes) + " bytes; it is not read";
    EXPECT_EQ(ReadHostFile(logs + "/logfile.txt").find(line) != std::string::npos, size != 0) << line;
  }
  SetLogPath(nullptr);
}

// Each pixel takes red at its own position and green and blue from the 2 x 2 cell it falls in. (3,
// 1) takes red 7, green 110 (0x6E) and blue 210 (0xD2), giving 0xFF076ED2.
TEST_F(ImageTest, Jpeg2000SubsampledComponentsAreReadAtTheirOwnScale) {
  // Red at full size; green and blue at half size in each direction.
  Jp2Spec s = Jp2(OPJ_CODEC_J2K, 4, 4, 8, false, OPJ_CLRSPC_SRGB,
                  {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {100, 110, 120, 130}, {200, 210, 220, 230}});
  s.steps = {1, 2, 2};
  ASSERT_TRUE(WriteJp2(mTemp.File("sub.j2k"), s));
  unsigned char* pixels = nullptr;
  int w, h, side;
  bool alpha;
  ASSERT_TRUE(ReadJp2Image(Path("sub.j2k").c_str(), &pixels, &w, &h, &side, &alpha));
  EXPECT_EQ(Px(pixels, side, 0, 0), 0xFF0064C8u);
  EXPECT_EQ(Px(pixels, side, 3, 1), 0xFF076ED2u);
  EXPECT_EQ(Px(pixels, side, 2, 3), 0xFF0E82E6u);
  FreeImagePixels(pixels);
}

// Each case must fail with a null pointer.
TEST_F(ImageTest, DamagedJpeg2000FilesFail) {
  Jp2Spec s = Jp2(OPJ_CODEC_JP2, 16, 16, 8, false, OPJ_CLRSPC_SRGB,
                  {std::vector<int>(256, 1), std::vector<int>(256, 2), std::vector<int>(256, 3)});
  ASSERT_TRUE(WriteJp2(mTemp.File("good.jp2"), s));
  std::string good = Slurp("good.jp2");
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"signature only", good.substr(0, 12)},
      {"half", good.substr(0, good.size() / 2)},
      {"not jpeg-2000", "plain text, nothing more"},
      {"codestream marker only", std::string("\xFF\x4F\xFF\x51", 4)},
  };
  for (const auto& c : cases) {
    std::string path = Put("bad.jp2", c.bytes);
    unsigned char* pixels = nullptr;
    int w, h, side;
    bool alpha;
    EXPECT_FALSE(ReadJp2Image(path.c_str(), &pixels, &w, &h, &side, &alpha)) << c.what;
    EXPECT_EQ(pixels, nullptr) << c.what;
  }
}

// Colour boxes that say sYCC give RGB, full-size and half-size chroma alike, as OpenJPEG's own
// decoder converts them.
TEST_F(ImageTest, Jpeg2000SyccBecomesRgb) {
  // Step 1 is compared with the 4:4:4 reference and step 2 with the 4:2:0 one. Both are in blue,
  // green, red byte order (argb true), within one step, and fully opaque.
  for (int step : {1, 2}) {
    std::string name = "sycc" + std::to_string(step) + ".jp2";
    ASSERT_TRUE(WriteJp2(mTemp.File(name), SyccImage(step)));
    int refWidth = 0, refHeight = 0;
    std::vector<unsigned char> reference =
        ReadFixturePpm(step == 1 ? "sycc444.ppm" : "sycc420.ppm", &refWidth, &refHeight);
    ASSERT_EQ(refWidth, 7);
    ASSERT_EQ(refHeight, 5);
    Decoded d;
    d.ok = ReadJp2Image(Path(name).c_str(), &d.pixels, &d.width, &d.height, &d.side, &d.alpha);
    ASSERT_TRUE(d.ok) << step;
    EXPECT_LE(LargestDifference(d.pixels, d.side, reference, 7, 5, true), 1) << step;
    EXPECT_EQ(d.At(0, 0) >> 24, 0xFFu);
  }
}

// Samples of a subsampled component sit at multiples of its step on the reference grid: an
// image starting at an odd position takes the first sample for its first two columns.
TEST_F(ImageTest, Jpeg2000SubsampledComponentsFollowTheOrigins) {
  // 4 x 4 pixels at (1, 1): red at full size; green and blue at half size, whose cells cover
  // the grid from 2 on (component origin 1) in both directions.
  Jp2Spec s = Jp2(OPJ_CODEC_J2K, 4, 4, 8, false, OPJ_CLRSPC_SRGB,
                  {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {100, 110, 120, 130}, {200, 210, 220, 230}});
  // Moves the image origin on the reference grid to (1, 1), shifting which chroma cell each pixel
  // falls in.
  s.steps = {1, 2, 2};
  s.x0 = 1;
  s.y0 = 1;
  ASSERT_TRUE(WriteJp2(mTemp.File("origin.j2k"), s));
  Decoded d;
  d.ok = ReadJp2Image(Path("origin.j2k").c_str(), &d.pixels, &d.width, &d.height, &d.side, &d.alpha);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.width, 4);
  ASSERT_EQ(d.height, 4);
  // Grid 1, 2, 3, 4 take chroma 0, 0, 0, 1, across and down.
  const int cell[4] = {0, 0, 0, 1};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Chroma is 2 x 2 in row-major order, so the sample index is row cell * 2 + column cell. At
      // (3, 3) that is index 3, giving green 130 and blue 230 beside red 15.
      uint32_t green = 100 + 10 * (cell[y] * 2 + cell[x]);
      // `<<` binds before `|`, so red, green and blue land in bytes 2, 1 and 0.
      uint32_t want = 0xFF000000u | (uint32_t)(y * 4 + x) << 16 | green << 8 | (green + 100);
      EXPECT_EQ(d.At(x, y), want) << x << "," << y;
    }
}

// CMYK JPEGs load as RGB: with Adobe's marker the data is inverted (plain CMYK or YCCK), without
// it the bytes are ink amounts. Flat colours come out exactly; a file made by another tool
// matches that tool's own conversion.
TEST_F(ImageTest, CmykJpegsLoadAsRgb) {
  // The expected RGB follows (255 - ink) * (255 - black) / 255. For ink 0, 64, 0, 128, green is
  // 191 * 127 / 255, which rounds down to 95.
  const struct {
    unsigned char ink[4];
    unsigned char rgb[3];
  } colours[] = {
      {{0, 255, 255, 0}, {255, 0, 0}},   {{255, 255, 0, 0}, {0, 0, 255}}, {{0, 0, 0, 255}, {0, 0, 0}},
      {{0, 0, 0, 0}, {255, 255, 255}},   {{128, 0, 0, 0}, {127, 255, 255}}, {{0, 64, 0, 128}, {127, 95, 127}},
  };
  const struct {
    const char* what;
    bool adobe, ycck;
  } forms[] = {{"plain", false, false}, {"adobe", true, false}, {"adobe ycck", true, true}};
  for (const auto& form : forms)
    for (const auto& c : colours) {
      std::vector<unsigned char> cmyk;
      for (int i = 0; i < 8 * 8; ++i)
        for (int k = 0; k < 4; ++k) cmyk.push_back(form.adobe ? (unsigned char)(255 - c.ink[k]) : c.ink[k]);
      std::string path = Put("cmyk.jpg", EncodeCmykJpeg(8, 8, cmyk, form.adobe, form.ycck));
      Decoded d;
      d.ok = ReadJpegImage(path.c_str(), &d.pixels, &d.width, &d.height, &d.side);
      ASSERT_TRUE(d.ok) << form.what;
      std::vector<unsigned char> want;
      for (int i = 0; i < 64; ++i) want.insert(want.end(), c.rgb, c.rgb + 3);
      // Rows hold three bytes a pixel, as for any JPEG.
      std::vector<unsigned char> rows;
      // Keeps only the first 24 bytes (8 triples) of each row and skips the padding up to side *
      // 4.
      for (int y = 0; y < 8; ++y) rows.insert(rows.end(), d.pixels + (size_t)y * d.side * 4, d.pixels + (size_t)y * d.side * 4 + 24);
      int worst = 0;
      for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs((int)rows[i] - (int)want[i]));
      EXPECT_LE(worst, 1) << form.what << " ink " << (int)c.ink[0] << "," << (int)c.ink[1] << "," << (int)c.ink[2]
                          << "," << (int)c.ink[3];
    }

  // A file made by another tool must match that tool's own RGB output, given as a PPM, within one
  // step per byte.
  int refWidth = 0, refHeight = 0;
  std::vector<unsigned char> reference = ReadFixturePpm("cmyk_adobe.ppm", &refWidth, &refHeight);
  std::string path = Put("other.jpg", ReadFixture("cmyk_adobe.jpg"));
  Decoded d;
  d.ok = ReadJpegImage(path.c_str(), &d.pixels, &d.width, &d.height, &d.side);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.width, refWidth);
  ASSERT_EQ(d.height, refHeight);
  int worst = 0;
  for (int y = 0; y < d.height; ++y)
    for (int i = 0; i < d.width * 3; ++i)
      worst = std::max(worst, std::abs((int)d.pixels[(size_t)y * d.side * 4 + i] - (int)reference[(size_t)y * d.width * 3 + i]));
  EXPECT_LE(worst, 1);
}

// A picture whose pixels memory cannot hold (a row of 2049 pixels makes a buffer of 4096 x 4096)
// is a load failure, said in the log with the file's name, and nothing is left allocated; the
// decoding never ends the process. Each reader in a child with a little room left.
TEST_F(ImageTest, APictureMemoryCannotHoldFailsAndIsLogged) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Under a sanitizer the child's memory limit cannot be applied, so the test is skipped.
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  // A side of 4096 times 4096 pixels times 4 bytes is 67,108,864 bytes. This is far past the 4 MiB
  // the child below is given.
  const int width = 2049;
  std::vector<unsigned char> rgb((size_t)width * 3, 100);
  std::vector<uint32_t> argb(width, 0xFF406080u);
  ASSERT_TRUE(WritePng(mTemp.File("wide.png"), ArgbPng(width, 1, argb)));
  Put("wide.jpg", EncodeJpeg(width, 1, rgb));
  ASSERT_TRUE(WriteJp2(mTemp.File("wide.jp2"), Jp2(OPJ_CODEC_JP2, width, 1, 8, false, OPJ_CLRSPC_GRAY,
                                                  {std::vector<int>(width, 9)})));
  const struct {
    const char* file;
    const char* line;
    bool (*read)(const std::string& path);
  } cases[] = {
      {"wide.png", "LoadPngImage: ", [](const std::string& path) {
         Decoded d;
         ReadPng(path, &d);
         return !d.ok && !d.pixels;
       }},
      {"wide.jpg", "ReadJpegImage: ", [](const std::string& path) {
         unsigned char* pixels = nullptr;
         int w, h, side;
         return !ReadJpegImage(path.c_str(), &pixels, &w, &h, &side) && !pixels;
       }},
      {"wide.jp2", "ReadJp2Image: ", [](const std::string& path) {
         unsigned char* pixels = nullptr;
         int w, h, side;
         bool alpha;
         return !ReadJp2Image(path.c_str(), &pixels, &w, &h, &side, &alpha) && !pixels;
       }},
  };
  for (const auto& c : cases) {
    std::string logs = mTemp.File(std::string("log_") + c.file);
    SetLogPath(logs.c_str());
    std::string path = Path(c.file);
    // Each reader runs in a child limited to 4 MiB (4u << 20). The case passes only if the child
    // exits normally with status 0.
    ChildEnd end = InShortMemoryChild(4u << 20, [&] { return c.read(path); });
    SetLogPath(nullptr);
    EXPECT_TRUE(end.exited && end.status == 0) << c.file << ": " << end.Describe();
    std::string log = ReadHostFile(logs + "/logfile.txt");
    // The failure line begins with the reader's name, then the name it was given, then ": ".
    EXPECT_NE(log.find(std::string(c.line) + path + ": "), std::string::npos) << c.file << "\n" << log;
    EXPECT_NE(log.find("out of memory"), std::string::npos) << c.file << "\n" << log;
  }
}

// Encoding into memory that cannot hold the picture fails (an empty result), never by throwing
// back through the PNG library.
TEST_F(ImageTest, AnEncodingMemoryCannotHoldIsEmpty) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  // 1024 x 1024 pixels at 4 bytes is 4 MiB raw. The linear congruential sequence below fills every
  // pixel with noise that does not compress.
  const int side = 1024;  // noise does not compress: some 4 MB of PNG
  std::vector<uint32_t> noise((size_t)side * side);
  uint32_t seed = 12345;
  for (uint32_t& p : noise) p = seed = seed * 1664525u + 1013904223u;
  // Encoding is given 1 MiB, less than the output needs, and must return an empty result.
  ChildEnd end = InShortMemoryChild(1u << 20, [&] { return EncodePng(noise.data(), side, side).empty(); });
  EXPECT_TRUE(end.exited && end.status == 0) << end.Describe();
}
