// CDisplay: the DirectDraw screen. Full screen is an exclusive flipping chain, set up on the
// default DirectDraw device first and on each further enumerated device after a failure; a
// window is a clipped primary surface with an off-screen back buffer that presents by blitting.
#include "core/graphics/directx/display.h"

#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/graphics/directx/dx_error.h"

namespace {

// Shown in a message box only while no open has ever succeeded (mCreatedOnce), and only when the
// search for a further device finds none.
constexpr const char* kTextIncompatible =
    "Sorry, but this product isn't compatible with your display. Try using a different display, if you have the "
    "option.";

// The device index from the open flags becomes count: that many enumerated devices are passed over
// and the next one is taken. Index 2 therefore takes the third device the enumeration reports.
struct TDeviceSearch {
  uint32_t count;  // devices still to pass
  bool found = false;
  GUID guid{};
};

BOOL OnDirectDrawDevice(GUID* guid, LPSTR, LPSTR, LPVOID context, HMONITOR) {
  auto* search = static_cast<TDeviceSearch*>(context);
  // Returning TRUE keeps the enumeration going; the FALSE below ends it whether or not a GUID was
  // taken.
  if (search->count > 0) {
    --search->count;
    return TRUE;
  }
  // The device the index names; the default device (no GUID) is never taken this way.
  if (guid) {
    search->found = true;
    search->guid = *guid;
  }
  return FALSE;
}

// chosen stays 0 until a mode is seen that has the asked width and height and 15 bits or more.
struct TModeSearch {
  DWORD depth, width, height, chosen;
};

// The wanted depth wins, else 16 bits, else the first fitting depth of 15 bits or more.
HRESULT OnDisplayMode(LPDDSURFACEDESC2 mode, LPVOID context) {
  auto* search = static_cast<TModeSearch*>(context);
  DWORD bits = mode->ddpfPixelFormat.dwRGBBitCount;
  if (bits < 15 || mode->dwWidth != search->width || mode->dwHeight != search->height) return DDENUMRET_OK;
  // Example at the asked size with 32 wanted and modes of 16, 24 and 32 bits: 16 is taken first,
  // 24 leaves it, and 32 replaces it and stops the enumeration. With 16 wanted and only 24 and 32
  // reported, 24 stays.
  if (search->chosen == 0) {
    search->chosen = bits;
    if (bits == search->depth) return DDENUMRET_CANCEL;
  }
  if (bits == search->depth) {
    search->chosen = bits;
    return DDENUMRET_CANCEL;
  }
  if (bits == 16) search->chosen = 16;
  return DDENUMRET_OK;
}

void FillBlack(LPDIRECTDRAWSURFACE7 surface) {
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = 0;
  // A colour fill of the whole surface with value 0; DDBLT_WAIT makes the blit wait while the
  // blitter is busy instead of failing.
  DX_CHECK(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), kUnitScreenBuffers);
}

