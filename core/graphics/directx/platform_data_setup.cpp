// Display set-up: SetDisplay with its checks, messages and one fallback between window and full
// screen, the default device state every set-up leaves, window placement on its monitor, and
// the once-per-run texel-offset calibration.
//
// SetDisplay holds the mouse mutex for its whole run (the cursor is never drawn while surfaces
// come and go) and may call itself once for the fallback; the mutex is recursive per thread.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/base/asset_manager.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/graphics/directx/display_host.h"
#include "core/graphics/directx/dx_context.h"
#include "core/graphics/directx/dx_error.h"
#include "core/graphics/directx/dx_texture_data.h"
#include "core/graphics/directx/platform_data.h"
#include "core/graphics/draw_spec.h"
#include "core/graphics/renderer.h"
#include "core/graphics/texture.h"

namespace {

constexpr const char* kTextOutOfMemory =
    "You cannot run this application at your current screen resolution or bit depth (out of memory). Change your "
    "display settings and run again. Closing other applications might also help.";
constexpr const char* kTextEmbeddedOutOfMemory =
    "You cannot run this application at your current screen resolution or bit depth (out of memory). Change your "
    "display settings and run again.";
constexpr const char* kTextPalette =
    "You cannot run this application when your video mode is 8 bits or less. Change your display settings and run "
    "again.";
constexpr const char* kTextSmall =
    "You cannot run this application at your current screen resolution. Change your display settings and run "
    "again.";
constexpr const char* kTextReconfiguring =
    "Your video card doesn't have enough memory in the current mode. Changing to another mode. This setting will be "
    "saved so you won't see this box again. This will take less than a minute. Press OK to continue.";
constexpr const char* kTextTooFewColours =
    "DirectX requires that you have your screen set to 256 color mode or higher for any DirectX application to "
    "run. Please go to your control panel and select 256 color mode or install new video drivers to run this game. "
    "Exiting.";
constexpr const char* kTextWindowPalette = "Cannot run in 256 color mode or lower in a window. Switching to full screen.";
constexpr const char* kTextWindowSmall =
    "Cannot run in a window when your desktop is set to 800x600 or lower resolution. Switching to full screen.";
constexpr const char* kTextWindowMemory = "Cannot run in a window: Insufficient video memory. Switching to full screen.";
constexpr const char* kTextFallbackFailed =
    "Failed to initialize window. Please try running the game again. If that doesn't help, try changing the screen "
    "resolution and color depth. If that fails, then your video card does not support this game.";
constexpr const char* kTextFullScreenFailed =
    "Failed to initialize full screen mode. Your video card is not supported. Trying to run in a window.";
constexpr const char* kTextWindowFailed = "Failed to initialize windowed mode. Trying full screen.";

// pi / 4 (45 degrees in radians). It is passed to SetPerspective, along with 0.1 and 1000, after
// every set-up that ends with a valid device.
constexpr float kQuarterPi = 0.7853982f;
// Texel offsets tried by the calibration: -0.5, -0.4, ... 0.4.
constexpr int kTexelCandidates = 10;

// A window cannot be had: where the program may not leave it (embedded, or the PQ portal) the
// reason is shown and the program ends (false); otherwise the set-up goes on in full screen.
bool ForceFullScreen(TDisplayHost& host, bool mustExit, const char* text, const char* reason, bool& fullScreen) {
  // Callers pass host.IsPqMode() for the low-video-memory case and "there is an external parent
  // window" for the palette, size and window-memory cases. Returning false tells SetDisplayOnce to
  // stop at once, with ready still cleared.
  if (mustExit) {
    MessageBoxA(nullptr, text, "Error", MB_ICONEXCLAMATION);
    host.ExitProgram(-1);
    return false;
  }
  LogPrintf("SetDisplay Forcing Fullscreen (%s)", reason);
  // fullScreen is the caller's variable, so the checks that follow see the new mode. For example,
  // a window asked for on a palette desktop becomes a full-screen request, and the next check then
  // probes for a true-colour mode of the same size.
  fullScreen = true;
  return true;
}

// The window's rectangle and the monitor it is on (or nearest to).
bool WindowAndMonitor(HWND window, RECT& rect, MONITORINFO& info) {
  // cbSize must be filled in before GetMonitorInfoA will accept the structure.
  info = MONITORINFO{};
  info.cbSize = sizeof(info);
  // The monitor is only looked up if the rectangle was read. MONITOR_DEFAULTTONEAREST still yields
  // a monitor for a window lying off every screen.
  return GetWindowRect(window, &rect) && GetMonitorInfoA(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info);
}

// The window's top-left corner is its monitor's, where a full screen on that monitor leaves it
// (the screen's origin when there is one monitor).
bool IsAtMonitorCorner(HWND window) {
  RECT rect;
  MONITORINFO info;
  // The comparison is with rcMonitor, the whole monitor, not the work area that
  // CenterWindowOnMonitor uses.
  return WindowAndMonitor(window, rect, info) && rect.left == info.rcMonitor.left && rect.top == info.rcMonitor.top;
}

// Whether the display offers a mode of the size with 15 bits a pixel or more: what a full screen
// on a palette desktop switches to. Unknown counts as offered.
bool OffersTrueColourMode(uint32_t width, uint32_t height) {
  LPDIRECTDRAW7 draw = nullptr;
  // With a null driver GUID the primary display is used. A failed create falls into the "unknown"
  // case.
  if (FAILED(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&draw), IID_IDirectDraw7, nullptr)) || !draw)
    return true;
  struct TSearch {
    uint32_t width, height;
    bool found;
  } search{width, height, false};
  // The capture-less lambda converts to the plain callback pointer that EnumDisplayModes takes.
  // found is rewritten on every mode, so it stays true only when the enumeration was cancelled on
  // a match.
  auto onMode = [](LPDDSURFACEDESC2 mode, LPVOID context) -> HRESULT {
    auto* s = static_cast<TSearch*>(context);
    s->found = mode->ddpfPixelFormat.dwRGBBitCount >= 15 && mode->dwWidth == s->width && mode->dwHeight == s->height;
    return s->found ? DDENUMRET_CANCEL : DDENUMRET_OK;
  };
  HRESULT hr = draw->EnumDisplayModes(0, nullptr, &search, onMode);
  // The interface is released before the result is read; search lives on this stack frame and
  // needs no clean-up.
  draw->Release();
  // A failed enumeration also counts as offered, so only a completed search with no match returns
  // false.
  return FAILED(hr) || search.found;
}

