// The commands a web page's keys, pointer buttons and context menu start, and the table that
// binds keys to them. Nothing here names a toolkit or an engine library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace toolkit {

enum class PageCommand : std::uint8_t {
  // The history, carried out through the pane's own operations so the window follows.
  Reload,
  ReloadBypassingCache,
  GoBack,
  GoForward,
  Stop,
  // The view's own: they change nothing the window shows.
  Find,
  FindNext,
  FindPrevious,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  Print,
  Inspect,
  Fullscreen,
  ShowDownloads,  // the downloads window, for every window alike
};

// The keys and buttons that have a binding, whatever the keyboard layout makes of them
// (the keypad's plus is Plus, a capital F is F).
enum class InputKey : std::uint8_t {
  F,
  I,
  P,
  R,
  Y,
  Plus,
  Equals,
  Minus,
  Zero,
  F3,
  F5,
  F11,
  F12,
  Left,
  Right,
  Escape,
  BackButton,     // the pointer's "back" side button
  ForwardButton,  // and its "forward" one
  WheelUp,
  WheelDown,
};

enum class Modifiers : std::uint8_t { None = 0, Shift = 1, Control = 2, Alt = 4 };

constexpr Modifiers operator|(Modifiers a, Modifiers b) {
  return static_cast<Modifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

struct KeyChord {
  InputKey key;
  Modifiers modifiers = Modifiers::None;
  bool operator==(const KeyChord&) const = default;
};

// Who gets a key first. A page may take most keys for itself (a web application, an editor,
// preventDefault); the browser acts on those only when the page left them. A few keys belong
// to the browser before the page sees them, as users expect.
enum class KeyOwner : std::uint8_t { Browser, PageFirst };

struct KeyBinding {
  KeyChord chord;
  PageCommand command;
  KeyOwner owner;
};

std::span<const KeyBinding> KeyBindings();

// When a key is looked up: before the page sees it, or once nothing else took it (the page
// declined it, or the focus was elsewhere in the pane, such as the find bar).
enum class KeyStage : std::uint8_t { BeforePage, Unclaimed };

// The command `chord` starts at `stage`, if any: before the page only the browser's own keys.
std::optional<PageCommand> CommandForKey(const KeyChord& chord, KeyStage stage);

// Page zoom, 1 being 100 %: the next step up or down from `level` (30 % to 300 %), or 100 %
// for ZoomReset. A level between steps moves to the nearest step in that direction; past
// the last step in that direction the level stays.
double NextZoomLevel(double level, PageCommand zoom);

}  // namespace toolkit
