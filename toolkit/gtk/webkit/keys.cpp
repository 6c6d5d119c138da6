#include "toolkit/gtk/webkit/keys.h"

#include <algorithm>
#include <optional>

#include "toolkit/gtk/webkit/view_commands.h"

namespace toolkit::webkit {

namespace {

struct KeyName {
  guint keyval;  // lower case
  InputKey key;
};

constexpr KeyName kKeys[] = {
    {GDK_KEY_f, InputKey::F},
    {GDK_KEY_i, InputKey::I},
    {GDK_KEY_p, InputKey::P},
    {GDK_KEY_r, InputKey::R},
    {GDK_KEY_y, InputKey::Y},
    {GDK_KEY_plus, InputKey::Plus},
    {GDK_KEY_KP_Add, InputKey::Plus},
    {GDK_KEY_equal, InputKey::Equals},
    {GDK_KEY_minus, InputKey::Minus},
    {GDK_KEY_KP_Subtract, InputKey::Minus},
    {GDK_KEY_0, InputKey::Zero},
    {GDK_KEY_KP_0, InputKey::Zero},
    {GDK_KEY_KP_Insert, InputKey::Zero},  // the keypad's 0 with Num Lock off
    {GDK_KEY_F3, InputKey::F3},
    {GDK_KEY_F5, InputKey::F5},
    {GDK_KEY_F11, InputKey::F11},
    {GDK_KEY_F12, InputKey::F12},
    {GDK_KEY_Left, InputKey::Left},
    {GDK_KEY_KP_Left, InputKey::Left},
    {GDK_KEY_Right, InputKey::Right},
    {GDK_KEY_KP_Right, InputKey::Right},
    {GDK_KEY_Escape, InputKey::Escape},
    {GDK_KEY_Back, InputKey::BackButton},  // a keyboard's own Back and Forward keys
    {GDK_KEY_Forward, InputKey::ForwardButton},
};

std::optional<InputKey> KeyOf(guint keyval) {
  guint lower = gdk_keyval_to_lower(keyval);
  const auto* found = std::find_if(std::begin(kKeys), std::end(kKeys),
                                   [&](const KeyName& k) { return k.keyval == lower; });
  if (found == std::end(kKeys)) return std::nullopt;
  return found->key;
}

// The key in the layout's first group: with a Cyrillic or Greek layout active, Ctrl+F is still
// the key that gives "f" in the Latin one.
std::optional<InputKey> KeyOf(const GdkEventKey& event) {
  if (auto key = KeyOf(event.keyval)) return key;
  if (event.group == 0) return std::nullopt;
  guint latin = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event.window));
  if (!gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode,
                                           static_cast<GdkModifierType>(event.state), 0, &latin,
                                           nullptr, nullptr, nullptr))
    return std::nullopt;
  return KeyOf(latin);
}

// Only Shift, Control and Alt make chords; with any other modifier held (Super, which X
// reports as Mod4, or Hyper) no binding applies. Lock keys do not count.
std::optional<Modifiers> ModifiersOf(guint state) {
  constexpr guint kOthers = GDK_MOD4_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK;
  if (state & kOthers) return std::nullopt;
  Modifiers modifiers = Modifiers::None;
  if (state & GDK_SHIFT_MASK) modifiers = modifiers | Modifiers::Shift;
  if (state & GDK_CONTROL_MASK) modifiers = modifiers | Modifiers::Control;
  if (state & GDK_MOD1_MASK) modifiers = modifiers | Modifiers::Alt;
  return modifiers;
}

gboolean Run(WebKitWebView* view, std::optional<InputKey> key, guint state, KeyStage stage) {
  std::optional<Modifiers> modifiers = ModifiersOf(state);
  if (!key || !modifiers) return GDK_EVENT_PROPAGATE;
  std::optional<PageCommand> command = CommandForKey({*key, *modifiers}, stage);
  if (!command) return GDK_EVENT_PROPAGATE;
  RunPageCommand(view, *command);
  return GDK_EVENT_STOP;
}

// Connected ahead of WebKit's own handler, which hands every key to the page.
gboolean OnKeyBeforePage(GtkWidget*, GdkEventKey* event, gpointer view) {
  return Run(WEBKIT_WEB_VIEW(view), KeyOf(*event), event->state, KeyStage::BeforePage);
}

// A key the page declined comes back from WebKit and rises from the view to the frame, as do
// keys nothing took in the frame's bars.
gboolean OnKeyUnclaimed(GtkWidget*, GdkEventKey* event, gpointer view) {
  return Run(WEBKIT_WEB_VIEW(view), KeyOf(*event), event->state, KeyStage::Unclaimed);
}

std::optional<InputKey> ButtonOf(guint button) {
  switch (button) {
    case 8:
      return InputKey::BackButton;
    case 9:
      return InputKey::ForwardButton;
    default:
      return std::nullopt;
  }
}

gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer view) {
  if (event->type != GDK_BUTTON_PRESS) return GDK_EVENT_PROPAGATE;
  return Run(WEBKIT_WEB_VIEW(view), ButtonOf(event->button), event->state, KeyStage::BeforePage);
}

// Smooth scrolling (touchpads) comes in fractions of a wheel notch: one step per notch.
std::optional<InputKey> WheelOf(const GdkEventScroll& event) {
  static double pending = 0;
  if (event.direction == GDK_SCROLL_UP) return InputKey::WheelUp;
  if (event.direction == GDK_SCROLL_DOWN) return InputKey::WheelDown;
  if (event.direction != GDK_SCROLL_SMOOTH) return std::nullopt;
  pending += event.delta_y;
  if (pending <= -1) {
    pending = 0;
    return InputKey::WheelUp;
  }
  if (pending >= 1) {
    pending = 0;
    return InputKey::WheelDown;
  }
  return std::nullopt;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer view) {
  if (!(event->state & GDK_CONTROL_MASK)) return GDK_EVENT_PROPAGATE;
  Run(WEBKIT_WEB_VIEW(view), WheelOf(*event), event->state, KeyStage::BeforePage);
  return GDK_EVENT_STOP;  // a part of a notch is the zoom's too, not the page's scrolling
}

}  // namespace

void AttachKeys(PageFrame& frame) {
  g_signal_connect(frame.view, "key-press-event", G_CALLBACK(OnKeyBeforePage), frame.view);
  g_signal_connect(frame.root, "key-press-event", G_CALLBACK(OnKeyUnclaimed), frame.view);
  g_signal_connect(frame.view, "button-press-event", G_CALLBACK(OnButton), frame.view);
  g_signal_connect(frame.view, "scroll-event", G_CALLBACK(OnScroll), frame.view);
}

}  // namespace toolkit::webkit
