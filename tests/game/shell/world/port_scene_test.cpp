// A port's scene made from its table: buildings (their glow, its pulse, the placeholder row for
// missing pictures, the labels' places) and decoration (chance, alternatives and their overlays,
// layers behind buildings, rows, tints, still and animated pictures, walkers on paths with their
// motions and random starts).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/base/log.h"
#include "core/base/random.h"
#include "core/graphics/sprites/animated_sprite.h"
#include "core/graphics/texture.h"
#include "game/shell/editors/path_sprite.h"
#include "game/shell/world/port_window.h"
#include "tests/game/shell/world/port_fixture.h"
#include "tests/support/host_file.h"
#include "tests/support/temp_folder.h"

namespace {

void ExpectColour(const TColor& a, const TColor& b) {
  EXPECT_FLOAT_EQ(a.r, b.r);
  EXPECT_FLOAT_EQ(a.g, b.g);
  EXPECT_FLOAT_EQ(a.b, b.b);
  EXPECT_FLOAT_EQ(a.a, b.a);
}

// The expected pulses fit the smallest of 0.2, 50 / w and 50 / h, where a side of zero takes no
// part: 100 x 400 gives min(0.2, 0.5, 0.125) = 0.125, 1000 x 500 gives 0.05, and 0 x 0 falls back
// to 0.2.
TEST(GlowPulseTest, TheGlowGrowsByAtMostAFifthAndAtMost50Units) {
  struct Case {
    float w, h, pulse;
  } cases[] = {
      {100, 400, 0.125f},   // min(1.2, 1.5, 1.125)
      {100, 80, 0.2f},      // small pictures: a fifth
      {1000, 500, 0.05f},   // large ones: 50 units across
      {0, 0, 0.2f},         // a picture of no size never divides by it
      {0, 400, 0.125f},
  };
  // A tolerance of 1e-6 rather than exact equality, since 50 / 400 and the like come out of float
  // division; the size is streamed so a failing case names itself.
  for (const Case& c : cases) EXPECT_NEAR(GlowPulse(c.w, c.h), c.pulse, 1e-6f) << c.w << " x " << c.h;
}

class PortSceneTest : public PortFixture {
 protected:
  // Deleting the open port before opening another makes each call a fresh visit that builds its
  // scene, and draws its random choices, anew; the children text goes to the new window.
  PortWindow* Reopen(const std::string& children = "") {
    // On the first visit there is no port yet, so Find gives null and only Open runs.
    if (PortWindow* old = Find<PortWindow>("port")) {
      modal->RemoveChild(old);
      delete old;
    }
    return Open(children);
  }
  // The scene's decoration, sprites without the background's buildings.
  std::vector<std::shared_ptr<TSprite>> Decoration(PortWindow* port) {
    std::vector<std::shared_ptr<TSprite>> out = port->GetTintedSprites();
    // Walkers are held apart from the tinted sprites, so both lists are joined here for checks
    // that must see every piece of decoration.
    for (const auto& walker : port->GetPathSprites()) out.push_back(walker);
    return out;
  }
};

TEST_F(PortSceneTest, BuildingsStandAtTheirPointsWithAHiddenGlowAndTheirNamesAboveThem) {
  // Each building tests one label rule: mill sits near the left edge, shop near the right, tower
  // gives its own label place, and roof at y = 60 has too little room above its picture; mill's
  // layer of 4.7 is expected to come out as 4.
  Run("gScene.buildings = {"
      "  { name = 'mill', x = 30, y = 300, layer = 4.7 },"
      "  { name = 'shop', x = 790, y = 200, layer = 2 },"
      "  { name = 'tower', x = 400, y = 100, labelx = 10, labely = 20 },"
      "  { name = 'roof', x = 400, y = 60 } }");
  // Only roof gets a picture of a stated size here; its 100 x 80 is what puts its label below it
  // at 60 + 40 + 4.
  PutImage("ports/test/roof", 100, 80);
  // The Text children carry the buildings' names and become their labels; their 120 x 20 size
  // drives the expected places, e.g. roof's left is 400 - 120 / 2 = 340, while shop's 790 - 60 =
  // 730 is pulled back to 680 and mill's 30 - 60 = -30 up to 0.
  PortWindow* port = Reopen("Text { name = 'mill', w = 120, h = 20 }, Text { name = 'shop', w = 120, h = 20 },"
                            "Text { name = 'tower', w = 120, h = 20 }, Text { name = 'roof', w = 120, h = 20 }");
  const auto& b = port->GetBuildings();
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].name, "mill");
  EXPECT_EQ(b[0].sprite->GetPosition(), TVec2(30, 300));
  EXPECT_EQ(b[0].sprite->GetLayer(), 4);
  EXPECT_EQ(b[0].sprite->GetTexture(), TTexture::Get("ports/test/mill", 0));
  EXPECT_EQ(b[0].highlight->GetTexture(), b[0].sprite->GetTexture());
  // The glow uses the building's own picture, one layer down, and starts hidden; as a child of the
  // building sprite it moves with it.
  EXPECT_EQ(b[0].highlight->GetLayer(), -1);
  EXPECT_FALSE(b[0].highlight->IsVisible());
  EXPECT_EQ(b[0].highlight->GetParent(), b[0].sprite.get());
  // Names centred over the building's picture (100 x 80, so its top is 40 above the point), clear
  // of it by 4, where the pointer that hovers it cannot cover them; below the picture when its
  // top leaves no room; kept on the screen; at the scene's own place when it gives one.
  struct Expect {
    const char* name;
    int32_t x, y;
  } labels[] = {{"mill", 0, 300 - 40 - 20 - 4}, {"shop", 680, 200 - 40 - 20 - 4}, {"tower", 10, 20},
                {"roof", 340, 60 + 40 + 4}};
  for (const Expect& e : labels) {
    TWindow* label = Find(e.name);
    EXPECT_EQ(label->GetRect().left, e.x) << e.name;
    EXPECT_EQ(label->GetRect().top, e.y) << e.name;
  }
  // The building keeps a pointer to the very label window found by name, not a copy.
  EXPECT_EQ(b[1].label, Find("shop"));
}

