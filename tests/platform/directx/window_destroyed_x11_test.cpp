// A full-screen window on a real X screen (an Xvfb of the test's own, openbox keeping the mode's
// window full screen) destroyed from outside (xdotool windowclose), whether the pump reads of it
// first or a present of the program's own finds the window gone before that (its request fails).
// SDL, reading the unmap, takes the window out of its full screen and tells of it (hidden, a new
// size): by then the program has let go of the window, so nothing of ours (a present on the new
// size would make SDL a new picture for it) asks X about it. The window is destroyed here too
// (WM_DESTROY), and nothing is said on standard error.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "platform/directx/ddraw.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/win32.h"
#include "tests/e2e/real_screen.h"
#include "tests/platform/x_window.h"

namespace {

using realscreen::Poll;
using realscreen::XScreen;
using xwindow::Pump;

bool gDestroyed = false;

LRESULT CALLBACK DestroyedProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) gDestroyed = true;
  return DefWindowProcA(h, message, wParam, lParam);
}

// SDL's window events of the window watched, and how many came while the program still had an
// SDL window for it.
struct Told {
  HWND window = nullptr;
  Uint32 id = 0;
  int events = 0, stillHeld = 0;
};

int WatchWindowEvents(void* data, SDL_Event* e) {
  auto* told = static_cast<Told*>(data);
  if (e->type != SDL_WINDOWEVENT || e->window.windowID != told->id) return 0;
  ++told->events;
  if (Win32GetSdlWindow(told->window)) ++told->stillHeld;
  return 0;
}

bool FullScreenStated(const XScreen& screen, const std::string& id) {
  return screen.Run("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

// The back buffer filled with one colour, then flipped: a frame that differs from the last.
void FlipFilled(IDirectDrawSurface7* front, IDirectDrawSurface7* back, DWORD colour) {
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = colour;
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  front->Flip(nullptr, DDFLIP_WAIT);
}

TEST(WindowDestroyedX11Test, AFullScreenWindowDestroyedFromOutsideIsLetGoBeforeSdlActsOnIt) {
  if (!realscreen::HaveTools(true)) GTEST_SKIP() << "needs Xvfb, openbox, xdotool and xwd (scripts/setup)";
  XScreen screen(1024, 768, true);
  ASSERT_TRUE(screen.Ready()) << screen.Log();
  // SDL keeps its record of a window let go, full screen to it, which changes how a later window
  // leaves its full screen: the case whose fault shows only there as the program starts comes first.
  const struct {
    const char* name;
    bool presentFirst;  // a frame flipped once X has destroyed the window, before the next pump
  } kCases[] = {{"a present finds it gone first", true}, {"the pump reads of it first", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string id;
    HWND window = xwindow::Open(screen, c.presentFirst ? "destroyed_after_a_present" : "destroyed_at_a_pump",
                                DestroyedProc, &id);
    ASSERT_NE(window, nullptr) << screen.Log();
    IDirectDraw7* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
    DDSURFACEDESC2 pd{};
    pd.dwSize = sizeof(pd);
    pd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    pd.dwBackBufferCount = 1;
    IDirectDrawSurface7 *front = nullptr, *back = nullptr;
    ASSERT_EQ(dd->CreateSurface(&pd, &front, nullptr), DD_OK);
    DDSCAPS2 bc{DDSCAPS_BACKBUFFER, 0, 0, 0};
    ASSERT_EQ(front->GetAttachedSurface(&bc, &back), DD_OK);
    ASSERT_TRUE(Poll([&] {
      Pump();
      return FullScreenStated(screen, id);
    }, 50));
    FlipFilled(front, back, 0x204060);
    Pump();

    Told told{window, SDL_GetWindowID(Win32GetSdlWindow(window))};
    SDL_AddEventWatch(WatchWindowEvents, &told);
    gDestroyed = false;
    testing::internal::CaptureStderr();
    screen.Run("xdotool windowclose " + id);
    if (c.presentFirst) {
      // X has destroyed it; the program has read nothing of that yet.
      EXPECT_TRUE(Poll([&] {
        return screen.Run("xwininfo -id " + id + " 2>&1").find("No such window") != std::string::npos;
      }));
      FlipFilled(front, back, 0x806040);
    }
    bool destroyed = Poll([&] {
      Pump();
      return gDestroyed;
    });
    FlipFilled(front, back, 0x408020);  // for a window destroyed: shown nowhere
    Pump();
    std::string said = testing::internal::GetCapturedStderr();
    SDL_DelEventWatch(WatchWindowEvents, &told);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_GT(told.events, 0) << "SDL told nothing of the window's end";
    EXPECT_EQ(told.stillHeld, 0) << "of " << told.events << " window events";
    EXPECT_EQ(said.find("X error:"), std::string::npos) << said;
    back->Release();
    front->Release();
    dd->Release();
  }
}

}  // namespace
