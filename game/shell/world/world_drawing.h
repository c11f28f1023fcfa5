// What the world's windows share: their host and its task list, and drawing. Their own drawing
// is in screen coordinates: the toolkit only pushes a clip rectangle for a window, so each window
// adds its screen origin.
#pragma once

#include <memory>

#include "core/base/vec2.h"

class TSprite;
class TTask;
class TWindow;
class TWindowHost;

// The running window manager's host, or null without one.
TWindowHost* WorldHost();
// Takes a task that a window owns out of the host's task list and deletes it (once its turn is
// over, when it is running). Owners call it as they go, whether the task's timer runs or not: a
// stopped task never ticks again to find its owner gone.
void DeleteWorldTask(TTask* task);
// The window's top-left corner on the screen.
TVec2 ScreenOrigin(const TWindow* window);
// Draws a sprite tree with its position taken from the window's top-left corner, inside a 2D
// pass of the renderer (opened for the call when none is open).
void DrawSpriteAt(const std::shared_ptr<TSprite>& sprite, const TWindow* window);
// The same for a window's whole-window picture: where the picture could not be made (memory ran
// short), the window is filled with the cream of the game's panels instead, so that the screen
// it covers never shows through with buttons that take no click.
void DrawBackdropAt(const std::shared_ptr<TSprite>& sprite, const TWindow* window);