TEST_F(PortSceneTest, BuildingsWithoutAPictureStandInTheirOwnRowWhateverTheirPoints) {
  // The placeholder picture every building without its own is given.
  PutImage("ports/temp_building", 60, 60);
  // Six buildings all at (700, 500) with no pictures; only gone1 gets a click handler, which sets
  // gGone.
  Run("gScene.buildings = {} "
      "for i = 1, 6 do table.insert(gScene.buildings, { name = 'gone' .. i, x = 700, y = 500 }) end "
      "gone1 = {} function gone1:OnClick() gGone = 1 end");
  PortWindow* port = Reopen();
  // Placeholders go 100 right and 20 down from (50, 100) for five slots, then a sixth starts a new
  // row at (50, 300); the scene's points play no part.
  const TVec2 slots[] = {{50, 100}, {150, 120}, {250, 140}, {350, 160}, {450, 180}, {50, 300}};
  ASSERT_EQ(port->GetBuildings().size(), 6u);
  for (size_t i = 0; i < 6; i++) {
    EXPECT_EQ(port->GetBuildings()[i].sprite->GetPosition(), slots[i]) << i;
    EXPECT_EQ(port->GetBuildings()[i].sprite->GetTexture(), TTexture::Get("ports/temp_building", 0));
  }
  // The placeholder is still the building: its click runs its handler.
  Press(50, 100);
  Release(50, 100);
  EXPECT_EQ(Number("gGone"), 1);
}

