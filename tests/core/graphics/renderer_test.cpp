// The renderer's state machine, its refusals and log lines, clip stack, viewport-relative fills,
// frame rate, capture texture and overlay, over a recording backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/base/settings.h"
#include "core/base/platform_services.h"
#include "core/graphics/renderer.h"
#include "core/graphics/renderer_service.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/texture.h"
#include "core/graphics/vertex_array.h"
#include "tests/core/graphics/fake_display.h"

namespace {

// RendererTest adds nothing to DrawingTest; the tests below use its helpers R, Calls, LogText and
// Backend, where Calls returns the backend calls recorded since its previous call and then starts
// a new list.
class RendererTest : public DrawingTest {};

// One row of the state table: a set-up and the call under test, what the call must return, text
// the new log must hold, and whether the renderer must be left in 2d or 3d.
struct StateCase {
  const char* name;
  // Rows whose call returns nothing return true themselves, so their result column is true.
  std::function<bool(TRenderer*)> run;  // the call under test, after its set-up
  bool result;
  // Any other text only has to appear somewhere in the log written during run, not match it whole.
  const char* logged;                    // "" when nothing may be logged
  bool in2d, in3d;
};

TEST_F(RendererTest, WrongStateCallsAreLoggedAndRefused) {
  TVertex v[3];
  TVertexArray va = TVertexArray::Create2d(v, 3);
  // The in2d and in3d columns show that a refused Begin keeps the mode already entered, and that
  // End2d or End3d after EndDraw still leaves the mode while logging an error; the last row makes
  // the backend's BeginDraw fail, so Begin2d is then refused as outside a frame.
  const StateCase cases[] = {
      {"Begin2d twice", [](TRenderer* r) { r->BeginDraw(0); r->Begin2d(); return r->Begin2d(); }, false,
       "Begin2d called when already in Begin2d state", true, false},
      {"Begin2d in 3d", [](TRenderer* r) { r->BeginDraw(0); r->Begin3d(); return r->Begin2d(); }, false,
       "Begin2d called when already in Begin3d state", false, true},
      {"Begin2d outside a frame", [](TRenderer* r) { return r->Begin2d(); }, false,
       "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!", false, false},
      {"Begin3d in 2d", [](TRenderer* r) { r->BeginDraw(0); r->Begin2d(); return r->Begin3d(); }, false,
       "Begin3d called when already in Begin2d state", true, false},
      {"Begin3d twice", [](TRenderer* r) { r->BeginDraw(0); r->Begin3d(); return r->Begin3d(); }, false,
       "Begin3d called when already in Begin3d state", false, true},
      {"Begin3d outside a frame", [](TRenderer* r) { return r->Begin3d(); }, false,
       "ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!", false, false},
      {"End2d not in 2d", [](TRenderer* r) { r->BeginDraw(0); r->End2d(); return true; }, true,
       "End2d called when not in Begin2d state", false, false},
      {"End2d after EndDraw still leaves 2d",
       [](TRenderer* r) { r->BeginDraw(0); r->Begin2d(); r->EndDraw(0); r->End2d(); return true; }, true,
       "ERROR: Calling End2d after EndDraw or EndRenderTarget!", false, false},
      {"End3d not in 3d", [](TRenderer* r) { r->End3d(); return true; }, true, "End3d called when not in Begin3d state",
       false, false},
      {"End3d after EndDraw still leaves 3d",
       [](TRenderer* r) { r->BeginDraw(0); r->Begin3d(); r->EndDraw(0); r->End3d(); return true; }, true,
       "Calling End3d after EndDraw or EndRenderTarget!", false, false},
      {"DrawVertices before Begin2d", [&](TRenderer* r) { r->BeginDraw(0); r->DrawVertices(4, &va); return true; },
       true, "DrawVertices called when not in Begin2d or Begin3d state", false, false},
      {"DrawIndexedVertices before Begin2d",
       [&](TRenderer* r) { r->BeginDraw(0); r->DrawIndexedVertices(4, &va, nullptr, 3); return true; }, true,
       "DrawIndexedVertices called when not in Begin2d or Begin3d state", false, false},
      {"a frame that does not open refuses 2d",
       [this](TRenderer* r) { Backend().beginDrawResult = false; return !r->BeginDraw(0) && !r->Begin2d(); }, true,
       "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!", false, false},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Destroy drops the current renderer, so the R() below makes a new one with no frame or mode
    // open and nothing left from the previous row.
    TRenderer::Destroy();
    // Only log text appended after this point is checked, since every row writes to the same log.
    size_t logBefore = LogText().size();
    TRenderer* r = R();
    // Empties the recorded backend calls; this test checks only return values, log text and mode.
    Calls();
    EXPECT_EQ(c.run(r), c.result);
    std::string log = LogText().substr(logBefore);
    if (*c.logged)
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else
      EXPECT_EQ(log, "");
    EXPECT_EQ(r->IsIn2d(), c.in2d);
    EXPECT_EQ(r->IsIn3d(), c.in3d);
  }
}

// Draws made before Begin2d stop in the renderer, so the first list holds BeginDraw alone.
TEST_F(RendererTest, RefusedDrawsNeverReachTheDevice) {
  TVertex v[3];
  TVertexArray va = TVertexArray::Create2d(v, 3);
  R()->BeginDraw(0);
  R()->DrawVertices(kPrimitiveTriangleList, &va);
  R()->DrawIndexedVertices(kPrimitiveTriangleList, &va, nullptr, 3);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"BeginDraw 0"}));
  R()->Begin2d();
  R()->DrawVertices(kPrimitiveTriangleList, &va);
  // Once in 2d the same draw is forwarded; the list starts at Begin2d because Calls was emptied by
  // the previous check.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Begin2d", "DrawVertices 4 kind 2 count 3"}));
}

