// Presenting through the display stand-in: a flip in full screen and a blit to the primary in a
// window reach the capture hook; the same frame captures identically run to run; a window partly
// past the screen's edges shows its whole client area; a picture file cut short is refused.
#include "tests/platform/directx/dx_fixture.h"

#include <fstream>
#include <thread>

#include "platform/directx/present.h"
#include "platform/test_control.h"
#include "platform/win32/heap.h"
#include "platform/win32/win32.h"
#include "tests/support/host_file.h"
#include "tests/support/short_memory.h"
#include "tests/support/temp_folder.h"

using namespace dxtest;
namespace TD = TestControl::Display;

namespace {

class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TD::Reset();
    TD::Profile p;
    p.modes = {{64, 48, 32}, {64, 48, 16}};
    TD::SetProfile(p);
  }
  void TearDown() override { TD::Reset(); }

  // The visible surface of a window: clipped to it, as a window's display sets it up.
  static void MakeWindowPrimary(IDirectDraw7* dd, HWND window, IDirectDrawSurface7*& primary) {
    DDSURFACEDESC2 pd{};
    pd.dwSize = sizeof(pd);
    pd.dwFlags = DDSD_CAPS;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(dd->CreateSurface(&pd, &primary, nullptr), DD_OK);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    clipper->SetHWnd(0, window);
    primary->SetClipper(clipper);
    clipper->Release();
  }

  // Draws a small scene into `back` through a device.
  static void DrawScene(IDirectDraw7* dd, IDirectDrawSurface7* back) {
    IDirect3D7* d3d = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<LPVOID*>(&d3d)), DD_OK);
    IDirect3DDevice7* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, back, &dev), D3D_OK);
    dev->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF101820u, 1, 0);
    dev->BeginScene();
    TLVertex tri[3] = {V(3, 2, 0xFFFF0000u), V(60, 10, 0xFF00FF00u),
                       V(20, 45, 0xFF0000FFu)};
    dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0);
    dev->EndScene();
    dev->Release();
    d3d->Release();
  }
};

TEST_F(PresentTest, FlipShowsTheBackBufferAndWritesTheCapture) {
  TempFolder folder;
  std::string path = folder.File("frame.png");
  TD::SetCapturePath(path);
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(reinterpret_cast<HWND>(1), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(64, 48, 32, 0, 0), DD_OK);
  DDSURFACEDESC2 pd{};
  pd.dwSize = sizeof(pd);
  pd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  pd.dwBackBufferCount = 1;
  IDirectDrawSurface7 *front = nullptr, *back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&pd, &front, nullptr), DD_OK);
  DDSCAPS2 bc{DDSCAPS_BACKBUFFER, 0, 0, 0};
  ASSERT_EQ(front->GetAttachedSurface(&bc, &back), DD_OK);
  DrawScene(dd, back);
  std::vector<uint32_t> drawn;
  int w, h;
  ASSERT_TRUE(TD::ReadSurface(back, drawn, w, h));
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  std::vector<uint32_t> shown, file;
  int sw, sh, fw, fh;
  ASSERT_TRUE(TD::GetLastPresentedFrame(shown, sw, sh));
  EXPECT_EQ(sw, 64);
  EXPECT_EQ(sh, 48);
  EXPECT_EQ(shown, drawn);
  ASSERT_TRUE(TD::ReadPng(path, file, fw, fh));
  EXPECT_EQ(file, shown);
  EXPECT_EQ(TD::GetPresentCount(), 1);
  back->Release();
  front->Release();
  dd->Release();
}