// Releases and nulls the pointer, so that calling ReleaseAll again releases nothing twice. Each
// open starts with ReleaseAll, and the destructor calls it too.
template <class T>
void ReleaseInto(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

CDisplay::~CDisplay() { ReleaseAll(); }

void CDisplay::ReleaseAll() {
  ReleaseInto(mLeftBackBuffer);
  ReleaseInto(mBackBuffer);
  ReleaseInto(mFrontBuffer);
  // The cooperative level goes back to normal before the object is released, so a full-screen
  // session gives up exclusive mode.
  if (mDirectDraw) {
    mDirectDraw->SetCooperativeLevel(mWindow, DDSCL_NORMAL);
    ReleaseInto(mDirectDraw);
  }
}

DWORD CDisplay::CooperativeFlags(DWORD base) const {
  // DDSCL_FPUPRESERVE keeps Direct3D from changing the floating-point unit's settings.
  return base | (GetSettingBool("fpuprecision") ? DDSCL_FPUPRESERVE : 0u);
}

HRESULT CDisplay::OpenFullScreen(HWND window, uint32_t width, uint32_t height, uint32_t depth, uint32_t flags) {
  ReleaseAll();
  // The high 16 bits of flags index the device to try, 0 being the default device. The low 16 bits
  // are the create flags, where 4 asks for the antialiasing hint.
  uint32_t index = flags >> 16;
  HRESULT hr;
  if (index == 0) {
    hr = DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&mDirectDraw), IID_IDirectDraw7, nullptr);
  } else {
    TDeviceSearch search{index};
    DirectDrawEnumerateExA(OnDirectDrawDevice, &search, DDENUM_ATTACHEDSECONDARYDEVICES);
    if (!search.found) {
      LogError("Failed to create a DirectDraw device after trying all GUIDs");
      // Every failure below retries on the next device, so this is where the recursion ends once
      // the index passes the last enumerated device.
      if (!mCreatedOnce) MessageBoxA(nullptr, kTextIncompatible, "Error", MB_ICONERROR);
      return E_FAIL;
    }
    hr = DirectDrawCreateEx(&search.guid, reinterpret_cast<LPVOID*>(&mDirectDraw), IID_IDirectDraw7, nullptr);
  }
  // Logs the failure and opens again with the index one higher and the same low flags, so
  // 0x00010004 becomes 0x00020004. The retry's ReleaseAll drops whatever this attempt made.
  auto nextDevice = [&](HRESULT failure) {
    DxLog(failure, kUnitScreenBuffers, __LINE__);
    return OpenFullScreen(window, width, height, depth, (flags & 0xFFFFu) | ((index + 1) << 16));
  };
  if (FAILED(hr)) return nextDevice(hr);
  hr = mDirectDraw->SetCooperativeLevel(window, CooperativeFlags(DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
  if (FAILED(hr)) return nextDevice(hr);

  uint32_t wanted = depth;
  DDCAPS caps{};
  caps.dwSize = sizeof(caps);
  // When GetCaps succeeds and the card has under 0x1000000 bytes (16 MB) of video memory in total,
  // no more than 16 bits is asked for.
  if (SUCCEEDED(DX_CHECK(mDirectDraw->GetCaps(&caps, nullptr), kUnitScreenBuffers)) &&
      caps.dwVidMemTotal < 0x1000000u && wanted > 16)
    wanted = 16;
  TModeSearch modes{wanted, width, height, 0};
  DX_CHECK(mDirectDraw->EnumDisplayModes(0, nullptr, &modes, OnDisplayMode), kUnitScreenBuffers);
  // When no mode of that size was reported, the wanted depth is asked for anyway.
  hr = mDirectDraw->SetDisplayMode(width, height, modes.chosen ? modes.chosen : wanted, 0, 0);
  if (FAILED(hr)) {
    LogPrintf("Failed to create screen at %d bpp.", (int)wanted);
    return nextDevice(hr);
  }
  LogPrintf("Created screen at %d bpp.", (int)wanted);

  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  // A flipping chain made of the primary surface and one attached back buffer, both usable as
  // Direct3D render targets.
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  desc.ddsCaps.dwCaps2 = (flags & 4) ? DDSCAPS2_HINTANTIALIASING : 0;
  desc.dwBackBufferCount = 1;
  hr = mDirectDraw->CreateSurface(&desc, &mFrontBuffer, nullptr);
  // A failure here is tried once more without the antialiasing hint before moving on to the next
  // device.
  if (FAILED(hr)) {
    LogError("FAILED to create front buffer with DDSCAPS2_ENABLEALPHACHANNEL");
    desc.ddsCaps.dwCaps2 = 0;
    hr = mDirectDraw->CreateSurface(&desc, &mFrontBuffer, nullptr);
    if (FAILED(hr)) return nextDevice(hr);
  }
  DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER, 0, 0, 0};
  hr = mFrontBuffer->GetAttachedSurface(&backCaps, &mBackBuffer);
  if (FAILED(hr)) return nextDevice(hr);

  // The window and mode are stored only after all surfaces exist. They must be set before
  // RefreshRect, which reads them to take the full-screen size from the front buffer.
  mWindow = window;
  mWindowed = 0;
  RefreshRect();
  FillBlack(mBackBuffer);
  // Both buffers of the chain are cleared, so the screen starts black whichever buffer is shown
  // first.
  FillBlack(mFrontBuffer);
  // mCreatedOnce keeps later failed opens from showing the incompatibility message.
  mCreatedOnce = 1;
  return DD_OK;
}