TEST_F(RendererTest, RenderTargetsAreRefusedSilentlyForSimpleTexturesAndOpenFrames) {
  PutSolidPng("cursor.png", 4, 4);
  auto simple = TTexture::GetSimple(TStr("cursor.png"));
  ASSERT_TRUE(simple);
  auto target = TTexture::CreateRenderTarget(8, 8);
  ASSERT_TRUE(target);
  size_t logBefore = LogText().size();

  // A texture from GetSimple cannot be a render target, and a target cannot begin while a
  // BeginDraw frame is open; neither refusal writes to the log, as checked below.
  EXPECT_FALSE(R()->BeginRenderTarget(simple, 0));
  R()->BeginDraw(0);
  EXPECT_FALSE(R()->BeginRenderTarget(target, 0));
  R()->EndDraw(0);
  // After EndDraw the same target opens, counts as drawing, and allows Begin2d inside it.
  EXPECT_TRUE(R()->BeginRenderTarget(target, 0));
  EXPECT_TRUE(R()->IsDrawing());
  EXPECT_TRUE(R()->IsInRenderTarget());
  EXPECT_TRUE(R()->Begin2d());
  R()->End2d();
  R()->EndRenderTarget();
  EXPECT_FALSE(R()->IsDrawing());
  EXPECT_EQ(LogText().substr(logBefore), "");

  // When the backend refuses the target, BeginRenderTarget returns false and leaves no frame open.
  Backend().renderTargetResult = false;
  EXPECT_FALSE(R()->BeginRenderTarget(target, 0));
  EXPECT_FALSE(R()->IsDrawing());
}

