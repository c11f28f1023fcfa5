// The font cache reads a font file within the bound of its kind: one larger is not read, said
// once with its place and size, and text is drawn with the fallback font as without it.
#include "core/graphics/text/font_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/asset_file_list.h"
#include "core/base/file_bounds.h"
#include "core/graphics/text/vector_font_builder.h"
#include "tests/core/base/file_fixture.h"
#include "tests/support/bound_cases.h"

namespace {

class FontCacheTest : public FileLayerTest {
 protected:
  void TearDown() override {
    TFontCache::Get().Clear();
    FileLayerTest::TearDown();
  }
};

TEST_F(FontCacheTest, AFontFilePastItsBoundIsNotRead) {
  // A glyph no fallback font has; what follows the font's glyphs is never looked at.
  const uint32_t kOwnGlyph = 0xE123;
  TVectorFontBuilder builder;
  builder.AddBox(kOwnGlyph, 0, -12, 10, 0, 11);
  std::vector<uint8_t> bytes = builder.Build();
  const std::string font(bytes.begin(), bytes.end());
  const std::string path = Put("assets/fonts/big.mvec", font);
  BuildFileMap();
  for (const BoundCase& c : BoundCases(kMaxFontFileBytes)) {
    SCOPED_TRACE(c.name);
    WriteSized(path, font, c.size, '\0');
    TFontCache::Get().Clear();
    TVectorFont* loaded = nullptr;
    ReadWithin(path, kMaxFontFileBytes + kReadsBeside, [&] { loaded = TFontCache::Get().GetFont("fonts/big.mvec"); });
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FindGlyph(kOwnGlyph) >= 0, c.read);
    EXPECT_EQ(LogText().find(TooLargeLine("Font file", "assets/fonts/big.mvec", c.size, kMaxFontFileBytes)) !=
                  std::string::npos,
              !c.read)
        << LogText();
  }
}

}  // namespace
