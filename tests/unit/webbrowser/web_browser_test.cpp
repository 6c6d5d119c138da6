// The web pane's contract, driven through the scripted engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/unit/webbrowser/scripted_engine.h"
#include "toolkit/browser_pane.h"

namespace {

using tamlo::test::ScriptedEngine;
using toolkit::BrowserPane;
using toolkit::CSC_NAVIGATEBACK;
using toolkit::CSC_NAVIGATEFORWARD;
using toolkit::EngineState;
using Calls = std::vector<std::string>;

// A pane over a scripted engine, with every notification it raised, in order.
struct Fixture {
  // A plain pointer into the engine that the pane owns, so it is good only as long as the pane
  // lives. It is declared before `pane` because members are initialised in declaration order: the
  // address has to be read from `owned` before the move leaves it null.
  ScriptedEngine* engine;
  BrowserPane pane;
  std::vector<std::string> titles;
  std::vector<std::pair<std::int32_t, bool>> commands;

  // Delegates so that the engine has a named owner to take the address from before it is handed to
  // the pane.
  Fixture() : Fixture(std::make_unique<ScriptedEngine>()) {}
  explicit Fixture(std::unique_ptr<ScriptedEngine> owned)
      : engine(owned.get()), pane(std::move(owned)) {
    // Both callbacks capture `this`, so the fixture has to stay where it was built. They are set
    // before any request is made, so notifications raised during creation are recorded too.
    pane.onTitleChange = [this](const std::string& title) { titles.push_back(title); };
    pane.onCommandStateChange = [this](std::int32_t command, bool enable) {
      commands.emplace_back(command, enable);
    };
  }
  // Brings the pane to Ready with nothing loaded: a blank request starts creation but leaves no
  // address to carry out. Navigate has to come first, since the scripted engine has no listener to
  // report to until Create is called. Only `calls` is cleared, so a title or command raised on the
  // way to Ready would still show in the tests that expect none.
  void MakeReady() {
    pane.Navigate("");
    engine->FinishCreation();
    engine->calls.clear();
  }
};

// --- requests made before the engine is ready -------------------------------------------

struct EarlyRequests {
  // Becomes part of the gtest name, so it has to be unique among the rows and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> requests;
  // The engine's whole log from the moment it becomes ready, so an empty list means that nothing
  // at all is loaded.
  Calls loadsWhenReady;
};

class RequestsBeforeReady : public testing::TestWithParam<EarlyRequests> {};

TEST_P(RequestsBeforeReady, LastNonBlankIsCarriedOutOnceReady) {
  Fixture f;
  for (const auto& request : GetParam().requests) f.pane.Navigate(request);
  EXPECT_EQ(f.pane.State(), EngineState::Creating);
  EXPECT_EQ(f.engine->calls, Calls{"create"}) << "created once, nothing loaded before ready";
  // Drops "create", so that the comparison below sees only what becoming ready set off.
  f.engine->calls.clear();
  f.engine->FinishCreation();
  EXPECT_EQ(f.pane.State(), EngineState::Ready);
  EXPECT_EQ(f.engine->calls, GetParam().loadsWhenReady);
}

INSTANTIATE_TEST_SUITE_P(
    Pane, RequestsBeforeReady,
    testing::Values(EarlyRequests{"One",
                                  {"http://127.0.0.1:47831/start.html"},
                                  {"load http://127.0.0.1:47831/start.html"}},
                    EarlyRequests{"LastWins",
                                  {"http://a.test/1", "http://a.test/2", "http://a.test/3"},
                                  {"load http://a.test/3"}},
                    EarlyRequests{"LastBlankIgnored",
                                  {"http://a.test/1", "http://a.test/2", ""},
                                  {"load http://a.test/2"}},
                    EarlyRequests{"BlanksAndControlsIgnored",
                                  {"http://a.test/1", " ", "\t\r\n", ""},
                                  {"load http://a.test/1"}},
                    EarlyRequests{"OnlyBlanks", {"", "  "}, {}},
                    // A request that is not blank replaces the remembered one, and is then refused.
                    EarlyRequests{"LastNotAnAddress", {"http://a.test/1", "Search In Google"}, {}},
                    EarlyRequests{"AddressAfterWords",
                                  {"Search In Google", "about:blank"},
                                  {"load about:blank"}}),
    [](const auto& row) { return std::string(row.param.name); });

// The other operations and the queries leave the engine uncreated. Text that is no address still
// starts creation, because a request is judged only once the engine is ready.
TEST(Pane, OnlyNavigateStartsCreation) {
  Fixture f;
  f.pane.GoBack();
  f.pane.GoForward();
  f.pane.Refresh();
  f.pane.Stop();
  EXPECT_FALSE(f.pane.Busy());
  EXPECT_EQ(f.pane.LocationURL(), "");
  EXPECT_EQ(f.pane.State(), EngineState::NotCreated);
  EXPECT_FALSE(f.engine->Created());
  f.pane.Navigate("Search In Google");
  EXPECT_EQ(f.pane.State(), EngineState::Creating);
  EXPECT_EQ(f.engine->calls, Calls{"create"});
}

// Between Create and EngineReady the pane neither passes operations on nor repeats the engine's
// answers. The scripted engine already returns an address here, so the empty LocationURL() has to
// come from the pane's own state.
TEST(Pane, OperationsWaitForReady) {
  Fixture f;
  f.pane.Navigate("http://a.test/");
  f.engine->SetUri("http://a.test/");  // what a half-made engine may already answer
  f.pane.GoBack();
  f.pane.Refresh();
  f.pane.Stop();
  EXPECT_EQ(f.engine->calls, Calls{"create"});
  EXPECT_EQ(f.pane.LocationURL(), "");
  EXPECT_EQ(f.pane.LocationName(), "");
  EXPECT_FALSE(f.pane.Busy());
}

// --- which texts reach the engine ----------------------------------------------------------

struct AddressCase {
  std::string text;
  bool accepted;
};

class Addresses : public testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, OnlyAbsoluteAddressesReachTheEngineUnchanged) {
  Fixture f;
  f.MakeReady();
  f.pane.Navigate(GetParam().text);
  Calls expected;
  if (GetParam().accepted) expected.push_back("load " + GetParam().text);
  EXPECT_EQ(f.engine->calls, expected);
  EXPECT_TRUE(f.titles.empty());
  EXPECT_TRUE(f.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pane, Addresses,
    testing::Values(
        AddressCase{"http://127.0.0.1:1234/x", true}, AddressCase{"https://example.com/", true},
        AddressCase{"HTTPS://EXAMPLE.COM/", true}, AddressCase{"file:///tmp/x", true},
        AddressCase{"ftp://a.test/f", true}, AddressCase{"svn+ssh://a.test/r", true},
        AddressCase{"about:blank", true}, AddressCase{"About:Blank", true},
        AddressCase{"data:text/html,<p>Hi there</p>", true},
        AddressCase{"http://a.test/?q=%20x#top", true},
        // Not addresses: plain words, bare host names, no scheme, broken schemes.
        AddressCase{"Search In Google", false}, AddressCase{"example.com", false},
        AddressCase{"localhost:8080", false}, AddressCase{"127.0.0.1:47831/start.html", false},
        AddressCase{"Note: read later", false}, AddressCase{"", false}, AddressCase{" ", false},
        AddressCase{"www.example.com/path", false}, AddressCase{"//a.test/x", false},
        AddressCase{":http://a.test", false}, AddressCase{"1http://a.test/", false},
        AddressCase{"ht tp://a.test/", false}, AddressCase{"http:", false},
        AddressCase{"http://", false}, AddressCase{"http:/a.test", false},
        AddressCase{"file:/tmp/x", false}, AddressCase{"C:\\Users\\x", false},
        AddressCase{"about:", false}, AddressCase{"about: blank", false},
        AddressCase{"javascript:alert(1)", false},
        // Blanks around an address are not trimmed here, and a host holds none; a blank in
        // the path or the query is the engine's to escape. Control characters never pass.
        AddressCase{" http://a.test/", false}, AddressCase{"http://a.test/ ", false},
        AddressCase{"http://a b.test/", false}, AddressCase{"http://a.test/\t", false},
        AddressCase{"http://a.test/a\tb", false}, AddressCase{"http:// a.test/", false},
        AddressCase{"http://a.test/a b", true}, AddressCase{"http://a.test/?q=a b", true}),
    tamlo::test::RowNamedBy<&AddressCase::text>());

// --- what the pane reports of the current document ---------------------------------------

struct LocationCase {
  std::string engineUri;
  std::string locationURL;
};

class Location : public testing::TestWithParam<LocationCase> {};

// SetUri raises no report, so the pane has to ask the engine at the time of the call rather than
// keep an address from an earlier event. The match ignores case but takes the whole text:
// "about:blank#top" and "about:blanket" come back as they are.
TEST_P(Location, AboutBlankReadsAsEmpty) {
  Fixture f;
  f.MakeReady();
  f.engine->SetUri(GetParam().engineUri);
  EXPECT_EQ(f.pane.LocationURL(), GetParam().locationURL);
}

INSTANTIATE_TEST_SUITE_P(Pane, Location,
                         testing::Values(LocationCase{"about:blank", ""},
                                         LocationCase{"ABOUT:BLANK", ""},
                                         LocationCase{"About:bLank", ""},
                                         LocationCase{"about:blank#top", "about:blank#top"},
                                         LocationCase{"about:blanket", "about:blanket"},
                                         LocationCase{"http://a.test/", "http://a.test/"},
                                         LocationCase{"", ""}),
                         tamlo::test::RowNamedBy<&LocationCase::engineUri>());

// --- history ------------------------------------------------------------------------------

struct HistoryCase {
  // The test unpacks these by position, so back has to stay first.
  bool canGoBack, canGoForward;
};

class History : public testing::TestWithParam<HistoryCase> {};

// For {true, false} each SetHistory gives back true, then forward false, so the two calls leave
// four entries. The pane must not drop the second pair as a repeat.
TEST_P(History, EveryChangeRaisesBackThenForward) {
  Fixture f;
  f.MakeReady();
  auto [back, forward] = GetParam();
  f.engine->SetHistory(back, forward);
  f.engine->SetHistory(back, forward);  // a change that leaves both the same still reports
  using Pair = std::pair<std::int32_t, bool>;
  std::vector<Pair> pair = {{CSC_NAVIGATEBACK, back}, {CSC_NAVIGATEFORWARD, forward}};
  std::vector<Pair> twice = pair;
  // `twice` is a separate copy because a vector's range insert may not take its elements from the
  // vector itself.
  twice.insert(twice.end(), pair.begin(), pair.end());
  EXPECT_EQ(f.commands, twice);
}

INSTANTIATE_TEST_SUITE_P(Pane, History,
                         testing::Values(HistoryCase{false, false}, HistoryCase{true, false},
                                         HistoryCase{false, true}, HistoryCase{true, true}),
                         [](const auto& row) {
                           // The first half is made a std::string because two character pointers
                           // cannot be added. The row {true, false} is named "BackNoForward".
                           return std::string(row.param.canGoBack ? "Back" : "NoBack") +
                                  (row.param.canGoForward ? "Forward" : "NoForward");
                         });

// The scripted history starts with both directions closed, so the first two requests must not
// reach the engine. SetHistory logs nothing itself, which leaves the log to the pane's two later
// calls.
TEST(Pane, BackAndForwardOnlyWhenTheHistoryAllows) {
  Fixture f;
  f.MakeReady();
  f.pane.GoBack();
  f.pane.GoForward();
  EXPECT_TRUE(f.engine->calls.empty());
  f.engine->SetHistory(true, true);
  f.pane.GoBack();
  f.pane.GoForward();
  EXPECT_EQ(f.engine->calls, (Calls{"back", "forward"}));
}

// --- titles: title_orders_test.cpp ----------------------------------------------------

TEST(Pane, BusyFollowsTheEnginesLoading) {
  Fixture f;
  f.MakeReady();
  f.engine->SetLoading(true);
  EXPECT_TRUE(f.pane.Busy());
  f.engine->SetLoading(false);
  EXPECT_FALSE(f.pane.Busy());
}

// --- failed creation ----------------------------------------------------------------------

enum class FailureMoment { WhileCreating, AfterReadyBeforeAnyPage };

class CreationFailure : public testing::TestWithParam<FailureMoment> {};

// Failed is a final state, whether the first address is still waiting or has already been sent to
// the engine.
TEST_P(CreationFailure, LeavesAnInertPane) {
  Fixture f;
  f.pane.Navigate("http://a.test/start");
  if (GetParam() == FailureMoment::AfterReadyBeforeAnyPage) {
    f.engine->FinishCreation();
    // Leaves the engine loading at the moment it fails, so the pane has to stop being busy because
    // of the failure alone.
    f.engine->SetLoading(true);
  }
  // Removes "create" and, in the later case, the load of the start page. Whatever is logged from
  // here on was asked for after the failure.
  f.engine->calls.clear();
  f.engine->FailCreation();
  EXPECT_EQ(f.pane.State(), EngineState::Failed);

  // What the engine still answers or reports must not come through.
  f.engine->SetUri("http://a.test/start");
  f.engine->SetTitle("Start");
  f.engine->SetHistory(true, true);
  f.engine->SetLoading(true);
  // A late ready report must neither revive the pane nor load the address remembered from the
  // start.
  f.engine->FinishCreation();
  f.pane.Navigate("http://a.test/other");
  f.pane.GoBack();
  f.pane.GoForward();
  f.pane.Refresh();
  f.pane.Stop();

  // This covers creation as well: a Navigate that tried to create the engine again would log
  // "create".
  EXPECT_TRUE(f.engine->calls.empty());
  EXPECT_EQ(f.pane.State(), EngineState::Failed);
  EXPECT_FALSE(f.pane.Busy());
  // The engine now answers "Start" and an address, so both empty results come from the failed
  // state.
  EXPECT_EQ(f.pane.LocationName(), "");
  EXPECT_EQ(f.pane.LocationURL(), "");
  EXPECT_TRUE(f.titles.empty());
  EXPECT_TRUE(f.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(Pane, CreationFailure,
                         testing::Values(FailureMoment::WhileCreating,
                                         FailureMoment::AfterReadyBeforeAnyPage),
                         [](const auto& row) {
                           // Every value but the first gets the second name, so a further moment
                           // would need its own branch: gtest does not accept duplicate names.
                           return row.param == FailureMoment::WhileCreating
                                      ? "WhileCreating"
                                      : "AfterReadyBeforeAnyPage";
                         });

// A failure found at once, before Create returns, still leaves the pane failed.
TEST(Pane, FailureDuringCreateCall) {
  class FailingAtOnce : public toolkit::WebEngine {
   public:
    // Reports back while the pane is still inside Navigate. A pane that set its state to Creating
    // after this call returned would overwrite the failure.
    void Create(toolkit::WebEngineListener& listener) override { listener.EngineFailed(); }
    void Load(const std::string&) override { ADD_FAILURE() << "loaded after failing"; }
    void GoBack() override {}
    void GoForward() override {}
    void Reload() override {}
    void ReloadBypassingCache() override {}
    void StopLoading() override {}
    void RunViewCommand(toolkit::PageCommand) override {}
    // From here on the engine answers as if a page were loading with history both ways, so that a
    // pane which still asked it would be caught by the checks below.
    bool CanGoBack() const override { return true; }
    bool CanGoForward() const override { return true; }
    bool IsLoading() const override { return true; }
    std::string Title() const override { return "t"; }
    std::string Uri() const override { return "http://a.test/"; }
  };
  BrowserPane pane(std::make_unique<FailingAtOnce>());
  pane.Navigate("http://a.test/");
  pane.Navigate("http://a.test/again");
  EXPECT_EQ(pane.State(), EngineState::Failed);
  EXPECT_FALSE(pane.Busy());
  EXPECT_EQ(pane.LocationURL(), "");
}

}  // namespace