// Frames are drawn on demand: steadily while something moves, in bursts, or one now and then.
TEST_F(RendererTest, FramesPerSecondAreThoseEndedOverTheLastSecond) {
  struct Case {
    const char* name;
    uint32_t start;
    std::vector<uint32_t> frames;  // ms after start
    float perSecond;
  };
  // every(step, until) lists 0, step, 2*step and so on up to and including until; every(20, 1000)
  // gives 51 times.
  auto every = [](uint32_t step, uint32_t until) {
    std::vector<uint32_t> times;
    for (uint32_t t = 0; t <= until; t += step) times.push_back(t);
    return times;
  };
  // Worked figures: with frames at 0..1000 ms every 20 ms the count is 50, so the frame exactly a
  // second before the last is not counted; the burst likewise counts 12, 24, 36 and 1000 as 4; a
  // single gap of 3000 ms gives a third; 980 ms of frames gives no figure yet; and the unsigned
  // clock wrapping mid-run still gives 1000/25 = 40.
  const Case cases[] = {
      {"steadily, 20 ms apart", 1000, every(20, 1000), 50.0f},
      {"a burst, then nothing until a second is over", 1000, {0, 12, 24, 36, 1000}, 4.0f},
      {"one frame three seconds after the last", 1000, {0, 3000}, 1.0f / 3.0f},
      {"no figure before a second is over", 1000, every(20, 980), 0.0f},
      {"across the clock's wrap", 0xFFFFFFFFu - 500, every(25, 1000), 40.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRenderer::Destroy();
    for (uint32_t t : c.frames) {
      // gNow is the clock the renderer reads; each BeginDraw and EndDraw pair is stamped at start
      // plus t.
      gNow = c.start + t;
      R()->BeginDraw(0);
      R()->EndDraw(1);
    }
    EXPECT_NEAR(R()->GetFramesPerSecond(), c.perSecond, 0.001f);
  }
}

// Nothing else may draw meanwhile: the overlay shows or goes at once, and its figures follow.
TEST_F(RendererTest, TheOverlayAsksForAFrameWhenSwitchedAndOnceASecond) {
  // frame() is one complete BeginDraw and EndDraw pair; IsDebugInfoDue tells whether the overlay
  // needs another frame.
  auto frame = [this] {
    R()->BeginDraw(0);
    R()->EndDraw(1);
  };
  frame();
  EXPECT_FALSE(R()->IsDebugInfoDue());
  R()->ToggleDebugInfo();
  // Switching on makes a frame due at once, and drawing it clears that.
  EXPECT_TRUE(R()->IsDebugInfoDue());
  frame();
  EXPECT_FALSE(R()->IsDebugInfoDue());
  // After that frame a new one is due only once 1000 ms have passed: at 999 ms nothing is due yet.
  gNow += 999;
  EXPECT_FALSE(R()->IsDebugInfoDue());
  gNow += 1;
  EXPECT_TRUE(R()->IsDebugInfoDue());
  frame();
  EXPECT_FALSE(R()->IsDebugInfoDue());

  R()->ToggleDebugInfo();  // off: one frame takes it away
  EXPECT_TRUE(R()->IsDebugInfoDue());
  frame();
  gNow += 5000;
  // With the overlay off no figures are shown, so even 5000 ms later no frame is due.
  EXPECT_FALSE(R()->IsDebugInfoDue());
  R()->ToggleDebugInfo();
  R()->ToggleDebugInfo();  // on and off again before a frame: the screen is as it was
  EXPECT_FALSE(R()->IsDebugInfoDue());
}

TEST_F(RendererTest, ClipStack) {
  // An empty stack reads as a default TRect, and popping it forwards nothing to the backend.
  EXPECT_EQ(R()->GetClipRect(), TRect());
  R()->PopClipRect();
  EXPECT_EQ(Calls(), std::vector<std::string>{});

  R()->SetClipRect(TRect(1, 2, 3, 4));  // pushes onto an empty stack
  R()->PushClipRect(TRect(5, 6, 7, 8));
  R()->SetClipRect(TRect(9, 9, 10, 10));  // replaces the top
  EXPECT_EQ(R()->GetClipRect(), TRect(9, 9, 10, 10));
  R()->PopClipRect();
  EXPECT_EQ(R()->GetClipRect(), TRect(1, 2, 3, 4));
  R()->PopClipRect();  // one entry: kept, nothing applied
  EXPECT_EQ(R()->GetClipRect(), TRect(1, 2, 3, 4));
  // Every set, push or pop that changes the top is forwarded; the final pop, which keeps the
  // single entry, forwards nothing.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetClipRect 1,2,3,4", "SetClipRect 5,6,7,8", "SetClipRect 9,9,10,10",
                                               "SetClipRect 1,2,3,4"}));
}

TEST_F(RendererTest, FillRectWithoutTextureIsViewportRelativeAndKeptInside) {
  // Worked: the untextured rectangle -10,-10,50,50 is moved by the viewport's origin to
  // 90,90,150,150, then kept inside the viewport as 100,100,140,150; the textured fill is
  // forwarded unchanged.
  R()->SetViewport(TRect(100, 100, 140, 200));
  Calls();
  R()->FillRect(TRect(-10, -10, 50, 50), TColor(1, 0, 0, 1));
  PutSolidPng("t.png", 2, 2);
  R()->FillRect(TRect(-10, -10, 50, 50), TColor(1, 0, 0, 1), TTexture::Get(TStr("t.png")));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"FillRect 100,100,140,150", "FillRect -10,-10,50,50 texture"}));
  // PushViewport replaces the viewport and PopViewport brings back the one before it.
  R()->PushViewport(TRect(0, 0, 10, 10));
  EXPECT_EQ(R()->GetViewport(), TRect(0, 0, 10, 10));
  R()->PopViewport();
  EXPECT_EQ(R()->GetViewport(), TRect(100, 100, 140, 200));
}

