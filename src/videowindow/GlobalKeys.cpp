/*
 * Grabs function keys on the X root window through Qt's own XCB connection, so they reach the
 * program whatever window has the focus. grab looks up each Qt key's X key code and grabs it under
 * four lock-modifier combinations; a key is kept only when all four grabs succeed. While any key
 * is grabbed the object is installed as a native event filter, which turns a press of a grabbed
 * key code into pressed(key). release, also run by the destructor, undoes the grabs and removes
 * the filter.
 */
#include "videowindow/GlobalKeys.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <memory>

namespace framora {

namespace {

// Null without an application or off X11 (for example on Wayland); grab then returns false and
// nothing is grabbed.
xcb_connection_t* connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// X keysyms of F1.. are 0xffbe..; the key code that carries one, or 0.
xcb_keycode_t keyCodeOf(xcb_connection_t* c, int qtKey) {
  if (qtKey < Qt::Key_F1 || qtKey > Qt::Key_F12) return 0;
  // For example F7 gives 0xffbe + 6 = 0xffc4.
  const xcb_keysym_t wanted = 0xffbe + (qtKey - Qt::Key_F1);
  const xcb_setup_t* setup = xcb_get_setup(c);
  // The key code range is inclusive, so the count adds one.
  const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr), &std::free);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int per = map->keysyms_per_keycode;
  // The mapping is flat, with `per` keysyms for each key code; the first key code carrying the
  // keysym at any level is taken.
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < per; ++i)
      if (syms[k * per + i] == wanted) return static_cast<xcb_keycode_t>(first + k);
  return 0;
}

// The key alone, also with Caps Lock or Num Lock on.
constexpr std::uint16_t kModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

GlobalKeys::GlobalKeys(QList<int> keys, QObject* parent) : QObject(parent), keys_(std::move(keys)) {}

GlobalKeys::~GlobalKeys() { release(); }

bool GlobalKeys::grab() {
  // Keys that failed on an earlier call are not tried again while any other key stays grabbed.
  if (grabbed()) return true;
  xcb_connection_t* c = connection();
  if (!c) return false;
  const xcb_window_t root = rootWindow(c);
  for (int key : keys_) {
    const xcb_keycode_t code = keyCodeOf(c, key);
    if (!code) continue;
    bool ok = true;
    for (std::uint16_t mods : kModifiers) {
      // Checked: another program's grab of the same key gives BadAccess.
      xcb_generic_error_t* e = xcb_request_check(
          c, xcb_grab_key_checked(c, 0, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
      // A key counts only when every modifier combination was grabbed; otherwise its partial grabs
      // are undone below, so no key is left half grabbed.
      ok = ok && !e;
      std::free(e);
    }
    if (ok) grabbed_.append({key, code});
    else
      for (std::uint16_t mods : kModifiers) xcb_ungrab_key(c, code, root, mods);
  }
  // The filter is installed only with at least one grab, matching release, which removes it only
  // then.
  if (grabbed()) qApp->installNativeEventFilter(this);
  xcb_flush(c);
  return grabbed();
}

void GlobalKeys::release() {
  if (!grabbed()) return;
  qApp->removeNativeEventFilter(this);
  // Without a connection the list is still cleared, so grabbed() turns false.
  if (xcb_connection_t* c = connection()) {
    const xcb_window_t root = rootWindow(c);
    for (const auto& [key, code] : grabbed_)
      for (std::uint16_t mods : kModifiers) xcb_ungrab_key(c, static_cast<xcb_keycode_t>(code), root, mods);
    xcb_flush(c);
  }
  grabbed_.clear();
}

bool GlobalKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The high bit marks events sent by another client; masking it lets those presses count too.
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  const auto* press = static_cast<const xcb_key_press_event_t*>(message);
  for (const auto& [key, code] : grabbed_) {
    // Only the key code is compared, so a press that reaches the program's own focused window is
    // also reported here and kept from Qt.
    if (press->detail != code) continue;
    emit pressed(key);
    return true;  // the grab's event, not the focused window's
  }
  return false;
}

} // namespace framora
