// The world map: a pin, label and hot area for each port the player may see (by its state), the
// current port's ring, the clouds' drift and its stop in the background, the ports' popups and
// clicks (with names from data kept out of the script text), and the map's functions going with it.
#include "game/shell/world/map_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/string_table.h"
#include "core/graphics/images/image_limits.h"
#include "core/graphics/images/png_image.h"
#include "core/graphics/text/font_cache.h"
#include "core/graphics/text/mini_vec_draw.h"
#include "core/graphics/text/text_sprite.h"
#include "game/shell/world/popup_window.h"
#include "game/shell/world/rollover.h"
#include "tests/game/shell/world/map_fixture.h"
#include "tests/support/host_file.h"
#include "tests/support/run_tool.h"

namespace {

class MapWindowTest : public MapFixture {
 protected:
  std::vector<Rollover*> HotAreas(MapWindow* map) {
    std::vector<Rollover*> out;
    for (TWindow* child : map->GetChildren())
      if (child->IsKindOf(&Rollover::Create)) out.push_back(static_cast<Rollover*>(child));
    return out;
  }
  std::vector<TTextSprite*> Labels(MapWindow* map) {
    std::vector<TTextSprite*> out;
    for (const auto& child : map->GetBackground()->GetChildren())
      if (child->IsKindOf(TTextSprite::ClassId())) out.push_back(static_cast<TTextSprite*>(child.get()));
    return out;
  }

  // The game's own map: its picture and ports (as their files give them, in the words of the
  // game's string table), pins, ring and lettering; check(map, where) for the map made with every
  // port in one state, the player in each port in turn, for every state a pin has.
  template <typename Check>
  void ForEachGamesMap(Check check) {
    const std::string assets = ToolPath("assets/");
    for (const char* key : {"image/worldmap.png", "image/port_visited.png", "image/icon_shop.png",
                            "image/port_current.png", "image/port_new.png", "image/port_new.xml", "image/factory.png",
                            "image/factory.xml", "image/factory_idle.png", "image/factory_idle.xml",
                            "image/port_locked.png", "image/port_locked.xml", "fonts/fertigo.mvec"})
      PutAsset(key, ReadHostFile(assets + key));
    ASSERT_NE(TFontCache::Get().GetFont("fonts/fertigo.mvec"), nullptr);
    std::string strings = ReadHostFile(assets + "strings.xml");
    ASSERT_TRUE(gameStrings.AddText(strings.data(), (int)strings.size()));
    host.strings = &gameStrings;
    Run("_AllPorts = {}");
    for (const auto& file : std::filesystem::recursive_directory_iterator(assets + "world"))
      if (file.path().extension() == ".lua") Run(ReadHostFile(file.path().string()));
    Run("gPortCount = table.getn(_AllPorts)");
    ASSERT_GE(Number("gPortCount"), 3);
    for (const char* state : {"open", "new", "factory", "factory_stall", "shop", "locked"}) {
      for (int current = 1; current <= (int)Number("gPortCount"); current++) {
        Run("Player = { portName = _AllPorts[" + std::to_string(current) + "].name, portsAvailable = {} }"
            "for _, port in ipairs(_AllPorts) do Player.portsAvailable[port.name] = '" + state + "' end");
        MapWindow* map = OpenMap();
        check(map, std::string(state) + ", in " + map->GetPortPins()[current - 1].name.c_str());
        modal->RemoveChild(map);
        delete map;
      }
    }
  }
  void TearDown() override {
    host.strings = nullptr;
    MapFixture::TearDown();
  }