TEST_F(RendererTest, StateForwardingAndItsLimits) {
  PutSolidPng("cursor.png", 2, 2);
  // The simple texture is forwarded as none, and GetTexture then reads null.
  R()->SetTexture(TTexture::GetSimple(TStr("cursor.png")));  // simple textures are plain surfaces
  EXPECT_EQ(R()->GetTexture(), nullptr);
  // Blend modes 5 and -1 record nothing; only 4 reaches the backend.
  R()->SetBlendMode(5);
  R()->SetBlendMode(-1);
  R()->SetBlendMode(4);
  // Options are forwarded as name=value; fps set to 0 leaves IsFpsShown false.
  R()->SetOption(TStr("fps"), TStr("0"));
  EXPECT_FALSE(R()->IsFpsShown());
  R()->SetOption(TStr("antialias"), TStr("1"));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetTexture none", "SetBlendMode 4", "SetOption fps=0",
                                               "SetOption antialias=1"}));
  // GetOption for 16bitmode answers with the backend's value.
  Backend().sixteenBit = "1";
  EXPECT_EQ(R()->GetOption(TStr("16bitmode")), TStr("1"));
}

TEST_F(RendererTest, CaptureTextureMustMatchTheRootWindow) {
  // With the default root size only the 800 by 600 target matches; a mismatched one is refused,
  // and a refusal never replaces the texture already held.
  auto small = TTexture::CreateRenderTarget(400, 300);
  auto exact = TTexture::CreateRenderTarget(800, 600);
  R()->SetCaptureTexture(small);
  EXPECT_EQ(R()->GetCaptureTexture(), nullptr);
  R()->SetCaptureTexture(exact);
  EXPECT_EQ(R()->GetCaptureTexture(), exact);
  R()->SetCaptureTexture(small);  // ignored: the earlier one stays
  EXPECT_EQ(R()->GetCaptureTexture(), exact);
  R()->SetCaptureTexture(nullptr);
  EXPECT_EQ(R()->GetCaptureTexture(), nullptr);

  // The root size query is a static of TRenderer; here it reports 400 by 300, so the small target
  // now matches, and the query is cleared again before the test ends.
  TRenderer::SetRootSizeQuery([](int* w, int* h) { *w = 400; *h = 300; return true; });
  R()->SetCaptureTexture(small);
  EXPECT_EQ(R()->GetCaptureTexture(), small);
  TRenderer::SetRootSizeQuery(nullptr);
}

TEST_F(RendererTest, DebugOverlay) {
  // ToggleDebugInfo returns the state before the toggle: false when switching on, true when
  // switching off below.
  EXPECT_FALSE(R()->ToggleDebugInfo());  // now on
  // The overlay reads these settings: 2048 shows as 2kB and -1536 as -1kB, so the kB figure drops
  // the fraction toward zero, and the sprite count shows as given.
  SetSetting(TStr("texture_ram_allocated"), TStr("2048"));
  SetSetting(TStr("max_texture_ram_allocated"), TStr("-1536"));
  SetSetting(TStr("current_sprite_count"), TStr("7"));
  R()->BeginDraw(0);
  Calls();
  // The overlay is drawn inside EndDraw: Begin2d, the box, the text's vertices, End2d, then the
  // backend's EndDraw with the same argument.
  R()->EndDraw(3);
  std::vector<std::string> calls = Calls();
  ASSERT_GE(calls.size(), 4u);
  // The dark box first, from the top left corner (its size: TheOverlaysBoxHoldsItsLongestLine).
  EXPECT_EQ(calls[0], "Begin2d");
  EXPECT_EQ(calls[1].rfind("FillRect 0,0,", 0), 0u) << calls[1];
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), (std::vector<std::string>{"End2d", "EndDraw 3"}));
  // The text itself reaches the device between the two.
  EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("DrawVertices", 0) == 0; }),
            calls.end());
  // FPS reads zero because no second of frames has passed.
  EXPECT_STREQ(R()->GetOverlayText().c_str(),
               "Orvella Version 4.0.17.2<br>0.000000 FPS<tab pos='150'>Sprites: 7<br>Mem: 0kB<tab pos='150'>TexMem: "
               "2kB<br>MaxMem: 0kB<tab pos='150'>MaxTexMem: -1kB<br>");
  EXPECT_TRUE(R()->ToggleDebugInfo());  // now off
  R()->BeginDraw(0);
  Calls();
  R()->EndDraw(0);
  // With the overlay off, EndDraw forwards only itself.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"EndDraw 0"}));
}