// SetDisplayOnce calls this before the device is released and calls RestoreAssets once the new
// device is valid. Nothing happens when there is no asset manager.
void ReleaseAllAssets() {
  if (TAssetManager* assets = TAssetManager::GetInstance()) assets->ReleaseAll();
}

}  // namespace

bool TPlatformData::IsProgramActive() {
  TDisplayHost& host = GetDisplayHost();
  // Until the host has seen an application activation, the window's own activity decides on its
  // own. After that, the application must be active as well.
  return host.IsWindowActive() && (!host.HasSeenAppActivation() || host.IsAppActive());
}

bool TPlatformData::IsDesktopTooSmall(uint32_t width, uint32_t height) const {
  // The window frame, edge and caption are added to the client size, in 64 bits so a huge request
  // cannot wrap. With an edge of 2, a frame of 4 and a caption of 23, an 800 x 600 client needs
  // 806 x 629, so an 800 x 600 desktop counts as too small.
  int64_t needWidth = (int64_t)width + GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXFRAME);
  int64_t needHeight =
      (int64_t)height + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYFRAME);
  return mContext->GetDesktopWidth() < needWidth || mContext->GetDesktopHeight() < needHeight;
}

void TPlatformData::CenterWindowOnMonitor(HWND window) {
  RECT rect;
  MONITORINFO info;
  if (!WindowAndMonitor(window, rect, info)) return;
  // The work area leaves out taskbars, so the window is centred in the space a user can see.
  RECT work = info.rcWork;
  LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  LONG workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  // A window larger than the work area is left where it is, because centring would give a negative
  // offset.
  if (width > workWidth || height > workHeight) return;
  // A 816 x 639 window in a 1920 x 1040 work area goes to (552, 200); integer division drops the
  // half pixel.
  SetWindowPos(window, nullptr, work.left + (workWidth - width) / 2, work.top + (workHeight - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TPlatformData::FitDesktop() {
  TDisplayHost& host = GetDisplayHost();
  // Only a ready window that is neither in PQ mode nor hosted in an external parent is checked.
  if (mFullScreen || !IsDisplayReady() || host.IsPqMode() || host.GetExternalParent()) return;
  uint32_t width = (uint32_t)mScreenRect.Width(), height = (uint32_t)mScreenRect.Height();
  float scale = host.GetDisplayScale();
  // The size is checked scaled by the display scale: at 1.5, a 1280 x 720 screen must fit as 1920
  // x 1080.
  if (!IsDesktopTooSmall((uint32_t)((float)width * scale), (uint32_t)((float)height * scale))) return;
  // force = 1 gets past SetDisplayOnce's "nothing changed" return. Its own too-small check then
  // turns the request into full screen.
  SetDisplay((int)width, (int)height, false, 1, 0, false);
}

bool TPlatformData::ResetDisplay(bool fullScreen) {
  uint32_t width = (uint32_t)mScreenRect.Width(), height = (uint32_t)mScreenRect.Height();
  if (!fullScreen) {
    // These are the conditions under which SetDisplayOnce would refuse a window. ResetDisplay
    // declines them itself and returns false, without changing the display.
    if (mContext->GetDesktopColourCount() != -1 || IsDesktopTooSmall(width, height) ||
        mContext->WindowOutOfVideoMemory() || mLowMemoryVideo)
      return false;
  }
  // Not forced, so a request for the current mode and size returns without rebuilding. A true
  // result means a set-up was asked for, not that it worked.
  SetDisplay(width, height, fullScreen, false, false, false);
  return true;
}

bool TPlatformData::SetDisplay(int requestWidth, int requestHeight, bool fullScreen, int force, int silent,
                               bool embedded) {
  // Negative sizes are clamped to 0, and any nonzero force or silent counts as set.
  SetDisplayOnce((uint32_t)std::max(requestWidth, 0), (uint32_t)std::max(requestHeight, 0), fullScreen, force != 0,
                 silent != 0, embedded);
  // The result is read after any fallback that SetDisplayFailed ran inside this call.
  return IsDisplayReady();
}

void TPlatformData::SetDisplayOnce(uint32_t width, uint32_t height, bool fullScreen, bool force, bool silent,
                                   bool embedded) {
  TDisplayHost& host = GetDisplayHost();
  // Returns that leave the device alone put "ready" back: the mouse thread stops drawing the
  // cursor while it is clear.
  bool wasReady = mReady;
  mReady = false;
  TScopedMutexWait wait(mContext->GetMouseMutex(), true);
  // A nested call, other than SetDisplayFailed's fallback (which clears the flag first), waits 50
  // and returns. The mutex being recursive is what lets it get here on the same thread.
  if (mInSetDisplay) {
    host.Sleep(50);
    mReady = wasReady;
    return;
  }
  mInSetDisplay = true;
  TFlagReset guard{mInSetDisplay};

  if (host.IsZylomHost()) {
    // Under this host every request becomes a silent window before any check runs.
    fullScreen = false;
    silent = true;
  }
  if (!host.HasPlatform()) {
    mReady = wasReady;
    return;
  }
  // A minimised program gets no set-up. Readiness is restored, and a later call has to retry.
  if (host.IsMinimized()) {
    host.Sleep(100);
    mReady = wasReady;
    return;
  }
  // Low video memory rules out a window. In PQ mode the program ends instead.
  if (mLowMemoryVideo && !ForceFullScreen(host, host.IsPqMode(), kTextOutOfMemory, "MEMORY", fullScreen)) return;
  bool active = IsProgramActive();
  // An inactive program only rebuilds its display when the call is forced.
  if (!active && !force) {
    mReady = wasReady;
    return;
  }

  HWND mainWindow = host.GetMainWindow();
  HWND parent = host.GetExternalParent();
  DWORD exStyle = 0, style = 0;
  if (embedded || parent) {
    // In a parent window, a window request turns the main window into a borderless child that
    // fills the parent's client area.
    if (parent) {
      if (!IsWindow(parent)) {
        LogError("Error: mExternalWindowParent is lost, exiting!");
        host.ExitProgram(-1);
        return;
      }
      if (!fullScreen) {
        SetWindowLongA(mainWindow, GWL_EXSTYLE, 0);
        SetWindowLongA(mainWindow, GWL_STYLE, (LONG)(WS_CHILD | WS_VISIBLE));
        RECT client{0, 0, 0, 0};
        GetClientRect(parent, &client);
        MoveWindow(mainWindow, 0, 0, client.right, client.bottom, TRUE);
      }
      // A burst of set-ups right after the display broke only repeats the failure.
      if (mBroken && (uint32_t)(host.GetTime() - mBrokenTime) < 1000) {
        mReady = wasReady;
        return;
      }
    }
    // The clip window is the parent, or null when the set-up is only embedded.
    mContext->SetClipWindow(parent);
    exStyle = fullScreen ? WS_EX_TOPMOST : 0;
    // These styles survive only when there is a parent; without one they are replaced before they
    // are applied.
    style = fullScreen ? (DWORD)WS_POPUP : (DWORD)(WS_CHILD | WS_VISIBLE);
  } else {
    mContext->SetClipWindow(nullptr);
  }
  // Once a set-up has been fatal, every later call ends the program instead of retrying.
  if (mFatal) {
    host.ExitProgram(-1);
    return;
  }
  mWorkingCount = 0;
  if (!fullScreen && mContext->GetDesktopColourCount() != -1 &&
      !ForceFullScreen(host, parent != nullptr, kTextPalette, "PALLETTED", fullScreen))
    return;
  // A palette desktop that no full screen can leave (the display offers no mode of more colours):
  // a window is refused there too, so every set-up and fallback would fail, each with a box of
  // its own. The program says why, once, and ends before trying.
  if (fullScreen && mContext->GetDesktopColourCount() != -1 && !OffersTrueColourMode(width, height)) {
    // Said once where the player reads it: a box says itself on standard error, so its line
    // only goes to the log; without one, the log's line goes there too.
    if (silent) {
      LogError("SetDisplay: %s", kTextPalette);
    } else {
      LogPrintf("SetDisplay: %s", kTextPalette);
      MessageBoxA(nullptr, kTextPalette, "Error", MB_ICONEXCLAMATION);
    }
    // Setting mFatal makes any later SetDisplay end the program at the fatal check. Exit code 1
    // marks this case; the other exits use -1.
    mFatal = true;
    host.ExitProgram(1);
    return;
  }
  // The check runs after any switch to full screen above, so a forced switch never counts as
  // "nothing changed".
  if (fullScreen == mFullScreen && width == (uint32_t)mScreenRect.Width() &&
      height == (uint32_t)mScreenRect.Height() && !force) {
    mReady = wasReady;
    return;
  }
  if (!fullScreen) {
    bool tooSmall = false;
    // PQ mode skips the desktop-size check.
    if (!host.IsPqMode()) {
      float scale = host.GetDisplayScale();
      tooSmall = IsDesktopTooSmall((uint32_t)((float)width * scale), (uint32_t)((float)height * scale));
      if (tooSmall && !ForceFullScreen(host, parent != nullptr, kTextSmall, "SMALL", fullScreen)) return;
    }
    // The memory check is skipped once the size check has already moved the request to full
    // screen.
    if (!tooSmall && mContext->WindowOutOfVideoMemory() &&
        !ForceFullScreen(host, parent != nullptr, kTextEmbeddedOutOfMemory, "MEMORY", fullScreen))
      return;
  }

  ReleaseAllAssets();
  host.SetDisplayReset();
  if (!parent) {
    exStyle = WS_EX_APPWINDOW | (fullScreen ? WS_EX_TOPMOST : 0);
    style = fullScreen ? (DWORD)WS_POPUP : (DWORD)(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX);
  }
  if (mainWindow) {
    SetWindowLongA(mainWindow, GWL_EXSTYLE, (LONG)exStyle);
    // Only the WS_VISIBLE bit of the old style is kept, so the style swap neither shows nor hides
    // the window.
    SetWindowLongA(mainWindow, GWL_STYLE, (LONG)(style | (GetWindowLongA(mainWindow, GWL_STYLE) & WS_VISIBLE)));
  }

  // The new mode and size are recorded, and every device pointer is cleared, before the context
  // releases its device. The saved "dxbroken" setting goes back to 0 along with mBroken.
  mFullScreen = fullScreen;
  mScreenRect = TRect(0, 0, (int32_t)width, (int32_t)height);
  mViewport = mClipRect = mTargetRect = mScreenRect;
  mDirectDraw = nullptr;
  mDirect3D = nullptr;
  mDevice = nullptr;
  mRenderSurface = mTargetSurface = nullptr;
  mBroken = false;
  SetSetting("dxbroken", "0");
  mContext->ReleaseDevice();

  // The reconfiguring box is shown once, at the first set-up after the switch was flagged.
  if (mLowMemorySwitchPending) {
    MessageBoxA(mainWindow, kTextReconfiguring, "Reconfiguring", MB_ICONEXCLAMATION);
    mLowMemorySwitchPending = false;
  }

  // Low-video-memory machines ask for 16 bits a pixel, all others for 32.
  uint32_t depth = mLowMemoryVideo ? 16 : 32;
  uint32_t flags = TDXContext::kCreateDefault;
  if (embedded) flags |= TDXContext::kCreateKeepWindow;
  if (mHintAntialias) flags |= TDXContext::kCreateAntialias;
  bool created = mContext->Create(mainWindow, fullScreen, width, height, depth, flags);
  // If creation with anti-aliasing fails, anti-aliasing is dropped, in the hint too so later
  // set-ups do not ask for it, and creation is retried once. The loop cannot run twice because the
  // flag is cleared.
  while (!created && (flags & TDXContext::kCreateAntialias)) {
    mAntialias = mHintAntialias = false;
    flags &= ~TDXContext::kCreateAntialias;
    created = mContext->Create(mainWindow, fullScreen, width, height, depth, flags);
  }
  if (!created) {
    SetDisplayFailed(width, height, fullScreen, silent);
    return;
  }

  // A success clears the fallback flag, so a later failure can fall back again.
  mFallbackInProgress = false;
  if (!embedded && mainWindow) {
    // A window is centred only if it sits at its monitor's corner, which is where leaving full
    // screen puts it.
    if (!fullScreen && IsAtMonitorCorner(mainWindow)) CenterWindowOnMonitor(mainWindow);
    ShowWindow(mainWindow, SW_SHOW);
    if (fullScreen) SetActiveWindow(mainWindow);
  }

  mDirectDraw = mContext->GetDirectDraw();
  mDirect3D = mContext->GetDirect3D();
  mDevice = mContext->GetDevice();
  ReadDeviceCaps();
  LPDIRECTDRAWSURFACE7 target = nullptr;
  if (mDevice && SUCCEEDED(DX_CHECK(mDevice->GetRenderTarget(&target), kUnitDisplayHandler))) {
    // The back buffer keeps the surface alive; the handler only points at it.
    target->Release();
  }
  mRenderSurface = mTargetSurface = target;

  SetDefaultDeviceState();
  TDxTextureData::ResetTextureFormat();

  TAssetManager* assets = TAssetManager::GetInstance();
  // The new device is presented only when assets exist and no movie is playing.
  if (assets && assets->GetAssetCount() > 0 && !host.IsMoviePlaying()) mContext->Present();

  // Ready is set only at the end of this block. A device that was created but is not valid leaves
  // the display not ready.
  if (IsDeviceValid()) {
    TMat4 identity;
    SetWorldTransform(identity);
    SetViewTransform(identity);
    SetPerspective(0.1f, 1000.0f, kQuarterPi, 0.0f);
    SetAmbient(TColor(1, 1, 1, 1));
    // The default material is white for diffuse and specular, half grey for ambient, with no
    // emission and a power of 1.
    D3DMATERIAL7 material{};
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {0.5f, 0.5f, 0.5f, 1};
    material.specular = {1, 1, 1, 1};
    material.emissive = {0, 0, 0, 1};
    material.power = 1;
    SetMaterial(material);
    // The default cursor is set only at the first successful set-up, and only if the context has
    // no cursor image.
    if (!mSetDisplayRan) {
      mSetDisplayRan = true;
      if (!mContext->HasCursorImage()) host.SetDefaultMouseCursor();
    }
    RestoreAssets();
    host.Invalidate();
    // After one full screen has worked, a later full-screen failure is flagged as broken instead
    // of falling back to a window.
    if (fullScreen) mFullScreenHasWorked = true;
    DWORD frequency = 0;
    if (SUCCEEDED(DX_CHECK(mDirectDraw->GetMonitorFrequency(&frequency), kUnitDisplayHandler)))
      SetSetting("monitorfrequency", TStr::Format("%d", (int)frequency));
    DDSURFACEDESC2 mode{};
    mode.dwSize = sizeof(mode);
    if (SUCCEEDED(DX_CHECK(mDirectDraw->GetDisplayMode(&mode), kUnitDisplayHandler)))
      mDisplayDepth = mode.ddpfPixelFormat.dwRGBBitCount;
    mReady = true;
  }
}

// The cases are tried in order: too few colours is fatal; a parent window or a full screen that
// has worked before is flagged broken; a background program is flagged broken; a window failure
// with a known cause switches to full screen; otherwise there is one swap between window and full
// screen, and a second failure ends the program.
void TPlatformData::SetDisplayFailed(uint32_t width, uint32_t height, bool fullScreen, bool silent) {
  TDisplayHost& host = GetDisplayHost();
  HWND mainWindow = host.GetMainWindow();
  if (mContext->HasTooFewColours()) {
    if (!silent) MessageBoxA(nullptr, kTextTooFewColours, "Error", MB_OK);
    mFatal = true;
    host.ExitProgram(-1);
    return;
  }
  if (host.GetExternalParent()) {
    FlagBroken();
    return;
  }
  if (fullScreen && mFullScreenHasWorked) {
    FlagBroken();
    host.Sleep(150);
    return;
  }
  bool active = IsProgramActive();
  bool foreground = GetForegroundWindow() == mainWindow;
  // Outside a fallback, a failure while the program is inactive or not in front is put down to
  // that, and no other mode is tried.
  if (!mFallbackInProgress && (!active || !foreground)) {
    LogError("SetDisplay marking DirectX Broken: %s, %s", active ? "ACTIVE" : "INACTIVE",
             foreground ? "BACKGROUND" : "FOREGROUND");
    FlagBroken();
    return;
  }
  if (!fullScreen) {
    const char* text = nullptr;
    // The first matching cause picks the box. Palette is checked before size, and size before
    // video memory.
    if (mContext->GetDesktopColourCount() != -1)
      text = kTextWindowPalette;
    else if (IsDesktopTooSmall(width, height))
      text = kTextWindowSmall;
    else if (mContext->WindowOutOfVideoMemory())
      text = kTextWindowMemory;
    if (text) {
      if (!silent) MessageBoxA(nullptr, text, "Error", MB_OK);
      mFallbackInProgress = true;
      // mInSetDisplay is cleared so the nested SetDisplay is not turned away by the re-entry
      // check.
      mInSetDisplay = false;
      // The full-screen retry is forced, so it runs even if the program has lost activation.
      SetDisplay(width, height, true, true, false, false);
      return;
    }
  }
  // A failure during a fallback means both modes have failed. The program posts quit and marks
  // itself fatal.
  if (mFallbackInProgress) {
    LogError("ERROR FALLBACK FAILED");
    MessageBoxA(mainWindow, kTextFallbackFailed, "Error", MB_ICONERROR);
    host.PostQuit(0);
    mFatal = true;
    return;
  }
  mFallbackInProgress = true;
  mInSetDisplay = false;
  if (fullScreen) {
    // A failed full screen falls back to a forced window, and the box comes after the attempt.
    SetDisplay(width, height, false, true, false, false);
    if (!silent) MessageBoxA(nullptr, kTextFullScreenFailed, "Error", MB_OK);
  } else {
    if (!silent) MessageBoxA(nullptr, kTextWindowFailed, "Error", MB_OK);
    // A failed window falls back to full screen without force. An inactive program therefore
    // returns early from that call and does not try.
    SetDisplay(width, height, true, false, false, false);
  }
}

void TPlatformData::ReadDeviceCaps() {
  if (!mDevice) return;
  D3DDEVICEDESC7 caps{};
  if (FAILED(DX_CHECK(mDevice->GetCaps(&caps), kUnitDisplayHandler))) return;
  mSeparateTextureMemories = (caps.dwDevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) != 0;
  mNoSpecular = (caps.dpcTriCaps.dwShadeCaps & D3DPSHADECAPS_SPECULARGOURAUDRGB) == 0;
  // A device with a maximum aspect ratio under 64 is treated as square-only: with 8, a 512 x 64
  // texture could not be used.
  mSquareTexturesOnly =
      (caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0 || caps.dwMaxTextureAspectRatio < 64;
}

void TPlatformData::SetDefaultDeviceState() {
  if (!mDevice) return;
  // In this order: lighting and material sources, blending, filtering and the stage-0 set-up,
  // then the alpha test that drops fully transparent pixels.
  static const std::pair<D3DRENDERSTATETYPE, DWORD> kBefore[] = {
      {D3DRENDERSTATE_AMBIENT, 0xFFFFFFFFu},
      {D3DRENDERSTATE_ZENABLE, TRUE},
      {D3DRENDERSTATE_ZWRITEENABLE, TRUE},
      {D3DRENDERSTATE_COLORVERTEX, TRUE},
      {D3DRENDERSTATE_LIGHTING, TRUE},
      {D3DRENDERSTATE_NORMALIZENORMALS, TRUE},
      {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
      {D3DRENDERSTATE_WRAP0, 0},
  };
  // Stage 0 filters linearly, at every level, and multiplies the texture's colour and alpha by the
  // current ones.
  static const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> kStage[] = {
      {D3DTSS_MAGFILTER, D3DTFG_LINEAR},  {D3DTSS_MINFILTER, D3DTFN_LINEAR},   {D3DTSS_MIPFILTER, D3DTFP_LINEAR},
      {D3DTSS_COLORARG1, D3DTA_TEXTURE},  {D3DTSS_COLORARG2, D3DTA_CURRENT},   {D3DTSS_COLOROP, D3DTOP_MODULATE},
      {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},  {D3DTSS_ALPHAARG2, D3DTA_CURRENT},   {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
  };
  // A reference of 1 with GREATEREQUAL passes any alpha of 1 or more, so only alpha 0 is dropped.
  static const std::pair<D3DRENDERSTATETYPE, DWORD> kAfter[] = {
      {D3DRENDERSTATE_ALPHATESTENABLE, TRUE},
      {D3DRENDERSTATE_ALPHAREF, 1},
      {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL},
      {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
  };
  for (const auto& s : kBefore) ApplyRenderState(s.first, s.second, __LINE__);
  for (const auto& s : kStage) ApplyStageState(s.first, s.second, __LINE__);
  for (const auto& s : kAfter) ApplyRenderState(s.first, s.second, __LINE__);
}

void TPlatformData::TestRenderTarget() {
  if (mRenderTargetTestDone) return;
  // The flag is set before any work, so a failure partway through is not retried, except where
  // BeginRenderTarget fails below.
  mRenderTargetTestDone = true;
  TRenderer* renderer = TRenderer::Get();
  // A 16 x 16 white square with black corners at (0, 0) and (15, 15): drawn unscaled, both
  // corners land on their pixels only with the rasteriser's own texel offset.
  std::shared_ptr<TTexture> small = TTexture::CreateRenderTarget(16, 16);
  std::shared_ptr<TTexture> large;
  uint32_t* pixels = nullptr;
  int pitch = 0;
  if (small) {
    // The square is filled white first; then its two corners get black.
    renderer->FillRect(TRect(0, 0, 16, 16), TColor(1, 1, 1, 1), small);
    if (small->Lock(pixels, pitch)) {
      // Only the top byte is kept, which clears the colour to black and leaves alpha as it was.
      pixels[0] &= 0xFF000000u;
      // pitch is used as a count of 32-bit pixels per row, because pixels is indexed as uint32_t.
      pixels[(size_t)15 * pitch + 15] &= 0xFF000000u;
      small->Unlock();
      // The large target is made only if the small one could be prepared.
      large = TTexture::CreateRenderTarget(1024, 512);
    }
  }
  if (large) {
    // A red background makes sure an undrawn or missed pixel never reads as black.
    renderer->FillRect(TRect(0, 0, 1024, 512), TColor(1, 0, 0, 1), large);
    auto candidate = [](int i, int& x, int& y) {
      x = (i * 16) % 800;
      // Candidates sit 16 pixels apart along rows of 800. With 10 candidates all of them lie on
      // row 0: candidate 3 is at (48, 0).
      y = (i * 16) / 800 * 16;
    };
    if (!renderer->BeginRenderTarget(large, 2)) {
      mRenderTargetTestDone = false;  // the next set-up tries again
      return;
    }
    bool began = renderer->Begin2d();
    for (int i = 0; i < kTexelCandidates; ++i) {
      int x, y;
      candidate(i, x, y);
      // Each copy is drawn while mTexelOffset holds its candidate's offset: i = 3 gives -0.2.
      mTexelOffset = (float)i * 0.1f - 0.5f;
      TDrawSpec spec(TVec2((float)x, (float)y));
      spec.SetOrigin(TVec2(0, 0));
      small->Draw(spec);
    }
    if (began) renderer->End2d();
    renderer->EndRenderTarget();
    bool found = false;
    if (large->Lock(pixels, pitch)) {
      for (int i = 0; i < kTexelCandidates && !found; ++i) {
        int x, y;
        candidate(i, x, y);
        mTexelOffset = (float)i * 0.1f - 0.5f;
        // Both black corners must land exactly at (x, y) and (x + 15, y + 15). Only the colour
        // bits are tested, not alpha.
        found = (pixels[(size_t)y * pitch + x] & 0xFFFFFFu) == 0 &&
                (pixels[(size_t)(y + 15) * pitch + x + 15] & 0xFFFFFFu) == 0;
      }
      large->Unlock();
    }
    // With no match, or when the large target cannot be locked, the offset falls back to -0.5.
    if (!found) mTexelOffset = -0.5f;
  }
  // The screen is then cleared to black inside a clip of the whole screen.
  renderer->PushClipRect(mScreenRect);
  renderer->FillRect(mScreenRect, TColor(0, 0, 0, 1));
  renderer->PopClipRect();
}