TEST_F(PortSceneTest, AMissingPlaceholderTooLeavesAnEmptyBuildingThatNothingDividesBy) {
  // Neither the building's picture nor the placeholder exists, so the sprite has no size at all.
  Run("gScene.buildings = { { name = 'gone', x = 1, y = 1 } }");
  PortWindow* port = Reopen();
  ASSERT_EQ(port->GetBuildings().size(), 1u);
  // With both sides zero the pulse falls back to the small-picture fifth, as GlowPulse(0, 0)
  // gives.
  EXPECT_FLOAT_EQ(port->GetBuildings()[0].pulse, 0.2f);
  // Hovering its slot lets the glow pulse for 40 ticks; a division by the zero size would turn the
  // glow's scale into NaN.
  Move(50, 100);
  Ticks(40);
  EXPECT_FALSE(std::isnan(port->GetBuildings()[0].highlight->GetDrawSpec().mMatrix.m[0][0]));
}

TEST_F(PortSceneTest, DecorationIsPickedByChanceAndFromItsAlternatives) {
  // A fixed seed makes the shown counts repeatable from run to run.
  SeedRandom(11);
  struct Case {
    std::string sprite;
    int visits, minShown, maxShown;
  } cases[] = {
      {"{ image = 'ports/barrels', frequency = 100 }", 10, 10, 10},
      {"{ image = 'ports/barrels', frequency = 150 }", 10, 10, 10},
      {"{ image = 'ports/barrels', frequency = 0 }", 10, 0, 0},
      {"{ image = 'ports/barrels', frequency = -20 }", 10, 0, 0},
      {"{ image = 'ports/barrels', frequency = 50.9 }", 100, 30, 70},  // about half the visits
  };
  for (const Case& c : cases) {
    Run("gScene.sprites = { " + c.sprite + " }");
    int shown = 0;
    // Each reopening draws again, adding 0 or 1 per visit; frequencies of 100 and above always
    // show, 0 and below never do, and 50.9 over 100 visits is held to the wide band of 30 to 70.
    for (int visit = 0; visit < c.visits; visit++) shown += (int)Reopen()->GetTintedSprites().size();
    EXPECT_GE(shown, c.minShown) << c.sprite;
    EXPECT_LE(shown, c.maxShown) << c.sprite;
  }
}

TEST_F(PortSceneTest, AnAlternativeWithoutItsOwnMaskHasNoOverlay) {
  // The masks list covers only the first two alternatives; the lamp, third, has no entry and is
  // expected to get no overlay even though a single mask is also given.
  SeedRandom(3);
  Run("gScene.sprites = { { images = { 'ports/barrels', 'ports/barrels', 'ports/lamp' },"
      "  masks = { 'ports/mask', 'ports/mask' }, mask = 'ports/mask' } }");
  int lamps = 0, barrels = 0;
  for (int visit = 0; visit < 60; visit++) {
    PortWindow* port = Reopen();
    ASSERT_EQ(port->GetTintedSprites().size(), 1u);
    const auto& sprite = port->GetTintedSprites()[0];
    bool lamp = sprite->GetTexture() == TTexture::Get("ports/lamp", 0);
    (lamp ? lamps : barrels)++;
    // A chosen barrels picture carries its mask overlay as its one child; a lamp carries none.
    EXPECT_EQ(sprite->GetChildren().size(), lamp ? 0u : 1u);
  }
  // Sixty visits at seed 3 are enough for both kinds of alternative to turn up.
  EXPECT_GT(lamps, 0);
  EXPECT_GT(barrels, 0);
}

