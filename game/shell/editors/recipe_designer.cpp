// The recipe designer's layer lists, the layers' windows and the shuffle.
#include "game/shell/editors/recipe_designer.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/base/file.h"
#include "core/base/random.h"
#include "core/graphics/texture.h"
#include "core/windows/message.h"
#include "core/windows/modal_window.h"
#include "core/windows/widget_calls.h"
#include "core/windows/widgets/image.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "game/shell/editors/bitmap_tint.h"
#include "game/shell/sound_bridge.h"

namespace {

const char* const kFolder = "custom/";
const char* const kTags[RecipeDesigner::kLayers] = {"layer1", "layer2", "layer3", "layer4"};
// Framework key codes (the key byte read as signed), and the modifiers that make a key another's.
constexpr int8_t kKeyUp = -128, kKeyDown = -127, kKeyLeft = -126, kKeyRight = -125;
constexpr uint32_t kCtrlOrAlt = 2 | 4;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Each character goes through unsigned char, because tolower on a negative char value is
// undefined; the result makes the folder prefix compare case-blind on the type's side only.
std::string Lower(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

// Null when the window is missing or of another kind, so every caller tests the pointer before
// using it.
template <typename T>
T* Kind(TWindow* window, TWindowFactory kind) {
  return window && window->IsKindOf(kind) ? static_cast<T*>(window) : nullptr;
}

}  // namespace

RecipeDesigner::RecipeDesigner() {
  mGlobals.Bind("RandomDesign", this, &RecipeDesigner::RandomDesign);
  mGlobals.Bind("SetRecipeType", this, &RecipeDesigner::SetRecipeType);
  mGlobals.Bind("SetLayer", this, &RecipeDesigner::SetLayer);
  mGlobals.Bind("GetLayer", this, &RecipeDesigner::GetLayer);
  mGlobals.Bind("GetLayerImage", this, &RecipeDesigner::GetLayerImage);
  mFlags |= kWindowFocusable;
}

void RecipeDesigner::PostChildrenInit(TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  // The modal's focus goes to the designer so the arrow keys reach OnKeyDown.
  if (TModalWindow* modal = GetParentModal()) modal->SetFocus(this);
  SetCurrentRow(0);
}

void RecipeDesigner::SetCurrentRow(int row) {
  // Clamped, not wrapped: Up on row 0 gives -1 and stays at 0, Down on row 3 gives 4 and stays at
  // 3.
  mRow = row < 0 ? 0 : (row >= kLayers ? kLayers - 1 : row);
  for (int n = 0; n < kLayers; n++) {
    TWindow* mark = FindChild(TStr::Format("layerrow%d", n), -1);
    n == mRow ? EnableWindowSafe(mark) : DisableWindowSafe(mark);
  }
  RequestRedraw();
}

bool RecipeDesigner::OnKeyDown(uint8_t key, uint32_t modifiers) {
  // Ctrl or Alt with an arrow makes another key, so it is declined and left to other handlers.
  if (modifiers & kCtrlOrAlt) return false;
  // The arrow codes are the bytes 128 to 131 read as signed, -128 to -125.
  const int8_t k = (int8_t)key;
  if (k == kKeyUp || k == kKeyDown) {
    SetCurrentRow(mRow + (k == kKeyUp ? -1 : 1));
    return true;
  }
  if (k != kKeyLeft && k != kKeyRight) return false;
  // As a click on the arrow: its sound, its command, and the mark staying on its row.
  TWindow* arrow = FindChild(TStr::Format(k == kKeyLeft ? "layerleft%d" : "layerright%d", mRow), -1);
  // A hidden arrow is not pressed, yet the key is still taken. Pressing through the button brings
  // its sound and its press message, which OnMessage answers by marking mRow again.
  TButtonCalls* button = arrow && arrow->IsVisible() ? AsButton(arrow) : nullptr;
  if (button) button->Press();
  return true;
}

bool RecipeDesigner::OnMessage(TMessage* message) {
  if (message->GetType() != kButtonPress) return false;
  const std::string name = message->GetName().c_str();
  for (const char* arrow : {"layerleft", "layerright"}) {
    const size_t n = std::strlen(arrow);
    // The name must be the arrow's name plus exactly one digit 0 to 3: "layerright2" marks row 2,
    // while "layerright12" fails the size test.
    if (name.size() == n + 1 && name.compare(0, n, arrow) == 0 && name[n] >= '0' && name[n] < '0' + kLayers)
      SetCurrentRow(name[n] - '0');
  }
  return false;
}

TWindow* RecipeDesigner::Create() { return new RecipeDesigner; }

void RecipeDesigner::SetRecipeType(TStr type) {
  for (auto& list : mLists) list.clear();
  // For example type "Cake" gives the prefix "custom/cake", matched case-sensitively against each
  // path.
  const std::string prefix = kFolder + Lower(type.c_str());
  TStr path;
  while (GetNextFileInFolder(kFolder, path, false)) {
    std::string p = path.c_str();
    // Highlights never enter a list; SetLayer finds each by its picture's name plus "_highlight".
    if (p.compare(0, prefix.size(), prefix) != 0 || Contains(p, "_highlight")) continue;
    if (p.size() < 4 || p.compare(p.size() - 4, 4, ".png") != 0) continue;
    // The entry drops ".png": "custom/cake_layer1.png" becomes "custom/cake_layer1".
    TStr entry(p.substr(0, p.size() - 4).c_str());
    std::shared_ptr<TTexture> picture = TTexture::Get(entry, 0);
    // A picture that fails to load joins no list.
    if (!picture) continue;
    mPictures.AddAsset(entry, picture, true);
    // The first tag the path contains picks the layer; a path with no tag is loaded but listed
    // nowhere.
    for (int layer = 0; layer < kLayers; layer++)
      if (Contains(p, kTags[layer])) {
        mLists[layer].push_back(entry);
        break;
      }
  }
  // No picture is a choice on the decorations; a drink always has its drink.
  const bool drink = type == "beverage";
  for (int layer = 1; layer < kLayers; layer++)
    if (!(drink && layer == 2)) mLists[layer].push_back(TStr());
  // A selection past its new list would name nothing.
  for (int layer = 0; layer < kLayers; layer++)
    if (mSelections[layer] >= mLists[layer].size()) mSelections[layer] = 0;
}

int32_t RecipeDesigner::SetLayer(int32_t layer, int32_t index) {
  if (!IsLayer(layer)) return 0;
  auto named = [this, layer](const char* format) { return FindChild(TStr::Format(format, layer), -1); };
  TBitmapTint* option = Kind<TBitmapTint>(named("option_layer%d"), &TBitmapTint::GetFactory);
  TImage* optionHighlight = Kind<TImage>(named("option_highlight%d"), &TImage::GetFactory);
  TBitmapTint* display = Kind<TBitmapTint>(named("display_layer%d"), &TBitmapTint::GetFactory);
  TImage* displayHighlight = Kind<TImage>(named("display_highlight%d"), &TImage::GetFactory);

  const int64_t n = (int64_t)mLists[layer].size();
  // Counted round the list in either direction, however far.
  const int32_t chosen = n > 0 ? (int32_t)(((int64_t)index % n + n) % n) : 0;
  mSelections[layer] = (uint32_t)chosen;
  const TStr name = n > 0 ? mLists[layer][(size_t)chosen] : TStr();
  auto show = [](TWindow* window, bool on) { on ? EnableWindowSafe(window) : DisableWindowSafe(window); };
  // The no-picture entry, or an empty list, hides both copies and both highlights.
  if (name.IsEmpty()) {
    for (TWindow* window : {(TWindow*)option, (TWindow*)optionHighlight, (TWindow*)display, (TWindow*)displayHighlight})
      show(window, false);
    return chosen;
  }
  std::shared_ptr<TTexture> picture = TTexture::Get(name, 0);
  show(option, picture != nullptr);
  show(display, picture != nullptr);
  // A picture that will not load hides both copies and returns early, before any highlight is
  // looked up.
  if (!picture) return chosen;
  if (option) option->SetTexture(picture, 0.5f);
  if (display) display->SetTexture(picture, 1.0f);
  // Found, for example, as "custom/cake_layer2_highlight"; when there is none, both highlight
  // windows hide.
  std::shared_ptr<TTexture> highlight = TTexture::Get(name + "_highlight", 0);
  show(optionHighlight, highlight != nullptr);
  show(displayHighlight, highlight != nullptr);
  if (highlight) {
    if (optionHighlight) optionHighlight->SetTexture(highlight, 0.5f);
    if (displayHighlight) displayHighlight->SetTexture(highlight, 1.0f);
  }
  return chosen;
}

int32_t RecipeDesigner::GetLayer(int32_t layer) { return IsLayer(layer) ? (int32_t)mSelections[layer] : 0; }

TStr RecipeDesigner::GetLayerImage(int32_t layer) {
  // Guards the index against the list, which may have been rebuilt by SetRecipeType.
  if (!IsLayer(layer) || mSelections[layer] >= mLists[layer].size()) return TStr();
  const TStr& name = mLists[layer][mSelections[layer]];
  // The first 7 characters are "custom/"; the empty no-picture entry gives an empty name.
  return name.Length() > 7 ? name.SubStr(7) : TStr();
}

void RecipeDesigner::RandomDesign() {
  // OnAnimate counts the shuffle from zero again.
  mShuffleTime = 0;
  SoundEvent("randomize");
  SetAnimTimer(kShuffleTickMs, true, true, false);
}

bool RecipeDesigner::OnAnimate() {
  // At 100 ms a tick, the 20th tick reaches 2000 ms and stops the shuffle without drawing a new
  // pick.
  mShuffleTime += kShuffleTickMs;
  if (mShuffleTime >= kShuffleMs) {
    RequestRedraw();
    return false;
  }
  // Each layer settles in turn: the base after one second, the last at 1.9 s.
  struct Step {
    int layer;
    int lowest;
    uint32_t until;
  };
  // Each row gives the layer, the lowest index drawn and the last time it is redrawn. Layer 0
  // changes on the ticks 100 to 1000 ms, ten draws; layer 3 last changes at 1900 ms, because the
  // 2000 ms tick returns above.
  static const Step kSteps[] = {{0, 0, 1000}, {1, 1, 1500}, {2, 2, 1800}, {3, 0, kShuffleMs}};
  std::string code;
  for (const Step& s : kSteps) {
    // A layer past its time keeps its last pick, which GetLayer then reports.
    if (mShuffleTime > s.until) continue;
    SetLayer(s.layer, RandomInRange(s.lowest, (int)mLists[s.layer].size() - 1));
    // Layers are numbered from 1 for the script: layer 0 becomes for example
    // "SetRecipeTint(1,57);". All the tints of a tick run as one string.
    code += TStr::Format("SetRecipeTint(%d,%d);", s.layer + 1, RandomInRange(1, 100)).c_str();
  }
  TWindowManager* manager = TWindowManager::Get();
  // Without a window manager or script the tints are skipped, but the layers still change.
  if (TWindowScript* script = manager ? manager->GetScript() : nullptr) script->DoLuaString(code.c_str());
  RequestRedraw();
  return true;
}

TWindow* RecipeCreator::Create() { return new RecipeCreator; }
