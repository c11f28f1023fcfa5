#include "game/shell/world/world_drawing.h"

#include "core/base/task_list.h"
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
