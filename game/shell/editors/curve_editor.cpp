// The curve editor: the scene and its zoom, the mouse and keys on the curve, the figure's run
// along it and the clipboard line.
#include "game/shell/editors/curve_editor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/base/color.h"
#include "core/base/log.h"
#include "core/base/saturate.h"
#include "core/graphics/renderer.h"
#include "core/graphics/sprites/animated_sprite.h"
#include "core/graphics/sprites/animated_texture.h"
#include "core/graphics/texture.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/windows/message.h"
#include "core/windows/modal_window.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/slider.h"
#include "core/windows/widgets/text_edit.h"
#include "core/windows/window_host.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_style.h"
#include "game/shell/editors/curve.h"
#include "game/shell/editors/editor_drawing.h"
#include "game/shell/editors/path_sprite.h"
#include "game/shell/world/world_script.h"

namespace {

const char* const kAnimationFolder = "ports/animations/";

// Depth scales run from 0.01 to 5 over a slider.
float DepthScale(float v) { return 0.01f + 4.99f * v; }
// The inverse of DepthScale: a scale of 1 sits at (1 - 0.01) / 4.99, about 0.198, on the slider.
float DepthSlider(float scale) { return (scale - 0.01f) / 4.99f; }

// The window as a T only when IsKindOf confirms its factory; a null window or one of another class
// gives null.
template <typename T>
T* Kind(TWindow* window, TWindowFactory kind) {
  return window && window->IsKindOf(kind) ? static_cast<T*>(window) : nullptr;
}

TTextEdit* Field(TWindow* parent, const char* name) {
  return Kind<TTextEdit>(parent ? parent->FindChild(name, -1) : nullptr, &TTextEdit::GetFactory);
}

// The integer the text starts with, within the bounds; false when it starts with none.
bool LeadingNumber(const TStr& text, long long lo, long long hi, long long& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  long long read = strtoll(start, &end, 10);  // saturates
  // Leading blanks and a sign are read, so "  42ms" gives 42. Text without a leading number ("ms",
  // "") leaves value untouched. A read of -5 clamped to 1..UINT32_MAX becomes 1.
  if (end == start) return false;
  value = std::clamp(read, lo, hi);
  return true;
}

std::shared_ptr<TSprite> PlacedSprite(int32_t layer, const TStr& picture, TLuaTable* entry) {
  std::shared_ptr<TSprite> sprite = TSprite::Create(layer, TTexture::Get(picture, 0));
  sprite->GetDrawSpec() = TDrawSpec(TVec2((float)entry->GetNumber("x", 0), (float)entry->GetNumber("y", 0)), 1.0f,
                                    (float)entry->GetNumber("scale", 1.0), 0);
  return sprite;
}

// The entry's "layer", cut toward zero: 2.7 gives 2 and -2.7 gives -2.
int32_t LayerOf(TLuaTable* entry) { return SaturateToInt32(std::trunc(entry->GetNumber("layer", 0))); }

}  // namespace

TCurveEditor::TCurveEditor()
    : mScene(TSprite::Create(0)), mCurve(CreateEmptyCurve()), mPreview(TAnimatedSprite::Create(0)) {}

TCurveEditor::~TCurveEditor() {
  mPreview.reset();
  mCurve.reset();
  mBackground.reset();
  mScene.reset();
}

TWindow* TCurveEditor::Create() { return new TCurveEditor; }

void TCurveEditor::Init(TWindowStyle& style) {
  TWindow::Init(style);
  mGlobals.Bind("SetAnimScale", this, &TCurveEditor::SetAnimScale);
  mGlobals.Bind("UpdateAnimTime", this, &TCurveEditor::UpdateAnimTime);
  mGlobals.Bind("UpdateAnimLayer", this, &TCurveEditor::UpdateAnimLayer);
  mGlobals.Bind("SetAnimSprite", this, &TCurveEditor::SetAnimSprite);
  mOnCopy.reset(style.GetFunction("oncopy"));
  TStr background = style.GetString("background", "");
  if (!background.IsEmpty()) {
    mBackground = TSprite::Create(0, TTexture::Get(background, 0));
    mBackground->GetDrawSpec().SetOrigin(TVec2(0, 0));
    mBackground->GetDrawSpec().mFlags |= mScene->GetDrawSpec().mFlags | TDrawSpec::kOrigin;
    mScene->AddChild(mBackground);
  }
  mScene->AddChild(mPreview);
}