TEST_F(PortSceneTest, LayersRowsTintsAndScalesComeFromTheSpritesTable) {
  Run("gScene.sprites = {"
      "  { image = 'ports/barrels', layer = 6, behind = { layer = 4 } },"
      "  { image = 'ports/barrels', layer = 6, behind = { layer = 0 } },"
      "  { image = 'ports/lamp', x = 400, y = 430, htile = 256, layer = 2.9 },"
      "  { image = 'ports/barrels', mask = 'ports/mask', tints = { { 1, 0, 0, 1 } } },"
      "  { image = 'ports/barrels', mask = 'ports/mask', tints = {} },"
      "  { image = 'ports/barrels', mask = 'ports/mask', tint = { 0, 1, 0 } },"
      "  { image = 'ports/barrels', x = 10, y = 20, scale = 2 },"
      "  { image = 'ports/animations/flag.xml' },"
      "  { image = 'ports/animations/still.xml' } }");
  PortWindow* port = Reopen();
  const auto& s = port->GetTintedSprites();
  ASSERT_EQ(s.size(), 9u);
  // A sprite placed behind layer 4 is expected on layer 3, but one behind layer 0 stays on 0
  // rather than going below it.
  EXPECT_EQ(s[0]->GetLayer(), 3);
  EXPECT_EQ(s[1]->GetLayer(), 0);
  EXPECT_EQ(s[2]->GetLayer(), 2);
  // htile = 256 repeats the lamp as four children in a row, at -256, -512, +256 and +512 from it,
  // left side first, all using its picture.
  ASSERT_EQ(s[2]->GetChildren().size(), 4u);
  const float row[] = {-256, -512, 256, 512};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(s[2]->GetChildren()[(size_t)i]->GetPosition(), TVec2(row[i], 0));
    EXPECT_EQ(s[2]->GetChildren()[(size_t)i]->GetTexture(), s[2]->GetTexture());
  }
  // The overlay is the first child; its draw colour shows which tint was applied.
  auto overlayColour = [&](size_t i) { return s[i]->GetChildren().at(0)->GetDrawSpec().mColor; };
  ExpectColour(overlayColour(3), TColor(1, 0, 0, 1));
  // An empty tints list leaves the overlay white, while a tint of three parts gains an alpha of 1
  // on the next case.
  ExpectColour(overlayColour(4), TColor(1, 1, 1, 1));
  ExpectColour(overlayColour(5), TColor(0, 1, 0, 1));
  // A scale of 2 shows as the first entry of the draw matrix, and the sprite still stands at its
  // given point.
  EXPECT_FLOAT_EQ(s[6]->GetDrawSpec().mMatrix.m[0][0], 2.0f);
  EXPECT_EQ(s[6]->GetPosition(), TVec2(10, 20));
  // Animations of more than one frame play; decoration darkens with the scene as it opens.
  EXPECT_TRUE(std::static_pointer_cast<TAnimatedSprite>(s[7])->IsPlaying(0));
  EXPECT_FALSE(std::static_pointer_cast<TAnimatedSprite>(s[8])->IsPlaying(0));
  // Right after opening, every piece of decoration starts at a quarter of full red.
  for (const auto& sprite : s) EXPECT_FLOAT_EQ(sprite->GetDrawSpec().mColor.r, 0.25f);
}