HRESULT CDisplay::OpenWindow(HWND window, HWND clipWindow, uint32_t width, uint32_t height, bool systemMemory,
                             uint32_t flags) {
  ReleaseAll();
  HRESULT hr = DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&mDirectDraw), IID_IDirectDraw7, nullptr);
  // Unlike full screen, a windowed open has no further device to try: each failure is returned as
  // it is.
  if (FAILED(hr)) return DX_CHECK(hr, kUnitScreenBuffers);
  hr = mDirectDraw->SetCooperativeLevel(window, CooperativeFlags(DDSCL_NORMAL));
  if (FAILED(hr)) return DX_CHECK(hr, kUnitScreenBuffers);

  // Unless flag 2 (kCreateKeepWindow) is set, the window loses the popup style and gets a caption,
  // sizing border and minimise box. Its outer size is derived from the client size, so asking for
  // 640 by 480 gives a 640 by 480 client area with the borders and caption added outside it.
  if (!(flags & 2) && window) {
    LONG style = GetWindowLongA(window, GWL_STYLE);
    style = (LONG)((style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX)) |
                   (WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX));
    SetWindowLongA(window, GWL_STYLE, style);
    RECT outer{0, 0, (LONG)width, (LONG)height};
    AdjustWindowRectEx(&outer, (DWORD)style, FALSE, (DWORD)GetWindowLongA(window, GWL_EXSTYLE));
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window is taken out of the topmost band, then moved so its top-left corner lies inside
    // the desktop work area; the right and bottom edges are not clamped.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    RECT work{0, 0, 0, 0}, rect{0, 0, 0, 0};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(window, &rect);
    SetWindowPos(window, nullptr, rect.left < work.left ? work.left : rect.left,
                 rect.top < work.top ? work.top : rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The primary surface is the whole desktop. The frame is drawn into an off-screen back buffer of
  // the asked size, placed in system memory when systemMemory is set.
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  hr = mDirectDraw->CreateSurface(&desc, &mFrontBuffer, nullptr);
  if (FAILED(hr)) return DX_CHECK(hr, kUnitScreenBuffers);

  desc = DDSURFACEDESC2{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | (systemMemory ? DDSCAPS_SYSTEMMEMORY : 0u);
  desc.ddsCaps.dwCaps2 = (flags & 4) ? DDSCAPS2_HINTANTIALIASING : 0;
  hr = mDirectDraw->CreateSurface(&desc, &mBackBuffer, nullptr);
  if (FAILED(hr)) return DX_CHECK(hr, kUnitScreenBuffers);

  LPDIRECTDRAWCLIPPER clipper = nullptr;
  hr = mDirectDraw->CreateClipper(0, &clipper, nullptr);
  if (FAILED(hr)) return DX_CHECK(hr, kUnitScreenBuffers);
  // The clipper keeps blits to the primary within the clip window, or the window itself when none
  // is given. It is released here because the front buffer holds its own reference once set; a
  // failed SetHWnd leaves the front buffer without a clipper.
  hr = clipper->SetHWnd(0, clipWindow ? clipWindow : window);
  if (SUCCEEDED(hr)) hr = mFrontBuffer->SetClipper(clipper);
  clipper->Release();
  if (FAILED(hr)) return DX_CHECK(hr, kUnitScreenBuffers);

  mWindow = window;
  mWindowed = 1;
  RefreshRect();
  // Only the back buffer is cleared, since the primary is the desktop that other windows show on
  // too.
  FillBlack(mBackBuffer);
  mCreatedOnce = 1;
  return DD_OK;
}

HRESULT CDisplay::MakeSurface(LPDIRECTDRAWSURFACE7* out, uint32_t width, uint32_t height,
                              const DDPIXELFORMAT* format, const DDSCAPS2* caps) {
  // *out is cleared first and set only on success, so a caller may test it instead of the result.
  if (!mDirectDraw) return E_POINTER;
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = width;
  desc.dwHeight = height;
  if (format) {
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = *format;
  }
  // Given caps replace the whole capability set; without them the surface is a plain off-screen
  // one in whatever memory DirectDraw picks.
  if (caps)
    desc.ddsCaps = *caps;
  else
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  LPDIRECTDRAWSURFACE7 surface = nullptr;
  HRESULT hr = mDirectDraw->CreateSurface(&desc, &surface, nullptr);
  if (SUCCEEDED(hr)) *out = surface;
  return hr;
}

HRESULT CDisplay::ShowFrame() {
  if (!mFrontBuffer || !mBackBuffer) return E_POINTER;
  for (;;) {
    HRESULT hr;
    if (mWindowed) {
      DDBLTFX fx{};
      fx.dwSize = sizeof(fx);
      fx.dwDDFX = DDBLTFX_NOTEARING;
      // GetRect returns the rectangle last stored by RefreshRect. This loop does not refresh it,
      // so a moved window needs RefreshRect first.
      RECT dest = GetRect();
      // A minimised window has no client area: it shows nothing, which is no failure.
      if (dest.right <= dest.left || dest.bottom <= dest.top) return DD_OK;
      // The whole back buffer is blitted to the client area in screen coordinates, stretched when
      // the window's size differs from the buffer's.
      hr = mFrontBuffer->Blt(&dest, mBackBuffer, nullptr, DDBLT_WAIT | DDBLT_DDFX, &fx);
    } else {
      hr = mFrontBuffer->Flip(nullptr, 0);
    }
    // Busy-waits while the surface is still drawing.
    if (hr == DDERR_WASSTILLDRAWING) continue;
    // Lost surfaces are restored but their content is not, and the error is still returned so that
    // the caller redraws the frame.
    if (hr == DDERR_SURFACELOST) {
      mFrontBuffer->Restore();
      mBackBuffer->Restore();
    }
    return hr;
  }
}

void CDisplay::RefreshRect() {
  if (mWindowed) {
    // The primary covers the desktop, so the client rectangle is turned into screen coordinates. A
    // 640 by 480 client area at (100, 50) gives (100, 50, 740, 530).
    RECT client{0, 0, 0, 0};
    GetClientRect(mWindow, &client);
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    ClientToScreen(mWindow, &topLeft);
    ClientToScreen(mWindow, &bottomRight);
    SetRect(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
  } else if (mFrontBuffer) {
    // The whole screen in the display mode set (what the screen metrics report after it).
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    mFrontBuffer->GetSurfaceDesc(&desc);
    SetRect(RECT{0, 0, (LONG)desc.dwWidth, (LONG)desc.dwHeight});
  } else {
    // Without screen buffers, the rectangle is the screen as the system reports it.
    SetRect(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  }
}

POINT CDisplay::GetOrigin() {
  // Refreshed first, so the origin follows a window that has moved since the last frame.
  RefreshRect();
  RECT r = GetRect();
  return POINT{r.left, r.top};
}

void CDisplay::RestoreMode() {
  // Puts back the desktop's display mode; does nothing before an open.
  if (mDirectDraw) DX_CHECK(mDirectDraw->RestoreDisplayMode(), kUnitScreenBuffers);
}
