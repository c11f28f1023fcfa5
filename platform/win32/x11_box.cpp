// A message box's window met over a connection of the program's own, through XCB: its errors come
// back with each request's answer (a window gone between two requests is no news), where Xlib's
// go to the process's one handler, SDL's or ours, or end the process where none was set yet (a
// second start has no window of its own).
#include "platform/win32/x11_box.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>

#include <xcb/xcb.h>

namespace win32 {

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
  free(reply);
  return atom;
}

// The bytes of a property of `window` (at most 1 KB); false when it is absent or the window gone.
bool Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, std::string* value) {
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), &error);
  free(error);
  bool there = reply && reply->type != XCB_ATOM_NONE;
  if (there && value) value->assign((const char*)xcb_get_property_value(reply), (size_t)xcb_get_property_value_length(reply));
  free(reply);
  return there;
}

std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t of) {
  xcb_generic_error_t* error = nullptr;
  xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, of), &error);
  free(error);
  std::vector<xcb_window_t> children;
  if (reply) {
    const xcb_window_t* list = xcb_query_tree_children(reply);
    try {
      children.assign(list, list + xcb_query_tree_children_length(reply));
    } catch (...) {
      free(reply);
      throw;
    }
  }
  free(reply);
  return children;
}

// The windows of the screen that carry a name: the top-level ones and, under a window manager's
// frames, the windows framed.
std::vector<xcb_window_t> Named(xcb_connection_t* c, xcb_window_t root) {
  std::vector<xcb_window_t> named;
  for (xcb_window_t top : Children(c, root)) {
    if (Property(c, top, XCB_ATOM_WM_NAME, nullptr)) {
      named.push_back(top);
      continue;
    }
    for (xcb_window_t inner : Children(c, top))
      if (Property(c, inner, XCB_ATOM_WM_NAME, nullptr)) named.push_back(inner);
  }
  return named;
}

// The window named by `window`'s 32-bit property `name` (0: none).
xcb_window_t NamedWindow(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name) {
  std::string value;
  if (!Property(c, window, name, &value) || value.size() != 4) return 0;
  uint32_t id;
  memcpy(&id, value.data(), 4);
  return id;
}

bool WindowManagerRuns(xcb_connection_t* c, xcb_window_t root) {
  // One that ended leaves its property behind: the window it names is gone then.
  xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  xcb_window_t wm = NamedWindow(c, root, check);
  return wm && NamedWindow(c, wm, check) == wm;
}

bool Viewable(xcb_connection_t* c, xcb_window_t window) {
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error);
  free(error);
  bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  free(reply);
  return viewable;
}

// A client message about `window`, to the window manager (through the root window), or to `to`.
void SendClientMessage(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type, uint32_t l0,
                       uint32_t l1, xcb_window_t to) {
  xcb_client_message_event_t event;
  memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  event.data.data32[0] = l0;
  event.data.data32[1] = l1;
  xcb_send_event(c, 0, to ? to : root,
                 to ? XCB_EVENT_MASK_NO_EVENT
                    : XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 (const char*)&event);
}

// What came back unasked (the errors of requests without an answer) is let go.
void Drain(xcb_connection_t* c) {
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) free(event);
}

}  // namespace

X11BoxWindow::X11BoxWindow(const char* title) : mTitle(title ? title : "") {
  const char* display = getenv("DISPLAY");
  if (!display || !*display) return;
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen && it.rem; i++) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return;
  }
  mConnection = c;
  mRoot = it.data->root;
  mBefore = Named(c, mRoot);
}

X11BoxWindow::~X11BoxWindow() {
  if (mConnection) xcb_disconnect(mConnection);
}

uint32_t X11BoxWindow::FindBox() {
  if (mBox || !mConnection || xcb_connection_has_error(mConnection)) return mBox;
  for (xcb_window_t window : Named(mConnection, mRoot)) {
    if (std::find(mBefore.begin(), mBefore.end(), window) != mBefore.end()) continue;
    std::string name;
    if (Property(mConnection, window, XCB_ATOM_WM_NAME, &name) && name == mTitle &&
        !Property(mConnection, window, XCB_ATOM_WM_CLASS, nullptr)) {
      mBox = window;
      break;
    }
  }
  Drain(mConnection);
  return mBox;
}

bool X11BoxWindow::BringForward() {
  if (mForward || !FindBox() || !Viewable(mConnection, mBox)) return mForward;
  mKnownTops = Children(mConnection, mRoot);
  Activate();
  mForward = true;
  return true;
}

uint32_t X11BoxWindow::TopOfBox() {
  xcb_window_t window = mBox;
  for (int depth = 0; window && depth < 8; depth++) {
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(mConnection, xcb_query_tree(mConnection, window), &error);
    free(error);
    xcb_window_t parent = reply ? reply->parent : 0;
    free(reply);
    if (parent == mRoot) return window;
    window = parent;
  }
  return 0;
}

bool X11BoxWindow::KeepOnTop() {
  if (!mForward || xcb_connection_has_error(mConnection)) return false;
  xcb_window_t top = TopOfBox();
  std::vector<xcb_window_t> tops = Children(mConnection, mRoot);  // the lowest first
  auto at = std::find(tops.begin(), tops.end(), top);
  if (!top || at == tops.end()) return false;
  bool covered = false;
  const auto now = std::chrono::steady_clock::now();
  for (auto window = tops.begin(); window != tops.end(); ++window) {
    if (window == at || std::find(mKnownTops.begin(), mKnownTops.end(), *window) != mKnownTops.end() ||
        !Viewable(mConnection, *window))
      continue;
    auto& last = mNewTops.emplace(*window, now).first->second;
    if (window < at || now - last >= std::chrono::milliseconds(kSettleMs)) continue;
    last = now;
    covered = true;
  }
  Drain(mConnection);
  if (covered) Activate();
  return covered;
}

void X11BoxWindow::Activate() {
  xcb_connection_t* c = mConnection;
  if (WindowManagerRuns(c, mRoot)) {
    // As a pager asks: a window manager that keeps programs from taking the focus for themselves
    // does as the person asks. The active full-screen window it kept above the others goes back
    // among them as it loses the focus.
    SendClientMessage(c, mRoot, mBox, Atom(c, "_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME, 0);
  } else {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, mBox, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, mBox, XCB_CURRENT_TIME);
  }
  xcb_flush(c);
  Drain(c);
}

bool X11BoxWindow::AskToClose() {
  if (!FindBox()) return false;
  xcb_connection_t* c = mConnection;
  SendClientMessage(c, mRoot, mBox, Atom(c, "WM_PROTOCOLS"), Atom(c, "WM_DELETE_WINDOW"), XCB_CURRENT_TIME, mBox);
  xcb_flush(c);
  Drain(c);
  return true;
}

}  // namespace win32
