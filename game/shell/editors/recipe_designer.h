// The recipe designer: the player composes a product's look from four stacked picture layers (a
// base shape and three decorations) chosen from the "custom/" pictures of the product type, each
// shown twice (half size beside the layer's buttons, full size in the composed display), and can
// throw a random design with a short shuffle. The interface script drives it through
// RandomDesign, SetRecipeType, SetLayer, GetLayer and GetLayerImage and colours the layers itself
// in SetRecipeTint(layer 1-4, number 1-100). One row (layer) is the current one, marked by its
// window "layerrow<n>": Up and Down move the mark, Left and Right press the row's arrows
// ("layerleft<n>", "layerright<n>"), and a row's arrow pressed with the mouse marks its row.
// Script types "RecipeDesigner" and "RecipeCreator" (a plain container).
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/asset_map.h"
#include "core/base/str.h"
#include "core/windows/window.h"
#include "game/shell/script_globals.h"

class RecipeDesigner : public TWindow {
 public:
  static constexpr int kLayers = 4;
  static constexpr uint32_t kShuffleTickMs = 100;
  static constexpr uint32_t kShuffleMs = 2000;

  // Binds the five script functions, handed back when the designer goes. Takes the keys.
  RecipeDesigner();

  static TWindow* Create();
  const char* GetClassName() const override { return "RecipeDesigner"; }
  bool IsKindOf(TWindowFactory classId) const override {
    return classId == &RecipeDesigner::Create || TWindow::IsKindOf(classId);
  }

  // One tick of the shuffle; false once it has run its time.
  bool OnAnimate() override;
  // Takes its modal window's keys and marks the first row.
  void PostChildrenInit(TWindowStyle& style) override;
  // Up, Down, Left and Right without Ctrl or Alt; every other key goes on.
  bool OnKeyDown(uint8_t key, uint32_t modifiers) override;
  // A row's arrow pressed marks its row; never handled, so the script hears of it too.
  bool OnMessage(TMessage* message) override;

  // Script functions.
  void RandomDesign();
  // The pictures "custom/<type>..._layer<n>.png" become the layers' lists (highlights apart);
  // every layer but the base shape (and, for drinks, the drink) also offers no picture.
  void SetRecipeType(TStr type);
  // Selects entry `index' of the layer's list, counted round the list either way, and shows it;
  // answers the index chosen (0 for an empty list or a layer outside 0..3).
  int32_t SetLayer(int32_t layer, int32_t index);
  // The index chosen in the layer's list (0 for a layer outside 0..3): the script keeps what the
  // shuffle settled on as the player's design, as it keeps what the arrows chose.
  int32_t GetLayer(int32_t layer);
  // The chosen picture's name without "custom/"; empty for no picture.
  TStr GetLayerImage(int32_t layer);

  const std::vector<TStr>& GetList(int layer) const { return mLists[layer]; }
  uint32_t GetSelection(int layer) const { return mSelections[layer]; }
  uint32_t GetShuffleTime() const { return mShuffleTime; }
  int GetCurrentRow() const { return mRow; }
  // Marks the row (kept within 0..3): its "layerrow<n>" shows, the others' hide.
  void SetCurrentRow(int row);

 private:
  static bool IsLayer(int32_t layer) { return layer >= 0 && layer < kLayers; }

  TAssetMap mPictures;
  uint32_t mShuffleTime = 0;
  std::vector<TStr> mLists[kLayers];
  uint32_t mSelections[kLayers] = {0, 0, 0, 0};
  int mRow = 0;
  TScriptGlobals mGlobals;
};

class RecipeCreator : public TWindow {
 public:
  static TWindow* Create();
  const char* GetClassName() const override { return "RecipeCreator"; }
  bool IsKindOf(TWindowFactory classId) const override {
    return classId == &RecipeCreator::Create || TWindow::IsKindOf(classId);
  }
};