// Runs once the children exist, so the sliders can be found: the editor takes the focus, lays out
// the port and applies the zoom. It then moves the sliders to the current values before the tick
// timer starts.
void TCurveEditor::PostChildrenInit(TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  if (TModalWindow* modal = GetParentModal()) modal->SetFocus(this);
  if (std::unique_ptr<TLuaTable> port{style.GetTable("port")}) AddPort(port.get());
  // Applied here too: without a zoom slider the scene would otherwise keep no zoom at all.
  SetAnimScale(mZoom);
  if (TSlider* s = Kind<TSlider>(FindChild("scaleslider", -1), &TSlider::GetFactory)) s->SetValue(mZoom, false);
  if (TSlider* s = Kind<TSlider>(FindChild("farslider", -1), &TSlider::GetFactory)) s->SetValue(DepthSlider(mFarScale), false);
  if (TSlider* s = Kind<TSlider>(FindChild("nearslider", -1), &TSlider::GetFactory))
    s->SetValue(DepthSlider(mNearScale), false);
  SetAnimTimer(kTickMs, true, true, false);
}

// Buildings come from "ports/<name>/". Still figures take their "image", or the first of "images"
// when that is not empty.
void TCurveEditor::AddPort(TLuaTable* port) {
  const TStr folder = "ports/" + port->GetString("name", "") + "/";
  if (std::unique_ptr<TLuaTable> buildings{port->GetTable("buildings")}) {
    for (int i = 1, n = buildings->GetSize(); i <= n; i++) {
      std::unique_ptr<TLuaTable> b(buildings->GetTableAt(i));
      if (b) mScene->AddChild(PlacedSprite(LayerOf(b.get()), folder + b->GetString("name", ""), b.get()));
    }
  }
  if (std::unique_ptr<TLuaTable> sprites{port->GetTable("sprites")}) {
    for (int i = 1, n = sprites->GetSize(); i <= n; i++) {
      std::unique_ptr<TLuaTable> s(sprites->GetTableAt(i));
      if (!s) continue;
      std::unique_ptr<TLuaTable> path(s->GetTable("path"));
      if (path) continue;  // a moving figure: the editor is where it gets its path
      TStr image = s->GetString("image", "");
      if (std::unique_ptr<TLuaTable> images{s->GetTable("images")}) {
        TStr first = images->GetStringAt(1, "");
        if (!first.IsEmpty()) image = first;
      }
      int32_t layer = LayerOf(s.get());
      if (std::unique_ptr<TLuaTable> behind{s->GetTable("behind")}) {
        // A figure "behind" another goes one layer below it, except behind layer 0, where it stays
        // at 0: behind 5 gives 4, behind 0 gives 0.
        int32_t under = LayerOf(behind.get());
        layer = under != 0 ? under - 1 : 0;
      }
      mScene->AddChild(PlacedSprite(layer, image, s.get()));
    }
  }
}

void TCurveEditor::SetAnimScale(double zoom) {
  // Also keeps NaN and infinities out of the sizes and the mouse's scene point.
  mZoom = zoom >= kMinZoom ? (zoom <= kMaxZoom ? (float)zoom : kMaxZoom) : kMinZoom;
  const int32_t width = GetWidth(), height = GetHeight();
  // The zoomed scene is centred. A window 800 wide at zoom 0.5 gives w 400 and x 200; at zoom 2 it
  // gives w 1600 and x -400, overhanging both sides alike.
  const int32_t w = (int32_t)std::trunc((float)width * mZoom), h = (int32_t)std::trunc((float)height * mZoom);
  const int32_t x = (width - w) / 2, y = (height - h) / 2;
  TWindow* parent = GetParent();
  if (TImage* picture = Kind<TImage>(parent ? parent->FindChild("background", -1) : nullptr, &TImage::GetFactory)) {
    picture->SetSize(w, h);
    picture->SetTexture(picture->GetTexture(), mZoom);
    picture->SetSize(w, h);
    picture->SetPosition(x, y);
  }
  mOffsetX = (float)x;
  mOffsetY = (float)y;
  // Scale, then translation: a scene point p draws at p * zoom + offset, which ScenePoint undoes.
  TMat3& m = mScene->GetDrawSpec().mMatrix;
  m.SetIdentity();
  m.Scale(mZoom);
  m.SetTranslation(TVec2(mOffsetX, mOffsetY));
  RequestRedraw();
}