TEST_F(PortSceneTest, WalkersGoOneWayLoopOrBounceAndMayStartAnywhereOnTheirRun) {
  // Doubled end points run the path straight from x = 0 to x = 100 in 1000 ms, and random = false
  // starts every walker at 0.
  const std::string path = "path = { {0, 500}, {0, 500}, {100, 500}, {100, 500} }, time = 1000, random = false";
  Run("gScene.sprites = {"
      "  { image = 'ports/animations/walker.xml', motion = 'oneway', " + path + " },"
      "  { image = 'ports/animations/walker.xml', motion = 'bounce', " + path + " },"
      "  { image = 'ports/animations/walker.xml', " + path + " },"
      "  { image = 'ports/animations/walker.xml', mask = 'ports/animations/walker_mask.xml', tints = { { 0, 0, 1, 1 } },"
      "    " + path + " } }");
  PortWindow* port = Reopen();
  const auto& w = port->GetPathSprites();
  ASSERT_EQ(w.size(), 4u);
  // Walkers go only to the path list, never to the tinted sprites.
  EXPECT_TRUE(port->GetTintedSprites().empty());
  // The clothes follow the walker's frame and take the tint.
  ASSERT_EQ(w[3]->GetChildren().size(), 1u);
  ExpectColour(w[3]->GetChildren()[0]->GetDrawSpec().mColor, TColor(0, 0, 1, 1));
  // At 50 ms a tick, 25 ticks make 1250 ms: the one-way walker is done, the looping one is a
  // quarter into a new run at x = 25, and the bouncing one a quarter of the way back at x = 75.
  Ticks(25);  // a run and a quarter
  EXPECT_EQ(w[0]->GetParent(), nullptr);  // gone at the end of its one way
  EXPECT_NEAR(w[1]->GetPosition().x, 75, 1);
  EXPECT_NEAR(w[2]->GetPosition().x, 25, 1);

  // A random start lies on the 50 ms steps of one run.
  SeedRandom(5);
  Run("gScene.sprites = { { image = 'ports/animations/walker.xml', path = { {0, 500}, {0, 500}, {100, 500}, {100, 500} },"
      "  time = 1000 } }");
  bool moved = false;
  for (int visit = 0; visit < 20; visit++) {
    float elapsed = Reopen()->GetPathSprites()[0]->GetElapsed();
    EXPECT_GE(elapsed, 0);
    EXPECT_LE(elapsed, 1000);
    // Every start lies on the 50 ms grid, from 0 up to the whole run of 1000.
    EXPECT_FLOAT_EQ(std::fmod(elapsed, 50.0f), 0.0f);
    moved = moved || elapsed > 0;
  }
  // At least one of the 20 draws must leave the start of the run.
  EXPECT_TRUE(moved);
}

TEST_F(PortSceneTest, AWalkerWithoutAPictureStillWalksAndADecorationWithoutOneStillStands) {
  // Neither picture exists; the walker is still expected to move and the still picture to keep its
  // point.
  Run("gScene.sprites = { { image = 'ports/none.xml', path = { {0, 500}, {0, 500}, {100, 500}, {100, 500} },"
      "  time = 1000, random = false, motion = 'oneway' }, { image = 'ports/none', x = 5, y = 6 } }");
  PortWindow* port = Reopen();
  ASSERT_EQ(port->GetPathSprites().size(), 1u);
  ASSERT_EQ(port->GetTintedSprites().size(), 1u);
  EXPECT_EQ(port->GetTintedSprites()[0]->GetPosition(), TVec2(5, 6));
  // Ten ticks are 500 ms, half of the 1000 ms run, so x is about 50.
  Ticks(10);
  EXPECT_NEAR(port->GetPathSprites()[0]->GetPosition().x, 50, 1);
}

TEST_F(PortSceneTest, APortWithoutASceneTableIsItsBackgroundAlone) {
  // With no scene table at all, the port must still open, tick and take a click without failing;
  // the test passes if nothing breaks.
  Run("gScene = nil");
  PortWindow* port = Reopen();
  EXPECT_TRUE(port->GetBuildings().empty());
  EXPECT_TRUE(Decoration(port).empty());
  Ticks(50);
  Move(300, 300);
  Press(300, 300);
  Release(300, 300);
}