// The overlay's dark box holds every stroke of its text, and is as wide as its longest line
// (within the box's margin), whatever the figures make of their widths: none, a game's, the most
// the settings can hold and the least.
TEST_F(RendererTest, TheOverlaysBoxHoldsItsLongestLine) {
  // Zeros, typical figures, and the largest and smallest int the settings hold, so the lines take
  // their shortest and widest forms.
  const struct Case {
    const char *texMem, *maxTexMem, *sprites;
  } cases[] = {{"0", "0", "0"},
               {"8388608", "20918272", "312"},  // MaxTexMem: 20428kB
               {"2147483647", "2147483647", "2147483647"},
               {"-2147483648", "-2147483648", "-2147483648"}};
  constexpr int kMargin = 8;  // the box's border around the text, at most
  R()->ToggleDebugInfo();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxTexMem);
    SetSetting(TStr("texture_ram_allocated"), TStr(c.texMem));
    SetSetting(TStr("max_texture_ram_allocated"), TStr(c.maxTexMem));
    SetSetting(TStr("current_sprite_count"), TStr(c.sprites));
    R()->BeginDraw(0);
    Calls();
    // Points are cleared so only the vertices drawn in this EndDraw are checked; calls[0] is
    // Begin2d, so calls[1] is the box.
    Backend().points.clear();
    R()->EndDraw(0);
    std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 2u);
    TRect box;
    ASSERT_EQ(std::sscanf(calls[1].c_str(), "FillRect %d,%d,%d,%d", &box.left, &box.top, &box.right, &box.bottom), 4)
        << calls[1];
    ASSERT_FALSE(Backend().points.empty());
    float right = 0, bottom = 0;
    for (const TVec2& p : Backend().points) {
      EXPECT_TRUE(p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom)
          << p.x << "," << p.y << " outside " << calls[1];
      right = std::max(right, p.x);
      bottom = std::max(bottom, p.y);
    }
    // Every point lies inside the box, and the box reaches no further than kMargin past the
    // rightmost and lowest points.
    EXPECT_LE(box.right, right + kMargin) << calls[1];
    EXPECT_LE(box.bottom, bottom + kMargin) << calls[1];
  }
}

TEST_F(RendererTest, TheOverlayCountsTheSpritesAlive) {
  R()->ToggleDebugInfo();
  auto shown = [this] {
    R()->BeginDraw(0);
    R()->EndDraw(1);
    std::string text = R()->GetOverlayText().c_str();
    size_t at = text.find("Sprites: ");
    // Parses the number after the nine characters of "Sprites: ", or gives -1 when the text lacks
    // it.
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 9);
  };
  // Counts are taken relative to sprites already alive, which other tests may leave.
  int before = TSprite::GetLiveCount();
  auto tree = TSprite::Create(0);
  tree->AddChild(TSprite::Create(1));
  // A parent and its child count as two, and releasing the parent's handle brings the count back,
  // so the child goes with it.
  EXPECT_EQ(shown(), before + 2);
  tree.reset();
  EXPECT_EQ(shown(), before);
}

TEST_F(RendererTest, DestroyMakesAFreshRendererOnTheNextGet) {
  R()->SetClipRect(TRect(1, 1, 2, 2));
  R()->ToggleDebugInfo();
  TRenderer::Destroy();
  // A fresh renderer has an empty clip stack and the overlay off.
  EXPECT_EQ(R()->GetClipRect(), TRect());
  EXPECT_FALSE(R()->IsDebugInfoOn());
}

}  // namespace

namespace {

TEST_F(RendererTest, ThePlatformSeamDrivesTheRenderer) {
  InstallRendererService();
  std::unique_ptr<TPlatformRenderer> service(MakeRenderer());
  SetRendererFactory(nullptr);
  Calls();
  // ClearRect reaches the backend as a FillRect of the same rectangle.
  service->ClearRect(0, 0, 800, 600);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"FillRect 0,0,800,600"}));
  service->ToggleDebugOverlay();
  EXPECT_TRUE(R()->IsDebugInfoOn());
  int l, t, r, b;
  // GetViewport fills four ints, here the full 800 by 600 window.
  service->GetViewport(l, t, r, b);
  EXPECT_EQ(TRect(l, t, r, b), TRect(0, 0, 800, 600));
  // The platform deletes its renderer at shut-down, and the renderer goes with it.
  service.reset();
  // The overlay reads off again because R() now builds a new renderer, as after Destroy.
  EXPECT_FALSE(R()->IsDebugInfoOn());
}

}  // namespace
