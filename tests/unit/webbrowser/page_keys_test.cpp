// The page's key table, each key driven through the pane over the scripted engine, and the
// zoom steps.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/webbrowser/scripted_engine.h"
#include "toolkit/browser_pane.h"
#include "toolkit/page_commands.h"

namespace {

using tamlo::test::ScriptedEngine;
using toolkit::BrowserPane;
using toolkit::CommandForKey;
using toolkit::InputKey;
using toolkit::KeyChord;
using toolkit::KeyStage;
using toolkit::Modifiers;
using toolkit::PageCommand;
using Calls = std::vector<std::string>;

constexpr Modifiers kNone = Modifiers::None;
constexpr Modifiers kShift = Modifiers::Shift;
constexpr Modifiers kCtrl = Modifiers::Control;
constexpr Modifiers kAlt = Modifiers::Alt;
constexpr Modifiers kCtrlShift = Modifiers::Control | Modifiers::Shift;

// A pane whose engine has finished its creation, with the call log emptied, so a test sees only
// the calls it causes itself.
struct Ready {
  // Not owning: the pane owns the engine, so this pointer is good for as long as the pane lives.
  // It has to stay declared before pane, because members are initialised in that order and
  // owned.get() must be read before owned is moved away.
  ScriptedEngine* engine;
  BrowserPane pane;
  std::vector<std::pair<std::int32_t, bool>> commandStates;

  explicit Ready(std::unique_ptr<ScriptedEngine> owned = std::make_unique<ScriptedEngine>())
      : engine(owned.get()), pane(std::move(owned)) {
    // The callback captures this object's address, so a Ready must stay where it was built.
    pane.onCommandStateChange = [this](std::int32_t c, bool e) {
      commandStates.emplace_back(c, e);
    };
    // Navigate starts the engine's creation and FinishCreation completes it, so they have to come
    // in this order. Clearing the log afterwards drops the calls made by start-up.
    pane.Navigate("");
    engine->FinishCreation();
    engine->calls.clear();
  }
  // What the engine was asked for when `chord` came at `stage`.
  Calls Press(KeyChord chord, KeyStage stage) {
    engine->calls.clear();
    // A chord without a binding at this stage yields no command; the engine is then left alone and
    // the result is an empty list.
    if (auto command = CommandForKey(chord, stage)) engine->Command(*command);
    return engine->calls;
  }
};

enum class HistoryAllows { Nothing, BothWays };

// One row of the key table: a chord arriving at a stage, with history open or closed, and the
// engine calls it must cause. An empty list means the key does nothing there.
struct KeyCase {
  const char* name;
  KeyChord chord;
  KeyStage stage;
  HistoryAllows history;
  Calls calls;
};

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, StartWhatTheTableBindsThroughThePane) {
  Ready f;
  bool both = GetParam().history == HistoryAllows::BothWays;
  f.engine->SetHistory(both, both);
  // SetHistory itself may report command states; dropping those leaves only reports caused by the
  // key press.
  f.commandStates.clear();
  EXPECT_EQ(f.Press(GetParam().chord, GetParam().stage), GetParam().calls);
  EXPECT_TRUE(f.commandStates.empty()) << "only the engine's own history change reports";
}

constexpr KeyStage kBefore = KeyStage::BeforePage;
constexpr KeyStage kUnclaimed = KeyStage::Unclaimed;
// Opens both directions, so an empty result in a row that uses it cannot be blamed on missing
// history.
constexpr HistoryAllows kAny = HistoryAllows::BothWays;
constexpr HistoryAllows kNoHistory = HistoryAllows::Nothing;