uint32_t TCurveEditor::UpdateAnimTime() {
  TTextEdit* field = Field(GetParent(), "time");
  if (!field) return 0;
  TStr text;
  field->GetText(text);
  long long time = 0;
  // The lower bound 1 turns a typed 0 or -3 into 1 ms, so this path never sets mTime to 0, which
  // UpdatePreview divides by. With no field or no number it answers 0 and mTime is kept.
  if (!LeadingNumber(text, 1, UINT32_MAX, time)) {
    // A run of 1 ms for a slip of the keys would make the figure flicker all over its path.
    LogPrintf("TCurveEditor::UpdateAnimTime: \"%s\" is no number of milliseconds; the run stays %lu ms\n",
              text.c_str(), (unsigned long)mTime);
    return 0;
  }
  mTime = (uint32_t)time;
  return mTime;
}

void TCurveEditor::UpdateAnimLayer() {
  TTextEdit* field = Field(GetParent(), "layer");
  if (!field) return;
  TStr text;
  field->GetText(text);
  long long layer = 0;
  // The result is not checked: text with no number leaves layer at 0, so "abc" moves the figure to
  // layer 0.
  LeadingNumber(text, INT32_MIN, INT32_MAX, layer);
  mPreview->SetLayer((int32_t)layer);
  RequestRedraw();
}

void TCurveEditor::SetAnimSprite(TStr name) {
  // mAnimImage changes even when no animation is found, so the copied line names it while the
  // figure keeps its old texture.
  mAnimImage = kAnimationFolder + name;
  if (std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(mAnimImage, TStr(), TStr()))
    mPreview->SetTexture(animation);
}

void TCurveEditor::SetCurve(std::shared_ptr<TCurve> curve) {
  // A null curve is replaced by an empty one. The selection is dropped, as its index belonged to
  // the old curve.
  mCurve = curve ? std::move(curve) : CreateEmptyCurve();
  mSelected = -1;
  RequestRedraw();
}

TStr TCurveEditor::GetScriptLine() const {
  // mSpriteName goes in bare, as script code, and the image in single quotes. The scales have
  // three decimals, so 1 is written "1.000".
  return TStr::Format(
      "CreateSprite(%s, { image='%s', time=%lu, motion='loop', layer=%d, scaleFar=%01.3f, scaleNear=%01.3f, path={%s}, })",
      mSpriteName.c_str(), mAnimImage.c_str(), (unsigned long)mTime, (int)mPreview->GetLayer(), (double)mFarScale,
      (double)mNearScale, mCurve->ToString().c_str());
}

TVec2 TCurveEditor::ScenePoint(TPoint point) const {
  // At zoom 2 and x offset -400, window x 300 is scene x (300 + 400) / 2 = 350.
  return TVec2(((float)point.x - mOffsetX) / mZoom, ((float)point.y - mOffsetY) / mZoom);
}

int32_t TCurveEditor::PointAt(TPoint point) const {
  const uint32_t n = mCurve->GetPointCount();
  // First the curve's own search within kPickRadius in scene units, where n or more means none.
  // Then a square of kHandleSize window pixels around each drawn handle, which stays grabbable
  // when zoomed out.
  uint32_t found = mCurve->FindPoint(ScenePoint(point), kPickRadius, 0);
  if (found < n) return (int32_t)found;
  const std::vector<TVec2>& points = mCurve->GetPoints();
  for (uint32_t i = 0; i < n; i++) {
    float x = points[i].x * mZoom + mOffsetX, y = points[i].y * mZoom + mOffsetY;
    if (std::fabs((float)point.x - x) <= kHandleSize && std::fabs((float)point.y - y) <= kHandleSize) return (int32_t)i;
  }
  return -1;
}

bool TCurveEditor::OnMouseDown(TPoint point) {
  // A click in the scene gives the keys back to the editor after a field had them: the dialog
  // passes its focus on to the window it names last.
  if (TModalWindow* modal = GetParentModal()) modal->SetFocus(this);
  // Ignoring mode leaves the click unhandled. Adding mode appends a point and selects it only if
  // the count grew. Otherwise the point under the mouse, if any, is selected for dragging.
  if (mMode == kIgnoring) return false;
  if (mMode == kAdding) {
    uint32_t before = mCurve->GetPointCount();
    if (mCurve->AddPoint(ScenePoint(point)) > before) mSelected = (int32_t)before;
    RequestRedraw();
    return true;
  }
  mSelected = PointAt(point);
  RequestRedraw();
  return mSelected >= 0;
}

bool TCurveEditor::OnMouseMove(TPoint point) {
  if (mSelected < 0) return false;
  mCurve->SetPoint((uint32_t)mSelected, ScenePoint(point));
  RequestRedraw();
  return true;
}

bool TCurveEditor::OnMouseUp(TPoint) {
  if (mSelected < 0) return false;
  mSelected = -1;
  RequestRedraw();
  return true;
}