// Where walkers of ordinary times start, as the scene builder has always placed them: one
// seed, five visits to a scene of looping, bouncing and one-way walkers, with depth scale and one
// with depth speeds.
TEST_F(PortSceneTest, WalkersOfOrdinaryTimesStartWhereTheyAlwaysHave) {
  // Depth scale runs from 0.7 at y = 360 to 1.1 at y = 600, so y = 477.19 gives 0.7 + 117.19 / 240
  // * 0.4 = 0.8953, as the first expected start shows.
  Run("local across = { {-40, 560}, {200, 380}, {560, 600}, {840, 400} } "
      "gScene = { name = 'test', yFar = 360, yNear = 600, scaleFar = 0.7, scaleNear = 1.1, sprites = {"
      "  { image = 'ports/animations/walker.xml', mask = 'ports/animations/walker_mask.xml', tints = { { 0, 0, 1, 1 } },"
      "    path = across, time = 22000 },"
      "  { image = 'ports/animations/walker.xml', path = across, time = 15000, motion = 'bounce' },"
      "  { image = 'ports/animations/walker.xml', path = across, time = 3000, motion = 'oneway' },"
      "  { image = 'ports/animations/walker.xml', path = across, time = 26000, speedFar = 0.5, speedNear = 1.5 },"
      "  { image = 'ports/animations/walker.xml', path = across, time = 1234.5, scale = 0.8 },"
      "  { image = 'ports/animations/walker.xml', path = across, time = 50, motion = 'oneway' } } }");
  struct Start {
    float elapsed, x, y;
    int32_t frame;
    float scale;
    bool inScene;
  } starts[] = {
      {17150, 655.738159f, 477.194885f, 2, 0.895324826f, true},
      {14700, 824.438416f, 409.554138f, 1, 0.78259021f, true},
      {1500, 401.199341f, 487.993011f, 2, 0.913321674f, true},
      {7656.47461f, 213.478607f, 485.144775f, 2, 0.908574641f, true},
      {800, 536.39386f, 488.975159f, 2, 0.800000012f, true},
      {0, 0, 0, 0, 0.0999999642f, true},  // not moved: where it was made, scaled for that height
      {6350, 208.145584f, 485.34613f, 2, 0.908910215f, true},
      {6800, 358.557312f, 486.46637f, 2, 0.910777271f, true},
      {50, -27.1390038f, 551.881592f, 1, 1.01980269f, true},
      {25104.7715f, 813.209351f, 416.448303f, 1, 0.794080496f, true},
      {650, 425.443268f, 488.730896f, 2, 0.800000012f, true},
      {0, 0, 0, 0, 0.0999999642f, true},
      {16500, 629.179077f, 482.044189f, 2, 0.903406978f, true},
      {3050, 130.612656f, 491.712891f, 2, 0.919521451f, true},
      {1100, 279.370605f, 483.371033f, 2, 0.90561837f, true},
      {10248.2666f, 304.494812f, 484.353119f, 2, 0.907255173f, true},
      {950, 646.746155f, 478.83667f, 2, 0.800000012f, true},
      {50, 840, 400, 2, 0.766666651f, false},  // a one-way run already over
      {9950, 357.588257f, 486.428497f, 2, 0.910714149f, true},
      {5550, 282.41629f, 483.490112f, 2, 0.905816853f, true},
      {2150, 598.950562f, 485.215027f, 2, 0.908691704f, true},
      {24219.1836f, 786.707153f, 432.719482f, 1, 0.821199119f, true},
      {900, 610.228821f, 484.537109f, 2, 0.800000012f, true},
      {0, 0, 0, 0, 0.0999999642f, true},
      {11500, 421.968994f, 488.625153f, 2, 0.914375246f, true},
      {1350, 31.4392052f, 519.915283f, 1, 0.966525495f, true},
      {1550, 416.43045f, 488.456573f, 2, 0.914094269f, true},
      {25178.1504f, 815.405212f, 415.100128f, 1, 0.79183352f, true},
      {50, -8.74606133f, 540.27124f, 1, 0.800000012f, true},
      {50, 840, 400, 2, 0.766666651f, false},
  };
  // The expected table holds only for this seed and this order of walkers and visits, since each
  // start takes its own draws.
  SeedRandom(7);
  size_t i = 0;
  for (int visit = 0; visit < 5; visit++) {
    PortWindow* port = Reopen();
    ASSERT_EQ(port->GetPathSprites().size(), 6u);
    for (const auto& w : port->GetPathSprites()) {
      // Starts are read in order, six to a visit, so entry visit * 6 + walker belongs to each
      // walker.
      const Start& e = starts[i++];
      SCOPED_TRACE(testing::Message() << "visit " << visit << ", walker " << (i - 1) % 6);
      EXPECT_FLOAT_EQ(w->GetElapsed(), e.elapsed);
      EXPECT_FLOAT_EQ(w->GetPosition().x, e.x);
      EXPECT_FLOAT_EQ(w->GetPosition().y, e.y);
      EXPECT_EQ(w->GetCurrentFrame(), e.frame);
      EXPECT_FLOAT_EQ(w->GetScale(), e.scale);
      // A walker whose one-way run is already over at its start is taken out of the scene.
      EXPECT_EQ(w->GetParent() != nullptr, e.inScene);
    }
    // The clothes turn with their walker.
    auto clothes = std::static_pointer_cast<TAnimatedSprite>(port->GetPathSprites()[0]->GetChildren()[0]);
    EXPECT_EQ(clothes->GetCurrentFrame(), port->GetPathSprites()[0]->GetCurrentFrame());
  }
}

