// The display stand-in's test seam: device profile, scripted faults and their bookkeeping.
#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "platform/directx/ddraw.h"
#include "platform/directx/draw_shared.h"
#include "platform/directx/pixel_format.h"
#include "platform/directx/rasterizer.h"
#include "platform/test_control.h"

#if __has_include("platform/win32/sdl_window.h")
#include "platform/win32/sdl_window.h"
// Defined only when the Win32 SDL window header is present; CurrentProfile then asks that side for
// the real screen's depth and colour count.
#define ORVELLA_DX_HAVE_WIN32_SDL 1
#endif

namespace {

using TestControl::Display::LossTrigger;
using TestControl::Display::Profile;

// A scripted surface-creation failure: requests whose caps hold every bit of `caps` get `result`.
// A positive `count` is how many more requests it hits; a negative one never runs down, so the
// entry stays. A caps of 0 matches every request.
struct CreationFault {
  HRESULT result;
  int count;
  DWORD caps;
};
// A `bits` of 0 refuses the size at every depth (see ModeRefused).
struct RefusedMode {
  DWORD width, height, bits;
};

// One process-wide record that the dx::faults queries read and the TestControl::Display setters
// write.
struct FaultState {
  std::mutex mutex;  // guards every field
  Profile profile;
  bool profileSet = false;  // a test chose the profile; else the desktop follows the real screen
  std::vector<LossTrigger> losses;
  std::vector<CreationFault> creation;
  std::vector<RefusedMode> refused;
  std::vector<HRESULT> coopResults;
  // Index of the next entry of coopResults to hand out.
  size_t coopNext = 0;
  // How many more polls report still drawing.
  int stillDrawing = 0;
  bool getDcFails = false;
  HRESULT renderTargetRefusal = DD_OK;
  DWORD renderTargetBits = 0;
  bool antialiasRefused = false;
  HRESULT restoreAllResult = DD_OK;
  // Weak, so registering keeps no DrawShared alive; LoseAllSurfaces reaches only those still
  // alive.
  std::vector<std::weak_ptr<dx::DrawShared>> shared;
};

// Built on first use; C++ makes that first construction thread-safe.
FaultState& State() {
  static FaultState state;
  return state;
}

}  // namespace

namespace dx {

// The profile a test set, or the default one adjusted to the real screen. Example on a palette
// screen of 8 bits: modes 640x480x8, 640x480x16 and 800x600x16 become 640x480x8 and 800x600x8, the
// first of each size kept.
TestControl::Display::Profile CurrentProfile() {
  int screenBits = 32, screenColours = -1;
#ifdef ORVELLA_DX_HAVE_WIN32_SDL
  Win32ScreenColours(&screenBits, &screenColours);  // asked before the lock: it may ask X
#endif
  std::lock_guard<std::mutex> lock(State().mutex);
  Profile p = State().profile;
  SDL_DisplayMode mode;
  // The desktop size follows display 0 only while no test chose a profile and SDL's video is up
  // with a non-empty mode.
  if (!State().profileSet && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 &&
      mode.h > 0) {
    p.desktopWidth = (DWORD)mode.w;
    p.desktopHeight = (DWORD)mode.h;
  }
  // A real screen of a palette: the desktop has it, and no mode has another depth (the picture of
  // a mode is shown on that screen, which keeps its own).
  if (!State().profileSet && screenColours != -1) {
    p.desktopBitsPerPixel = (DWORD)screenBits;
    p.desktopColors = screenColours;
    std::vector<TestControl::Display::Mode> modes;
    for (auto m : p.modes) {
      m.bitsPerPixel = (DWORD)screenBits;
      if (std::none_of(modes.begin(), modes.end(), [&](const auto& k) { return k.width == m.width && k.height == m.height; }))
        modes.push_back(m);
    }
    p.modes = modes;
  }
  // Empty lists are filled here, so every caller sees at least one texture format and one device,
  // a default-constructed one.
  if (p.textureFormats.empty()) p.textureFormats = TestControl::Display::DefaultTextureFormats();
  if (p.directDrawDevices.empty()) p.directDrawDevices.push_back({});
  return p;
}

// Expired entries are pruned on each registration, which keeps the list from growing with dead
// objects.
void RegisterShared(const std::shared_ptr<DrawShared>& shared) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.shared.erase(std::remove_if(s.shared.begin(), s.shared.end(), [](auto& w) { return w.expired(); }),
                 s.shared.end());
  s.shared.push_back(shared);
}

namespace faults {

// One-shot: each LoseSurfacesOnNext call arms one loss, so arming a trigger twice fires on its
// next two occurrences.
bool TakeLoss(LossTrigger trigger) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = std::find(s.losses.begin(), s.losses.end(), trigger);
  if (it == s.losses.end()) return false;
  s.losses.erase(it);
  return true;
}

// The first matching entry, in the order armed, wins. Example: FailSurfaceCreation(r, 2, 0)
// answers the next two requests with r, then it is erased and later ones get DD_OK.
HRESULT TakeCreationFailure(DWORD caps) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto it = s.creation.begin(); it != s.creation.end(); ++it) {
    if ((caps & it->caps) != it->caps) continue;
    HRESULT r = it->result;
    if (it->count > 0 && --it->count == 0) s.creation.erase(it);
    return r;
  }
  return DD_OK;
}