// The add and ignore keys set a mode that lasts until OnKeyUp. The copy key runs "oncopy" only
// when the clipboard takes the line. Every key answers false.
bool TCurveEditor::OnKeyDown(uint8_t key, uint32_t) {
  if (key == kKeyAdd) {
    mMode = kAdding;
  } else if (key == kKeyIgnore) {
    mMode = kIgnoring;
  } else if (key == kKeyCopy) {
    // Through the window manager's host, which hands it to the platform.
    TWindowManager* manager = TWindowManager::Get();
    if (manager && manager->GetHost().SetClipboardText(GetScriptLine()) && mOnCopy) RunScriptFunction(*mOnCopy);
  }
  return false;
}

bool TCurveEditor::OnKeyUp(uint8_t key) {
  // Only the release of the key behind the current mode ends it: hold add, then ignore, and
  // releasing add keeps ignoring.
  if ((key == kKeyAdd && mMode == kAdding) || (key == kKeyIgnore && mMode == kIgnoring)) mMode = kNormal;
  return false;
}

bool TCurveEditor::OnMessage(TMessage* message) {
  // Scale slider values are the zoom itself, while near and far values go through DepthScale. The
  // message is answered false even when used.
  if (message->GetType() != kSliderValChanged) return false;
  TSlider* slider = Kind<TSlider>(FindChild(message->GetName(), -1), &TSlider::GetFactory);
  if (!slider) return false;
  const TStr& name = message->GetName();
  if (name == "scaleslider") {
    SetAnimScale(slider->GetValue());
  } else if (name == "nearslider") {
    mNearScale = DepthScale(slider->GetValue());
  } else if (name == "farslider") {
    mFarScale = DepthScale(slider->GetValue());
  } else {
    return false;
  }
  RequestRedraw();
  return false;
}

bool TCurveEditor::OnAnimate() {
  mClock += kTickMs;
  UpdatePreview();
  RequestRedraw();
  return true;
}

void TCurveEditor::UpdatePreview() {
  // An empty curve has no point to give: the figure waits, hidden, for the first one.
  mPreview->SetVisible(mCurve->GetPointCount() > 0);
  if (mCurve->GetPointCount() == 0) return;
  // The clock wraps into one run, and f is the fraction of it: mTime 4000 and mClock 5000 give
  // 1000 and f 0.25.
  mClock %= mTime;
  const float f = (float)mClock / (float)mTime;
  TVec2 direction;
  const TVec2 point = mCurve->GetPoint(f, &direction);
  const double heading = HeadingDegrees(direction);
  // The frames split the circle into steps of 360 / frames degrees, and the angle left past the
  // chosen frame is turned by hand. With 8 frames (45), heading 100 and frame 2, the sprite turns
  // 10 degrees.
  const int32_t frames = std::max(mPreview->GetFrameCount(), 1);
  const double step = 360.0 / frames;
  const int32_t frame = HeadingFrame(heading, frames);
  if (frames > 1) mPreview->SetCurrentFrame(frame);
  const float turn = (float)((heading - frame * step) * M_PI / 180.0);
  // Depth scale runs linearly with y between the far and near lines: far 0.5 at y 100 and near 1.5
  // at y 500 give 1.0 at y 300. Beyond either line it extrapolates, and equal lines give 1.
  const float depth = mFarY != mNearY ? mFarScale + (point.y - mFarY) / (mNearY - mFarY) * (mNearScale - mFarScale) : 1.0f;
  TMat3& m = mPreview->GetDrawSpec().mMatrix;
  m = TMat3::MakeRotation(turn);
  m.Scale(depth);
  m.SetTranslation(point);
}

void TCurveEditor::Draw() {
  DrawSpriteInWindow(mScene, this);
  TRenderer* renderer = TRenderer::Get();
  if (!renderer) return;
  TDraw2dScope scope(renderer->IsIn2d() ? false : renderer->Begin2d());
  if (!renderer->IsIn2d()) return;
  // Overlays use the scene's zoom and offset from the window's place: the polygon in white, the
  // path in green and the handles in blue.
  const TVec2 origin = WindowOrigin(this);
  const float x = origin.x + mOffsetX, y = origin.y + mOffsetY;
  mCurve->DrawControlPolygon(TColor(1, 1, 1, 1), mZoom, x, y);
  mCurve->DrawPath(TColor(0, 1, 0, 1), mZoom, x, y);
  mCurve->DrawHandles(kHandleSize, TColor(0, 0, 1, 1), mZoom, x, y);
}
