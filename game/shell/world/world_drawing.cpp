/*
 * Helpers that the world's windows share. They find the host through the window manager, delete a
 * task through the host's task list, and draw sprites relative to a window. Every helper does
 * nothing, or returns null, when no window manager is running.
 */
#include "game/shell/world/world_drawing.h"

#include "core/base/color.h"
#include "core/base/task_list.h"
#include "core/graphics/sprites/sprite.h"
#include "core/windows/window.h"
#include "core/windows/window_host.h"
#include "core/windows/window_manager.h"
#include "game/shell/editors/editor_drawing.h"

TWindowHost* WorldHost() {
  TWindowManager* manager = TWindowManager::Get();
  return manager ? &manager->GetHost() : nullptr;
}

void DeleteWorldTask(TTask* task) {
  if (TWindowHost* host = WorldHost()) host->GetTaskList().DeleteTask(task);
}

TVec2 ScreenOrigin(const TWindow* window) { return WindowOrigin(window); }

void DrawSpriteAt(const std::shared_ptr<TSprite>& sprite, const TWindow* window) { DrawSpriteInWindow(sprite, window); }

// The cream fill happens only when the sprite or its texture is missing and both a host and a
// window exist; a present sprite is drawn afterwards either way.
void DrawBackdropAt(const std::shared_ptr<TSprite>& sprite, const TWindow* window) {
  TWindowHost* host = WorldHost();
  if (host && window && (!sprite || !sprite->GetTexture())) {
    const TColor kCream(245 / 255.0f, 230 / 255.0f, 200 / 255.0f, 1.0f);  // the panels' (ui/style.lua)
    host->FillRect(window->GetScreenRect(), kCream);
  }
  if (sprite) DrawSpriteInWindow(sprite, window);
}