// Rows come in pairs where the stage matters: F5 reloads once unclaimed but gives nothing before
// the page, while Ctrl+F works at both stages. The closing lambda turns the row names into test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Pane, Keys,
    testing::Values(
        // The browser's own keys act before the page sees them, and also from the find bar.
        KeyCase{"CtrlF", {InputKey::F, kCtrl}, kBefore, kAny, {"find"}},
        KeyCase{"CtrlFFromTheBar", {InputKey::F, kCtrl}, kUnclaimed, kAny, {"find"}},
        KeyCase{"CtrlP", {InputKey::P, kCtrl}, kBefore, kAny, {"print"}},
        KeyCase{"F12", {InputKey::F12, kNone}, kBefore, kAny, {"inspect"}},
        KeyCase{"F11", {InputKey::F11, kNone}, kBefore, kAny, {"fullscreen"}},
        KeyCase{"CtrlShiftY", {InputKey::Y, kCtrlShift}, kBefore, kAny, {"show downloads"}},
        KeyCase{"CtrlPlus", {InputKey::Plus, kCtrl}, kBefore, kAny, {"zoom in"}},
        KeyCase{"CtrlShiftPlus", {InputKey::Plus, kCtrlShift}, kBefore, kAny, {"zoom in"}},
        KeyCase{"CtrlEquals", {InputKey::Equals, kCtrl}, kBefore, kAny, {"zoom in"}},
        KeyCase{"CtrlMinus", {InputKey::Minus, kCtrl}, kBefore, kAny, {"zoom out"}},
        KeyCase{"Ctrl0", {InputKey::Zero, kCtrl}, kBefore, kAny, {"zoom reset"}},
        KeyCase{"CtrlWheelUp", {InputKey::WheelUp, kCtrl}, kBefore, kAny, {"zoom in"}},
        KeyCase{"CtrlWheelDown", {InputKey::WheelDown, kCtrl}, kBefore, kAny, {"zoom out"}},
        KeyCase{"BackButton", {InputKey::BackButton, kNone}, kBefore, kAny, {"back"}},
        KeyCase{"ForwardButton", {InputKey::ForwardButton, kNone}, kBefore, kAny, {"forward"}},
        // The history keys go through the pane's own operations: nothing where it allows none.
        KeyCase{"BackButtonNoHistory", {InputKey::BackButton, kNone}, kBefore, kNoHistory, {}},
        KeyCase{"AltLeft", {InputKey::Left, kAlt}, kBefore, kAny, {"back"}},
        KeyCase{"AltRight", {InputKey::Right, kAlt}, kBefore, kAny, {"forward"}},
        KeyCase{"AltLeftFromTheBar", {InputKey::Left, kAlt}, kUnclaimed, kAny, {"back"}},
        KeyCase{"AltLeftNoHistory", {InputKey::Left, kAlt}, kBefore, kNoHistory, {}},
        KeyCase{"AltRightNoHistory", {InputKey::Right, kAlt}, kBefore, kNoHistory, {}},
        // The page's first: only once it left them.
        KeyCase{"F5", {InputKey::F5, kNone}, kUnclaimed, kAny, {"reload"}},
        KeyCase{"F5ToThePageFirst", {InputKey::F5, kNone}, kBefore, kAny, {}},
        KeyCase{"CtrlR", {InputKey::R, kCtrl}, kUnclaimed, kAny, {"reload"}},
        KeyCase{"ShiftF5", {InputKey::F5, kShift}, kUnclaimed, kAny, {"reload bypassing cache"}},
        KeyCase{"CtrlF5", {InputKey::F5, kCtrl}, kUnclaimed, kAny, {"reload bypassing cache"}},
        KeyCase{
            "CtrlShiftR", {InputKey::R, kCtrlShift}, kUnclaimed, kAny, {"reload bypassing cache"}},
        KeyCase{"Escape", {InputKey::Escape, kNone}, kUnclaimed, kAny, {"stop"}},
        KeyCase{"EscapeToThePageFirst", {InputKey::Escape, kNone}, kBefore, kAny, {}},
        KeyCase{"F3", {InputKey::F3, kNone}, kUnclaimed, kAny, {"find next"}},
        KeyCase{"ShiftF3", {InputKey::F3, kShift}, kUnclaimed, kAny, {"find previous"}},
        KeyCase{"F3ToThePageFirst", {InputKey::F3, kNone}, kBefore, kAny, {}},
        KeyCase{"CtrlShiftI", {InputKey::I, kCtrlShift}, kUnclaimed, kAny, {"inspect"}},
        KeyCase{"CtrlShiftIToThePageFirst", {InputKey::I, kCtrlShift}, kBefore, kAny, {}},
        // Modifiers must match exactly; the plain keys are the page's and nobody else's.
        KeyCase{"PlainF", {InputKey::F, kNone}, kUnclaimed, kAny, {}},
        KeyCase{"CtrlAltF", {InputKey::F, kCtrl | kAlt}, kBefore, kAny, {}},
        KeyCase{"CtrlShiftF", {InputKey::F, kCtrlShift}, kUnclaimed, kAny, {}},
        KeyCase{"AltF5", {InputKey::F5, kAlt}, kUnclaimed, kAny, {}},
        KeyCase{"PlainLeft", {InputKey::Left, kNone}, kUnclaimed, kAny, {}},
        KeyCase{"AltShiftLeft", {InputKey::Left, kAlt | kShift}, kUnclaimed, kAny, {}},
        KeyCase{"PlainWheel", {InputKey::WheelUp, kNone}, kBefore, kAny, {}},
        KeyCase{"PlainZero", {InputKey::Zero, kNone}, kUnclaimed, kAny, {}},
        KeyCase{"ShiftEscape", {InputKey::Escape, kShift}, kUnclaimed, kAny, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// A chord bound twice would leave one of its rows dead.
TEST(KeyTable, EachChordIsBoundOnce) {
  // Key and modifiers are stored as integers to give the set an ordering. The stage is left out,
  // so one chord may not have separate rows for different stages.
  std::set<std::pair<int, int>> seen;
  for (const auto& binding : toolkit::KeyBindings()) {
    std::pair chord{static_cast<int>(binding.chord.key), static_cast<int>(binding.chord.modifiers)};
    // insert reports false in second when the pair is already there, which marks the later of two
    // equal chords.
    EXPECT_TRUE(seen.insert(chord).second)
        << tamlo::test::CommandName(binding.command) << " shares its chord with another row";
  }
}

TEST(KeyTable, NothingReachesAnEngineThatIsNotReady) {
  auto owned = std::make_unique<ScriptedEngine>();
  // Taken before the move, after which owned is empty and the pane holds the engine.
  ScriptedEngine* engine = owned.get();
  BrowserPane pane(std::move(owned));
  pane.Navigate("http://a.test/");  // creating
  // With history open both ways, back and forward cannot be refused for lack of it; only the
  // unfinished creation holds them back.
  engine->SetHistory(true, true);
  // Sends the command of each row in the key table directly, so a row added later is covered
  // without changing this test.
  for (const auto& binding : toolkit::KeyBindings()) engine->Command(binding.command);
  // The single entry comes from Navigate; none of the commands added another.
  EXPECT_EQ(engine->calls, Calls{"create"});
  engine->FailCreation();
  // The same commands after a failed creation: they must neither reach the engine nor ask for it
  // to be created again.
  for (const auto& binding : toolkit::KeyBindings()) engine->Command(binding.command);
  EXPECT_EQ(engine->calls, Calls{"create"});
}

// --- zoom steps ---------------------------------------------------------------------------

struct ZoomCase {
  double from;
  PageCommand command;
  double to;
};

class Zoom : public testing::TestWithParam<ZoomCase> {};

TEST_P(Zoom, MovesToTheNextStep) {
  // EXPECT_DOUBLE_EQ allows for a few units in the last place, so the steps need not match the
  // literals bit for bit.
  EXPECT_DOUBLE_EQ(toolkit::NextZoomLevel(GetParam().from, GetParam().command), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Zoom,
    testing::Values(
        ZoomCase{1.0, PageCommand::ZoomIn, 1.1}, ZoomCase{1.0, PageCommand::ZoomOut, 0.9},
        ZoomCase{1.1, PageCommand::ZoomIn, 1.25}, ZoomCase{0.5, PageCommand::ZoomOut, 0.3},
        ZoomCase{2.5, PageCommand::ZoomIn, 3.0},
        // The ends hold.
        ZoomCase{3.0, PageCommand::ZoomIn, 3.0}, ZoomCase{0.3, PageCommand::ZoomOut, 0.3},
        // Between steps: to the nearest step in that direction, never backwards.
        ZoomCase{1.05, PageCommand::ZoomIn, 1.1}, ZoomCase{1.05, PageCommand::ZoomOut, 1.0},
        ZoomCase{4.0, PageCommand::ZoomOut, 3.0}, ZoomCase{4.0, PageCommand::ZoomIn, 4.0},
        ZoomCase{0.1, PageCommand::ZoomIn, 0.3}, ZoomCase{0.1, PageCommand::ZoomOut, 0.1},
        // A level the engine rounded still counts as its step.
        ZoomCase{1.0999999, PageCommand::ZoomIn, 1.25},
        ZoomCase{0.6700001, PageCommand::ZoomOut, 0.5}, ZoomCase{2.5, PageCommand::ZoomReset, 1.0},
        ZoomCase{0.3, PageCommand::ZoomReset, 1.0}));

TEST(Zoom, StepsUpAndBackDownReturnToTheStart) {
  double level = 1.0;
  int stepsUp = 0;
  // At the top step NextZoomLevel returns its argument unchanged, and that ends the loop. The
  // exact comparison relies on this: a value that kept changing slightly would never stop it.
  while (toolkit::NextZoomLevel(level, PageCommand::ZoomIn) != level) {
    level = toolkit::NextZoomLevel(level, PageCommand::ZoomIn);
    ++stepsUp;
  }
  EXPECT_DOUBLE_EQ(level, 3.0);
  // Takes as many steps down as were taken up. It ends at 1.0 only if both directions use the same
  // steps, with none skipped or visited twice.
  for (int i = 0; i < stepsUp; ++i) level = toolkit::NextZoomLevel(level, PageCommand::ZoomOut);
  EXPECT_DOUBLE_EQ(level, 1.0);
}

}  // namespace