bool ModeRefused(DWORD width, DWORD height, DWORD bits) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& m : s.refused)
    if (m.width == width && m.height == height && (m.bits == 0 || m.bits == bits)) return true;
  return false;
}

// Scripted results are handed out in order, once each; after the last one, and when none were set,
// S_FALSE is returned.
HRESULT NextTestCooperativeLevel() {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.coopNext < s.coopResults.size()) return s.coopResults[s.coopNext++];
  return S_FALSE;
}

// SetStillDrawing(3) makes the next three polls true and every later one false.
bool TakeStillDrawing() {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.stillDrawing <= 0) return false;
  --s.stillDrawing;
  return true;
}

bool GetDcFails() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().getDcFails;
}

// A stored depth of 0 refuses render targets of every depth; a stored DD_OK refuses none.
HRESULT RenderTargetRefusal(DWORD bits) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.renderTargetRefusal == DD_OK) return DD_OK;
  if (s.renderTargetBits != 0 && s.renderTargetBits != bits) return DD_OK;
  return s.renderTargetRefusal;
}

bool AntialiasRefused() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().antialiasRefused;
}

// One-shot: the armed result is read once, then goes back to DD_OK.
HRESULT TakeRestoreAllResult() {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  HRESULT r = s.restoreAllResult;
  s.restoreAllResult = DD_OK;
  return r;
}

}  // namespace faults
}  // namespace dx

namespace TestControl {
namespace Display {

std::vector<DDPIXELFORMAT> DefaultTextureFormats() {
  return {dx::Argb8888Format(), dx::Xrgb8888Format(), dx::Rgb565Format(),
          dx::Xrgb1555Format(), dx::Argb1555Format(), dx::Argb4444Format()};
}

// Marks the profile as chosen, so CurrentProfile stops following the real screen. The screen
// metrics are set after the lock is released.
void SetProfile(const Profile& profile) {
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().profile = profile;
    State().profileSet = true;
  }
  // The Win32 side reports the same desktop (GetDeviceCaps, screen metrics, work area).
  TestControl::SetScreenMetrics((int)profile.desktopWidth, (int)profile.desktopHeight, profile.desktopColors,
                                (int)profile.desktopBitsPerPixel);
}

Profile GetProfile() { return dx::CurrentProfile(); }

void ResetCapture();  // present.cpp

// Clears every scripted fault and the profile, but keeps the registered DrawShared list. It then
// clears the Win32 screen metrics and the capture, and goes back to the widest raster path.
void Reset() {
  auto& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.profile = Profile{};
    s.profileSet = false;
    s.losses.clear();
    s.creation.clear();
    s.refused.clear();
    s.coopResults.clear();
    s.coopNext = 0;
    s.stillDrawing = 0;
    s.getDcFails = false;
    s.renderTargetRefusal = DD_OK;
    s.renderTargetBits = 0;
    s.antialiasRefused = false;
    s.restoreAllResult = DD_OK;
  }
  TestControl::ClearScreenMetrics();
  ResetCapture();
  dx::SetRasterPath(dx::RasterPath::kWidest);
}

void SetRasterizerPaths(RasterizerPaths paths) {
  // Any value other than the three named ones maps to kWidest.
  dx::SetRasterPath(paths == RasterizerPaths::kVector256   ? dx::RasterPath::kVector256
                    : paths == RasterizerPaths::kVector128 ? dx::RasterPath::kVector128
                    : paths == RasterizerPaths::kGeneral   ? dx::RasterPath::kGeneral
                                                           : dx::RasterPath::kWidest);
}

void LoseSurfacesOnNext(LossTrigger trigger) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().losses.push_back(trigger);
}

// Live objects are gathered under the lock, then lost after it is released. The mutex is not
// recursive, and the shared_ptrs keep each object alive while LoseSurfaces runs.
void LoseAllSurfaces() {
  std::vector<std::shared_ptr<dx::DrawShared>> live;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    for (auto& w : State().shared)
      if (auto p = w.lock()) live.push_back(p);
  }
  for (auto& p : live) dx::LoseSurfaces(*p);
}

void FailSurfaceCreation(HRESULT result, int count, DWORD capsMask) {
  std::lock_guard<std::mutex> lock(State().mutex);
  // A count of 0 arms nothing.
  if (count == 0) return;
  State().creation.push_back({result, count, capsMask});
}

void RefuseDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
  std::lock_guard<std::mutex> lock(State().mutex);
  // Repeated calls add entries; any one matching entry refuses the mode.
  State().refused.push_back({width, height, bitsPerPixel});
}

void SetTestCooperativeLevelResults(const std::vector<HRESULT>& results) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().coopResults = results;
  // A new script starts again from its first result.
  State().coopNext = 0;
}

void SetStillDrawing(int polls) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().stillDrawing = polls;
}

void SetGetDcFails(bool fails) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().getDcFails = fails;
}

void SetRenderTargetRefusal(HRESULT result, DWORD bitsPerPixel) {
  std::lock_guard<std::mutex> lock(State().mutex);
  // A bitsPerPixel of 0 refuses every depth; passing DD_OK as the result disarms the refusal.
  State().renderTargetRefusal = result;
  State().renderTargetBits = bitsPerPixel;
}

void SetRestoreAllSurfacesResult(HRESULT result) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().restoreAllResult = result;
}

void SetAntialiasRefused(bool refused) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().antialiasRefused = refused;
}

}  // namespace Display
}  // namespace TestControl