TEST_F(PresentTest, WindowBlitCapturesTheClientRectangleIdenticallyEachTime) {
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(reinterpret_cast<HWND>(1), DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface7* primary = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeWindowPrimary(dd, reinterpret_cast<HWND>(1), primary));
  auto bd = Desc(64, 48, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  IDirectDrawSurface7* back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&bd, &back, nullptr), DD_OK);
  std::vector<uint32_t> frames[2];
  for (auto& frame : frames) {
    DrawScene(dd, back);
    RECT client = {100, 50, 164, 98};
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwDDFX = DDBLTFX_NOTEARING;
    ASSERT_EQ(primary->Blt(&client, back, nullptr, DDBLT_WAIT | DDBLT_DDFX, &fx), DD_OK);
    int w, h;
    ASSERT_TRUE(TD::GetLastPresentedFrame(frame, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
  }
  EXPECT_EQ(frames[0], frames[1]);
  std::vector<uint32_t> drawn;
  int w, h;
  ASSERT_TRUE(TD::ReadSurface(back, drawn, w, h));
  EXPECT_EQ(frames[0], drawn);
  back->Release();
  primary->Release();
  dd->Release();
}

TEST_F(PresentTest, BlitsFromAnotherThreadWaitForTheMainThread) {
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC2 pd{};
  pd.dwSize = sizeof(pd);
  pd.dwFlags = DDSD_CAPS;
  pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface7* primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&pd, &primary, nullptr), DD_OK);
  auto cd = Desc(8, 8, DDSCAPS_OFFSCREENPLAIN);
  IDirectDrawSurface7* cursor = nullptr;
  ASSERT_EQ(dd->CreateSurface(&cd, &cursor, nullptr), DD_OK);
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = 0xFF00FF;
  cursor->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  // The mouse thread draws on the visible surface: the frame is kept, the window waits.
  std::thread mouse([&] {
    RECT r = {20, 20, 28, 28};
    EXPECT_EQ(primary->Blt(&r, cursor, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  });
  mouse.join();
  EXPECT_EQ(TD::GetPresentCount(), 1);
  std::vector<uint32_t> frame;
  int w, h;
  ASSERT_TRUE(TD::GetLastPresentedFrame(frame, w, h));
  EXPECT_EQ(frame[0], 0xFFFF00FFu);
  dx::PresentPending();  // the main thread's turn: the pending surface goes up once
  EXPECT_EQ(TD::GetPresentCount(), 2);
  dx::PresentPending();
  EXPECT_EQ(TD::GetPresentCount(), 2);
  cursor->Release();
  primary->Release();
  dd->Release();
}

// Where a window lies on a 100 x 80 screen (its client area: a popup has no frame).
struct WindowPlace {
  const char* name;
  int x, y;
};

void PrintTo(const WindowPlace& p, std::ostream* out) { *out << p.name << " (" << p.x << ", " << p.y << ")"; }

class WindowPlaceTest : public PresentTest, public ::testing::WithParamInterface<WindowPlace> {
 protected:
  void TearDown() override {
    if (window) DestroyWindow(window);
    UnregisterClassA("present_place_test", nullptr);
    PresentTest::TearDown();
  }
  HWND window = nullptr;
};

// The visible surface covers the screen only: the part of the window past its edges shows what
// the blit onto the client area brought there, the rest what the surface holds, all of it at the
// window's own places.
TEST_P(WindowPlaceTest, ShowsTheWholeClientAreaWhereverTheWindowLies) {
  TD::Profile profile;
  profile.desktopWidth = 100;
  profile.desktopHeight = 80;
  TD::SetProfile(profile);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "present_place_test";
  ASSERT_NE(RegisterClassA(&wc), 0);
  window = CreateWindowExA(0, "present_place_test", "place", WS_POPUP | WS_VISIBLE, GetParam().x, GetParam().y, 64,
                           48, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface7* primary = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeWindowPrimary(dd, window, primary));
  auto bd = Desc(64, 48, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  IDirectDrawSurface7* back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&bd, &back, nullptr), DD_OK);
  DrawScene(dd, back);
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(window, &origin));
  EXPECT_EQ(origin.x, GetParam().x);
  EXPECT_EQ(origin.y, GetParam().y);
  RECT client = {origin.x, origin.y, origin.x + 64, origin.y + 48};
  ASSERT_EQ(primary->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  std::vector<uint32_t> shown, drawn;
  int w = 0, h = 0;
  ASSERT_TRUE(TD::GetLastPresentedFrame(shown, w, h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  ASSERT_TRUE(TD::ReadSurface(back, drawn, w, h));
  EXPECT_EQ(shown, drawn);
  back->Release();
  primary->Release();
  dd->Release();
}

INSTANTIATE_TEST_SUITE_P(Places, WindowPlaceTest,
                         ::testing::Values(WindowPlace{"OnTheScreen", 10, 10}, WindowPlace{"PastTheLeftEdge", -20, 10},
                                           WindowPlace{"PastTheTopEdge", 10, -15},
                                           WindowPlace{"PastTheTopLeftCorner", -30, -40},
                                           WindowPlace{"PastTheRightAndBottomEdges", 60, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// A display mode's window over a large screen whose picture SDL cannot make for want of memory
// (the mode's frame is small, the window's picture the screen's size): the shortage is noted, for
// the program to end in order, and nothing says that the screen cannot show pictures.
TEST_F(PresentTest, AWindowPictureWithoutMemoryIsAShortageOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  testing::internal::CaptureStderr();
  // 16 MB left: the window's picture of 8192 x 8192 (256 MB) cannot be had, all else can.
  ChildEnd end = InShortMemoryChild(16u << 20, [] {
    TestControl::SetScreenMetrics(8192, 8192, -1, 32);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "present_memory_test";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_TOPMOST, "present_memory_test", "mode",
                                  WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    IDirectDraw7* dd = nullptr;
    if (!window || DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&dd), IID_IDirectDraw7, nullptr) != DD_OK ||
        dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK ||
        dd->SetDisplayMode(64, 48, 32, 0, 0) != DD_OK)
      return false;
    DDSURFACEDESC2 pd{};
    pd.dwSize = sizeof(pd);
    pd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    pd.dwBackBufferCount = 1;
    IDirectDrawSurface7* front = nullptr;
    if (dd->CreateSurface(&pd, &front, nullptr) != DD_OK || front->Flip(nullptr, DDFLIP_WAIT) != DD_OK) return false;
    return Win32IsOutOfMemory() && std::string(Win32OutOfMemoryPlace()) == "the display";
  });
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(end.exited && end.status == 0) << end.Describe() << "\n" << said;
  EXPECT_EQ(said.find("cannot show the picture"), std::string::npos) << said;
}

}  // namespace

// A picture file cut short (a capture the disk stopped) is refused whole, at each cut, and what
// was read of it is given back (the sanitizer build sees a leak otherwise).
TEST(PngIoTest, APictureCutShortIsRefused) {
  TempFolder folder;
  std::vector<uint32_t> argb(32 * 24);
  for (size_t i = 0; i < argb.size(); i++) argb[i] = 0xFF000000u | (uint32_t)(i * 2654435761u >> 8);
  std::string whole = folder.File("whole.png");
  ASSERT_TRUE(TD::WritePng(whole, argb.data(), 32, 24, 32));
  std::string bytes = ReadHostFile(whole);
  std::vector<uint32_t> read;
  int w = 0, h = 0;
  ASSERT_TRUE(TD::ReadPng(whole, read, w, h));
  EXPECT_EQ(read, argb);
  for (size_t cut : {bytes.size() / 4, bytes.size() / 2, bytes.size() - 20}) {
    std::string part = folder.File("cut.png");
    std::ofstream(part, std::ios::binary | std::ios::trunc) << bytes.substr(0, cut);
    EXPECT_FALSE(TD::ReadPng(part, read, w, h)) << cut;
  }
}