  TStringTable gameStrings;
};

TEST_F(MapWindowTest, EachPortTheScriptsShowGetsThePinOfItsStateALabelAndAHotArea) {
  struct Case {
    const char* state;  // nil: no entry
    const char* picture;
    bool animated, plays;
  } cases[] = {
      {"'open'", "image/port_visited", false, false},   {"'new'", "image/port_new.xml", true, true},
      {"'factory'", "image/factory.xml", true, true},    {"'factory_stall'", "image/factory_idle.xml", true, true},
      {"'shop'", "image/icon_shop", false, false},       {"'locked'", "image/port_locked.xml", true, false},
      {"nil", "image/port_locked.xml", true, false},     {"''", "image/port_locked.xml", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Run(std::string("Player.portsAvailable.home = ") + c.state);
    MapWindow* map = OpenMap();
    ASSERT_EQ(map->GetPortPins().size(), 2u);
    const MapWindow::PortPin& pin = map->GetPortPins()[0];
    EXPECT_EQ(pin.name, "home");
    EXPECT_EQ(pin.pin->GetPosition(), TVec2(100, 100));
    std::shared_ptr<TTexture> expected = c.animated ? std::shared_ptr<TTexture>(TAnimatedTexture::Get(c.picture))
                                                    : TTexture::Get(c.picture, 0);
    EXPECT_EQ(pin.pin->GetTexture(), expected);
    EXPECT_EQ(pin.pin->IsPlaying(0), c.plays);
    EXPECT_EQ(map->GetCurrentPin(), pin.pin);
    EXPECT_EQ(Count(map, "image/port_current"), 1);
    EXPECT_EQ(HotAreas(map).size(), 2u);
    modal->RemoveChild(map);
    delete map;
  }
}

TEST_F(MapWindowTest, AHiddenPortHasNothingOnTheMapAndIsNeverTheCurrentOne) {
  Run("Player.portsAvailable.home = 'hidden'");
  MapWindow* map = OpenMap();
  ASSERT_EQ(map->GetPortPins().size(), 1u);
  EXPECT_EQ(map->GetPortPins()[0].name, "east");
  EXPECT_EQ(map->GetCurrentPin(), nullptr);
  EXPECT_EQ(Count(map, "image/port_current"), 0);
  EXPECT_EQ(HotAreas(map).size(), 1u);
  EXPECT_EQ(Labels(map).size(), 1u);
}

// A label starts or ends 10 units from its pin's spot, or 3 units past a larger pin's picture and
// 2 more, where its rim (and on the left its halo) reaches.
TEST_F(MapWindowTest, LabelsGoLeftOfPinsFromX750OrWhenThePortAsksAndRightOtherwise) {
  Run("_AllPorts = { { name = 'a', mapx = 749, mapy = 80 }, { name = 'b', mapx = 750, mapy = 90 },"
      "              { name = 'c', mapx = 300, mapy = 100, align = 'left' } }"
      "Player.portsAvailable = { a = 'open', b = 'locked', c = 'open' }");
  MapWindow* map = OpenMap();
  std::vector<TTextSprite*> labels = Labels(map);
  ASSERT_EQ(labels.size(), 3u);
  struct Expect {
    float x, y;
    int alignment;
  } expect[] = {{774, 80, 4}, {740, 90, 6}, {275, 100, 6}};  // pictures 40 units wide, 8, 40
  for (size_t i = 0; i < 3; i++) {
    // The text starts (4) or ends (6) at the spot, half-way down its box.
    EXPECT_EQ(labels[i]->GetPosition() + labels[i]->GetAnchor(), TVec2(expect[i].x, expect[i].y)) << i;
    EXPECT_EQ(labels[i]->GetAlignment(), expect[i].alignment) << i;
    EXPECT_EQ(labels[i]->GetLayer(), 3);
    // The white halo lies under the label, two units down and right, and its rim right under it.
    ASSERT_EQ(labels[i]->GetChildren().size(), 2u);
    const auto& halo = labels[i]->GetChildren()[0];
    EXPECT_EQ(halo->GetLayer(), -1);
    EXPECT_EQ(halo->GetPosition(), TVec2(2, 2));
    EXPECT_FLOAT_EQ(halo->GetAlpha(), 0.75f);
    const auto& rim = labels[i]->GetChildren()[1];
    EXPECT_EQ(rim->GetLayer(), -1);
    EXPECT_EQ(rim->GetPosition(), TVec2(-2, 0));
    EXPECT_FLOAT_EQ(rim->GetAlpha(), 0.75f);
  }
  // The hot areas: 34 units square about each pin.
  std::vector<TRect> hot;
  for (Rollover* area : HotAreas(map)) hot.push_back(area->GetRect());
  EXPECT_EQ(hot.size(), 3u);
  EXPECT_NE(std::find(hot.begin(), hot.end(), TRect(732, 63, 766, 97)), hot.end());
}

// The label as it is drawn, in the map's units: the box round every pixel its letters, its halo
// and its rim cover.
TRect DrawnLabel(TTextSprite& label) {
  constexpr int kAround = 32;
  const int width = (int)label.GetBoxWidth() + 2 * kAround, height = (int)label.GetBoxHeight() + 2 * kAround;
  // A colour neither the black letters nor their white halo have.
  constexpr uint32_t kPaper = 0xFF7F007Fu;
  std::vector<uint32_t> pixels((size_t)width * height, kPaper);
  const TVec2 at = label.GetPosition();
  label.GetLayout()->DrawToPixels(TVec2(kAround, kAround), -1, 1.0f, 0, 1.0f, TPixelTarget{pixels.data(), width, height, width});
  for (const auto& under : label.GetChildren()) {
    auto* text = static_cast<TTextSprite*>(under.get());
    text->GetLayout()->DrawToPixels(TVec2(kAround, kAround) + under->GetPosition(), -1, 1.0f, 0, 1.0f,
                                    TPixelTarget{pixels.data(), width, height, width});
  }
  TRect ink(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (pixels[(size_t)y * width + x] != kPaper) {
        ink.left = std::min(ink.left, (int32_t)at.x + x - kAround);
        ink.top = std::min(ink.top, (int32_t)at.y + y - kAround);
        ink.right = std::max(ink.right, (int32_t)at.x + x - kAround + 1);
        ink.bottom = std::max(ink.bottom, (int32_t)at.y + y - kAround + 1);
      }
  return ink;
}

bool Overlap(const TRect& a, const TRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whatever a port's state and whichever port the player is in, every label, halo and rim
// included, is drawn clear of every pin's picture and of the ring, beside its own pin and inside
// the map.
TEST_F(MapWindowTest, EveryLabelOfTheGamesMapIsDrawnClearOfEveryPinAndTheRing) {
  ForEachGamesMap([&](MapWindow* map, const std::string& in) {
    std::vector<TRect> pins;
    for (const MapWindow::PortPin& pin : map->GetPortPins()) pins.push_back(pin.pin->GetRect(TDrawSpec()));
    std::shared_ptr<TTexture> ringPicture = TTexture::Get("image/port_current", 0);
    TRect ring;
    for (const auto& child : map->GetBackground()->GetChildren())
      if (child->GetTexture() == ringPicture) ring = child->GetRect(TDrawSpec());
    ASSERT_FALSE(ring.IsEmpty());
    std::vector<TTextSprite*> labels = Labels(map);
    ASSERT_EQ(labels.size(), pins.size());
    for (size_t i = 0; i < labels.size(); i++) {
      const TRect ink = DrawnLabel(*labels[i]);
      const MapWindow::PortPin& own = map->GetPortPins()[i];
      const std::string where = in + ": " + labels[i]->GetLayout()->GetText().c_str();
      ASSERT_LT(ink.left, ink.right) << where;
      for (size_t k = 0; k < pins.size(); k++)
        EXPECT_FALSE(Overlap(ink, pins[k])) << where << " over the pin of " << map->GetPortPins()[k].name.c_str();
      EXPECT_FALSE(Overlap(ink, ring)) << where << " over the ring";
      TRect drawn = own.pin == map->GetCurrentPin() ? pins[i].Union(ring) : pins[i];
      const int gap = ink.left >= drawn.right ? ink.left - drawn.right : drawn.left - ink.right;
      EXPECT_LE(gap, 8) << where << " away from its pin";
      EXPECT_TRUE(ink.left >= 0 && ink.right <= 800 && ink.top >= 0 && ink.bottom <= 600) << where;
    }
  });
}

// Relative luminance, 0 (black) ... 1 (white): the channels made linear and weighed as the eye does.
double Luminance(uint32_t argb) {
  auto linear = [](uint32_t channel) {
    const double v = (channel & 0xFF) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(argb >> 16) + 0.7152 * linear(argb >> 8) + 0.0722 * linear(argb);
}

// A label as the player sees it and its letters alone, over a stretch of ground about its box.
struct SeenLabel {
  static constexpr int kAround = 8;
  int left, top, width, height;
  std::vector<uint32_t> seen;     // on the ground: what lies under the letters, then the letters
  std::vector<uint32_t> letters;  // the letters alone on white
  uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) const {
    return pixels[(size_t)(y - top) * width + x - left];
  }
};

// ground(x, y): the map's pixel there.
template <typename Ground>
SeenLabel SeeLabel(TTextSprite& label, Ground ground) {
  SeenLabel out;
  out.left = (int)label.GetPosition().x - SeenLabel::kAround;
  out.top = (int)label.GetPosition().y - SeenLabel::kAround;
  out.width = (int)label.GetBoxWidth() + 2 * SeenLabel::kAround;
  out.height = (int)label.GetBoxHeight() + 2 * SeenLabel::kAround;
  for (int y = 0; y < out.height; y++)
    for (int x = 0; x < out.width; x++) out.seen.push_back(ground(out.left + x, out.top + y));
  out.letters.assign(out.seen.size(), 0xFFFFFFFFu);
  const TVec2 at((float)SeenLabel::kAround, (float)SeenLabel::kAround);
  const TPixelTarget seen{out.seen.data(), out.width, out.height, out.width};
  // As the sprite draws them: its children below layer 0, then its own text.
  for (const auto& child : label.GetChildren())
    if (child->GetLayer() < 0)
      static_cast<TTextSprite*>(child.get())
          ->GetLayout()
          ->DrawToPixels(at + child->GetPosition(), -1, 1.0f, 0, child->GetAlpha(), seen);
  label.GetLayout()->DrawToPixels(at, -1, 1.0f, 0, 1.0f, seen);
  const TPixelTarget letters{out.letters.data(), out.width, out.height, out.width};
  label.GetLayout()->DrawToPixels(at, -1, 1.0f, 0, 1.0f, letters);
  return out;
}

// Every letter of every label stands out from the map wherever it lies: each pixel just outside
// a letter, seen with what the map draws under the letters, is at least three times as bright as
// the black letters (the contrast that large lettering needs), so they keep their shapes over the
// game's map picture (its coast's dark line and the sea too) and over ground as dark as that line.
TEST_F(MapWindowTest, EveryLetterOfTheGamesMapStandsOutFromTheGroundUnderIt) {
  std::vector<uint32_t> picture;
  int width = 0, height = 0, side = 0;
  ForEachGamesMap([&](MapWindow* map, const std::string& in) {
    if (picture.empty()) {
      unsigned char* bytes = nullptr;
      int channels = 0;
      bool alpha = false;
      ASSERT_TRUE(LoadPngImage("image/worldmap.png", &bytes, &width, &height, &channels, &side, &alpha));
      picture.assign((const uint32_t*)bytes, (const uint32_t*)bytes + (size_t)side * side);
      FreeImagePixels(bytes);
    }
    // Past the picture nothing is drawn: black.
    auto onPicture = [&](int x, int y) {
      return x >= 0 && x < width && y >= 0 && y < height ? picture[(size_t)y * side + x] : 0xFF000000u;
    };
    auto onCoast = [](int, int) { return 0xFF3B2314u; };
    for (TTextSprite* label : Labels(map)) {
      const std::pair<const char*, SeenLabel> looks[] = {{"on the map", SeeLabel(*label, onPicture)},
                                                         {"on the coast's colour", SeeLabel(*label, onCoast)}};
      for (const auto& [ground, look] : looks) {
        const std::string where = in + ": " + label->GetLayout()->GetText().c_str() + " " + ground;
        int letterPixels = 0, lost = 0;
        for (int y = look.top + 1; y < look.top + look.height - 1; y++)
          for (int x = look.left + 1; x < look.left + look.width - 1; x++) {
            if (Luminance(look.At(look.letters, x, y)) > 0.05) continue;
            letterPixels++;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
              const int nx = x + dx, ny = y + dy;
              // Only pixels clear of the letter, not its blended edge.
              if (Luminance(look.At(look.letters, nx, ny)) < 0.75) continue;
              if ((Luminance(look.At(look.seen, nx, ny)) + 0.05) / 0.05 < 3 && lost++ < 3)
                ADD_FAILURE() << where << ": beside the letters at (" << nx << ", " << ny << ") the player sees "
                              << std::hex << look.At(look.seen, nx, ny);
            }
          }
        EXPECT_GT(letterPixels, 100) << where;
        EXPECT_EQ(lost, 0) << where;
      }
    }
  });
}

TEST_F(MapWindowTest, APortsHotAreaOpensItsPopupWhereThePortSaysAndAClickRunsItsHandler) {
  Run("_AllPorts[1].popupX = 300 _AllPorts[1].popupY = 200 gClicks = '' "
      "home = {}  function home:MapRolloverPopup() MakeDialog { Rectangle { name = 'tip', x = 0, y = 0, w = 50, h = 20 } } end "
      "function home:OnClick() gClicks = gClicks .. 'home' end "
      "east = {} function east:MapRolloverPopup() MakeDialog { Rectangle { name = 'tip', x = 0, y = 0, w = 50, h = 20 } } end");
  // The map fills the modal here, so the popups' places are the map's.
  modal->SetPosition(0, 0);
  MapWindow* map = OpenMap();
  auto popup = [&]() -> PopupWindow* {
    for (TWindow* child : modal->GetChildren())
      if (child->IsKindOf(&PopupWindow::ClassId)) return static_cast<PopupWindow*>(child);
    return nullptr;
  };
  Move(105, 98);
  ASSERT_NE(popup(), nullptr);
  EXPECT_EQ(popup()->GetScreenRect().left, 300);
  EXPECT_EQ(popup()->GetScreenRect().top, 200);
  Press(105, 98);
  Release(105, 98);
  Idle();
  lua_State* L = script->GetState();
  lua_pushstring(L, "gClicks");
  lua_gettable(L, LUA_GLOBALSINDEX);
  EXPECT_STREQ(lua_tostring(L, -1), "home");
  lua_pop(L, 1);
  // Without its own place a popup opens 10 right of and 48 above the pin.
  Move(400, 400);
  Idle();
  Move(201, 101);
  ASSERT_NE(popup(), nullptr);
  EXPECT_EQ(popup()->GetScreenRect().left, 210);
  EXPECT_EQ(popup()->GetScreenRect().top, 52);
  (void)map;
}

TEST_F(MapWindowTest, PopupsOfPortsAtTheEndsOfTheNumbersOpenAsNearAsTheNumbersGo) {
  Run("_AllPorts = { { name = 'a', mapx = 2147483647, mapy = -2147483648 }, { name = 'b', mapx = 1e12, mapy = -1e12 },"
      "  { name = 'c', mapx = -2147483648, mapy = 2147483647 }, { name = 'd', mapx = 2147483520, mapy = -2147483520 } }"
      "Player.portsAvailable = { a = 'open', b = 'open', c = 'open', d = 'open' }");
  MapWindow* map = OpenMap();
  struct Case {
    const char* port;
    int32_t x, y;
  } popups[] = {
      {"a", INT32_MAX, INT32_MIN},
      {"b", INT32_MAX, INT32_MIN},
      {"c", INT32_MIN + 10, INT32_MAX - 48},  // mapy reads as 2^31 in single precision
      {"d", 2147483530, -2147483568},
  };
  std::vector<Rollover*> hot = HotAreas(map);
  ASSERT_EQ(hot.size(), 4u);
  for (const Case& c : popups) {
    auto area = std::find_if(hot.begin(), hot.end(),
                             [&](Rollover* r) { return r->GetContents() == ScriptMethodCall(c.port, "MapRolloverPopup"); });
    ASSERT_NE(area, hot.end()) << c.port;
    EXPECT_EQ((*area)->GetXAbsolute(), c.x) << c.port;
    EXPECT_EQ((*area)->GetYAbsolute(), c.y) << c.port;
  }
}

TEST_F(MapWindowTest, PortNamesFromDataNeverBecomeScriptCode) {
  Run("gHacked = 0 _AllPorts = { { name = \"x:OnClick() gHacked = 1 --\", mapx = 100, mapy = 100 } }"
      "Player.portsAvailable = { [\"x:OnClick() gHacked = 1 --\"] = 'open' }");
  modal->SetPosition(0, 0);
  OpenMap();
  Move(100, 100);
  Press(100, 100);
  Release(100, 100);
  Idle();
  EXPECT_EQ(Number("gHacked"), 0);
}

TEST_F(MapWindowTest, TheCloudsDriftAWindowWidthACycleAndStopInTheBackground) {
  MapWindow* map = OpenMap("cloudTime = 20000, cloudY = 30");
  auto x = [&] { return map->GetClouds()->GetPosition().x; };
  EXPECT_FLOAT_EQ(map->GetClouds()->GetPosition().y, 30);
  // On whole units, where every copy's pixels fall on the picture's own: between them, a copy's
  // edge would be blended with what lies past the picture, a seam where the copies meet.
  EXPECT_EQ(x(), std::floor(x()));
  // The band is three copies wide, one each side, and starts within a window's width of the
  // map's left edge: every column of the map has clouds over it, whatever the phase.
  ASSERT_EQ(map->GetClouds()->GetChildren().size(), 2u);
  EXPECT_EQ(map->GetClouds()->GetChildren()[0]->GetPosition().x, 800);
  EXPECT_EQ(map->GetClouds()->GetChildren()[1]->GetPosition().x, -800);
  EXPECT_TRUE(x() >= 0 && x() < 800) << x();
  uint32_t phase = map->GetCloudPhase();
  Advance(30);
  EXPECT_EQ(map->GetCloudPhase(), (phase + 30) % 20000);
  // 0.04 units a millisecond: 1.2 a tick, 30 in 25 ticks (less the jump back at the cycle's end),
  // each place a whole unit.
  float before = x();
  for (int tick = 0; tick < 25; tick++) {
    Advance(30);
    EXPECT_EQ(x(), std::floor(x()));
  }
  if (x() > before) {
    EXPECT_NEAR(x() - before, 30.0f, 1.0f);
  }

  host.active = false;
  NotifyMapActivation();
  phase = map->GetCloudPhase();
  Advance(300);
  EXPECT_EQ(map->GetCloudPhase(), phase);
  host.active = true;
  NotifyMapActivation();
  Advance(30);
  EXPECT_EQ(map->GetCloudPhase(), (phase + 30) % 20000);
}

TEST_F(MapWindowTest, CloudsWithoutACycleStandStill) {
  for (const char* time : {"0", "-5", "0.5"}) {
    MapWindow* map = OpenMap(std::string("cloudTime = ") + time);
    EXPECT_EQ(map->GetCloudTime(), 0u);
    Advance(30);
    Advance(30);
    EXPECT_EQ(map->GetClouds()->GetPosition().x, 0) << time;
    modal->RemoveChild(map);
    delete map;
  }
}

TEST_F(MapWindowTest, WithoutThePortsOrThePlayersTableTheMapShowsWhatItCan) {
  Run("Player = nil");
  MapWindow* map = OpenMap();
  // Every port reads as locked, and none is the player's.
  ASSERT_EQ(map->GetPortPins().size(), 2u);
  EXPECT_EQ(map->GetPortPins()[0].pin->GetTexture(), TAnimatedTexture::Get("image/port_locked.xml"));
  EXPECT_EQ(map->GetCurrentPin(), nullptr);
  modal->RemoveChild(map);
  delete map;
  Run("_AllPorts = nil");
  map = OpenMap();
  EXPECT_TRUE(map->GetPortPins().empty());
}

TEST_F(MapWindowTest, TheMapsFunctionsGoWithIt) {
  MapWindow* map = OpenMap();
  EXPECT_EQ(MapWindow::Get(), map);
  Run("gBound = InitiateTravel ~= nil and PauseTravel ~= nil and ResumeTravel ~= nil and 1 or 0");
  EXPECT_EQ(Number("gBound"), 1);
  modal->RemoveChild(map);
  delete map;
  EXPECT_EQ(MapWindow::Get(), nullptr);
  Run("gBound = (InitiateTravel or PauseTravel or ResumeTravel) and 1 or 0");
  EXPECT_EQ(Number("gBound"), 0);
  NotifyMapActivation();  // with no map: nothing
}

}  // namespace
