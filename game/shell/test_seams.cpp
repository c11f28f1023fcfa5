#include "game/shell/test_seams.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "core/base/settings.h"
#include "core/base/simple_http.h"
#include "core/graphics/renderer.h"
#include "core/script/lua.h"
#include "core/windows/text.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "core/windows/window_style.h"
#include "platform/test_control.h"
#include "platform/wininet/wininet_test_control.h"

namespace {

// Main thread only (scripts, window creation and the bridge all run there).
std::FILE* gFile = nullptr;
std::set<std::string> gWritten;

void Note(const std::string& line) {
  if (!gFile || !gWritten.insert(line).second) return;
  std::fprintf(gFile, "%s\n", line.c_str());
  std::fflush(gFile);  // a run that dies still leaves what it reached
}

// The game's natives by identity: a script may call one through a local or a table too.
std::map<const void*, std::string> gNatives;

void ObserveNative(lua_State*, int event, const char* name, const void* native) {
  if (event == LUA_NATIVEBOUND) {
    gNatives[native] = name;
    Note(std::string("bound ") + name);
  } else if (auto it = gNatives.find(native); it != gNatives.end()) {
    Note("called " + it->second);
  }
}

class ClassHook : public TWindowCreationHook {
 public:
  void OnWindowCreated(TWindow*, TWindowStyle& style) override {
    Note("class " + std::string(style.GetString("typename", TStr()).c_str()));
  }
};

ClassHook gClassHook;

}  // namespace

void StartCoverageLog(const char* const* classKeys) {
  TStr path = GetSetting("coveragelog", TStr());
  TWindowManager* manager = TWindowManager::Get();
  TWindowScript* script = manager ? manager->GetScript() : nullptr;
  if (path.IsEmpty() || !script) return;
  if (!gFile) gFile = std::fopen(path.c_str(), "a");
  if (!gFile) return;
  gWritten.clear();
  gNatives.clear();
  for (const char* const* key = classKeys; *key; key++) Note(std::string("known class ") + *key);
  lua_setnativeobserver(script->GetState(), &ObserveNative);
  script->SetCreationHook(&gClassHook);
}

void NoteSoundCoverage(const char* name) {
  if (gFile) Note(std::string("sound ") + name);
}

namespace {

// The visible window of that name on the current screen (under the top modal dialog).
TWindow* NamedWindow(const char* name) {
  TWindowManager* manager = TWindowManager::Get();
  TWindow* top = manager ? manager->GetTopModal() : nullptr;
  TWindow* window = top ? top->FindChild(TStr(name), -1) : nullptr;
  return window && window->IsVisible() ? window : nullptr;
}

bool FindNamedWindow(const char* name, int* x, int* y) {
  TWindow* window = NamedWindow(name);
  if (!window) return false;
  TRect rect = window->GetScreenRect();
  *x = (rect.left + rect.right) / 2;
  *y = (rect.top + rect.bottom) / 2;
  return true;
}

// The renderer's debug overlay is no window: it is read by a name no window has, as last drawn,
// while it is on.
constexpr const char* kDebugOverlayName = "debugoverlay";

bool ReadNamedText(const char* name, std::string* text) {
  if (std::string(name) == kDebugOverlayName) {
    TRenderer* renderer = TRenderer::Get();
    if (!renderer->IsDebugInfoOn()) return false;
    *text = renderer->GetOverlayText().c_str();
    return true;
  }
  auto* shown = dynamic_cast<TText*>(NamedWindow(name));
  if (!shown) return false;
  TStr value;
  shown->GetText(value);
  *text = value.c_str();
  return true;
}

RECT AsRect(const TRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

bool ReadNamedPlace(const char* name, TestControl::WindowPlace* place) {
  TWindow* window = NamedWindow(name);
  if (!window) return false;
  TRect rect = window->GetScreenRect();
  place->window = AsRect(rect);
  TText* text = AsText(window);
  place->showsText = text != nullptr;
  TRect lines = text ? text->GetTextBounds() : TRect();
  place->text =
      AsRect(TRect(rect.left + lines.left, rect.top + lines.top, rect.left + lines.right, rect.top + lines.bottom));
  return true;
}

}  // namespace

void OfferWindowFinder() {
  TestControl::SetWindowFinder(&FindNamedWindow);
  TestControl::SetWindowTextReader(&ReadNamedText);
  TestControl::SetWindowPlaceReader(&ReadNamedPlace);
}

void OfferRequestCount() { WininetTestControl::OfferProgramEndedCount(&TSimpleHttpRequest::EndedCount); }
