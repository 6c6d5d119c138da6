// The key table and the zoom steps. Plain C++: no toolkit or engine library is used here.
#include "toolkit/page_commands.h"

#include <algorithm>
#include <array>

namespace toolkit {

namespace {

using enum InputKey;
using M = Modifiers;
constexpr M Ctrl = M::Control;
constexpr M CtrlShift = M::Control | M::Shift;

constexpr KeyBinding kBindings[] = {
    // The browser's own: find, print, the inspector, fullscreen and zoom, before the page sees
    // them.
    {{F, Ctrl}, PageCommand::Find, KeyOwner::Browser},
    {{P, Ctrl}, PageCommand::Print, KeyOwner::Browser},
    {{F12}, PageCommand::Inspect, KeyOwner::Browser},
    {{F11}, PageCommand::Fullscreen, KeyOwner::Browser},
    {{Y, CtrlShift}, PageCommand::ShowDownloads, KeyOwner::Browser},
    {{Plus, Ctrl}, PageCommand::ZoomIn, KeyOwner::Browser},
    {{Plus, CtrlShift}, PageCommand::ZoomIn, KeyOwner::Browser},  // plus is shifted on many layouts
    {{Equals, Ctrl}, PageCommand::ZoomIn, KeyOwner::Browser},
    {{Minus, Ctrl}, PageCommand::ZoomOut, KeyOwner::Browser},
    {{Zero, Ctrl}, PageCommand::ZoomReset, KeyOwner::Browser},
    {{WheelUp, Ctrl}, PageCommand::ZoomIn, KeyOwner::Browser},
    {{WheelDown, Ctrl}, PageCommand::ZoomOut, KeyOwner::Browser},
    // Pages are never told that they left a pointer button unused: these act at once. WebKit
    // itself takes Alt+Left and Alt+Right (to scroll) and never reports them unused either.
    {{BackButton}, PageCommand::GoBack, KeyOwner::Browser},
    {{ForwardButton}, PageCommand::GoForward, KeyOwner::Browser},
    {{Left, M::Alt}, PageCommand::GoBack, KeyOwner::Browser},
    {{Right, M::Alt}, PageCommand::GoForward, KeyOwner::Browser},
    // The page's first.
    {{F3}, PageCommand::FindNext, KeyOwner::PageFirst},
    {{F3, M::Shift}, PageCommand::FindPrevious, KeyOwner::PageFirst},
    {{F5}, PageCommand::Reload, KeyOwner::PageFirst},
    {{R, Ctrl}, PageCommand::Reload, KeyOwner::PageFirst},
    {{F5, M::Shift}, PageCommand::ReloadBypassingCache, KeyOwner::PageFirst},
    {{F5, Ctrl}, PageCommand::ReloadBypassingCache, KeyOwner::PageFirst},
    {{R, CtrlShift}, PageCommand::ReloadBypassingCache, KeyOwner::PageFirst},
    {{Escape}, PageCommand::Stop, KeyOwner::PageFirst},
    {{I, CtrlShift}, PageCommand::Inspect, KeyOwner::PageFirst},
};

// The usual steps of desktop browsers.
constexpr std::array kZoomLevels = {0.3,  0.5, 0.67, 0.8, 0.9, 1.0, 1.1,
                                    1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels this close count as the same step (the engine may round what it was given).
constexpr double kZoomTolerance = 0.001;

}  // namespace

std::span<const KeyBinding> KeyBindings() {
  return kBindings;
}

std::optional<PageCommand> CommandForKey(const KeyChord& chord, KeyStage stage) {
  const auto* binding = std::find_if(std::begin(kBindings), std::end(kBindings),
                                     [&](const KeyBinding& b) { return b.chord == chord; });
  if (binding == std::end(kBindings)) return std::nullopt;
  if (stage == KeyStage::BeforePage && binding->owner != KeyOwner::Browser) return std::nullopt;
  return binding->command;
}

double NextZoomLevel(double level, PageCommand zoom) {
  auto above = [&](double step) { return step > level + kZoomTolerance; };
  auto below = [&](double step) { return step < level - kZoomTolerance; };
  // Past either end of the steps the level stays: a step never goes the wrong way.
  if (zoom == PageCommand::ZoomIn) {
    auto next = std::find_if(kZoomLevels.begin(), kZoomLevels.end(), above);
    return next == kZoomLevels.end() ? level : *next;
  }
  if (zoom == PageCommand::ZoomOut) {
    auto next = std::find_if(kZoomLevels.rbegin(), kZoomLevels.rend(), below);
    return next == kZoomLevels.rend() ? level : *next;
  }
  return 1.0;
}

}  // namespace toolkit