// A "time" from a scene table may be any number: the walkers still start somewhere on their run
// as the port opens, those whose speed changes with their height within their first 100,000
// steps (said in the log), the others anywhere on it.
TEST_F(PortSceneTest, WalkersOfHugeTimesStartOnTheirRunAsThePortOpens) {
  // The log goes to a temporary folder so that its file can be read back below.
  TempFolder logs;
  SetLogPath(logs.Path().c_str());
  // Runs of 1e11 and 1e30 ms, far past float precision on a 50 ms grid; the fourth walker also
  // changes speed with height.
  Run("local across = { {-40, 560}, {200, 380}, {560, 600}, {840, 400} } "
      "gScene = { name = 'test', yFar = 360, yNear = 600, sprites = {"
      "  { image = 'ports/animations/walker.xml', path = across, time = 1e11 },"
      "  { image = 'ports/animations/walker.xml', path = across, time = 1e11, motion = 'bounce' },"
      "  { image = 'ports/animations/walker.xml', path = across, time = 1e30, motion = 'oneway' },"
      "  { image = 'ports/animations/walker.xml', path = across, time = 1e11, speedFar = 0.5, speedNear = 1.5 } } }");
  const float times[] = {1e11f, 1e11f, 1e30f};
  SeedRandom(11);
  std::set<float> starts;
  for (int visit = 0; visit < 3; visit++) {
    SCOPED_TRACE(visit);
    const auto& w = Reopen()->GetPathSprites();
    ASSERT_EQ(w.size(), 4u);
    for (size_t i = 0; i < w.size(); i++) {
      EXPECT_GE(w[i]->GetElapsed(), 0) << i;
      // For the walker with depth speeds the bound is its 100,000 steps of 50 ms at its top speed
      // of 1.5, which is 7,500,000 ms; the others may lie anywhere on their whole run.
      EXPECT_LE(w[i]->GetElapsed(), i < 3 ? times[i] : 100000 * 50 * 1.5f) << i;
      TVec2 at = w[i]->GetPosition();
      // Every start must lie within the box spanned by the path's points.
      EXPECT_TRUE(at.x >= -40 && at.x <= 840 && at.y >= 380 && at.y <= 600) << i << ": " << at.x << ", " << at.y;
      starts.insert(w[i]->GetElapsed());
    }
  }
  // Three visits of four walkers give twelve draws, and all of them must differ.
  EXPECT_EQ(starts.size(), 12u);  // each anywhere on its run, not all at its start
  // The log path is reset before logfile.txt is read back, and the log must report the bound of
  // 100,000 steps of 50 ms = 5,000,000 ms.
  SetLogPath(nullptr);
  std::string log = ReadHostFile(logs.Path() + "/logfile.txt");
  EXPECT_NE(log.find("a walker's run of 1e+11 ms with depth speeds starts within its first 5000000 ms"),
            std::string::npos)
      << log;
}

}  // namespace
