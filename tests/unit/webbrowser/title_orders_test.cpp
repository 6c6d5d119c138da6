// Which titles the pane reports, replaying the orders in which WebKitGTK 2.50 (Debian 12,
// Xvfb, pages on 127.0.0.1) raised its events for each kind of move, as measured there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/unit/webbrowser/scripted_engine.h"
#include "toolkit/browser_pane.h"

namespace {

using tamlo::test::ScriptedEngine;
using Steps = std::vector<std::string>;

// A title the pane reported, with the address the window then put into its address box.
struct Report {
  std::string title, box;
  bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& report) {
  return out << "{\"" << report.title << "\", \"" << report.box << "\"}";
}

constexpr std::string_view kSite = "http://127.0.0.1:47831";

// One event of the engine, in the order it came:
//   "loading" / "loaded"   IsLoading() became true / false (notify::is-loading)
//   "uri X"                Uri() became X, unreported (notify::uri); "/x" is on kSite
//   "title X", "title"     Title() became X / empty (notify::title)
//   "commit"               a new document (load-changed committed)
//   "known X", "known"     the document's own title, read from it at the end of its loading,
//                          is X / empty (answering a moment before or after the view's)
void Replay(ScriptedEngine& engine, const std::string& step) {
  std::size_t blank = step.find(' ');
  std::string_view event = std::string_view(step).substr(0, blank);
  std::string argument = blank == std::string::npos ? std::string() : step.substr(blank + 1);
  if (event == "loading" || event == "loaded")
    engine.SetLoading(event == "loading");
  else if (event == "uri")
    engine.SetUri(argument.starts_with('/') ? std::string(kSite) + argument : argument);
  else if (event == "title")
    engine.SetTitle(argument);
  else if (event == "commit")
    engine.CommitDocument();
  else if (event == "known")
    engine.TellDocumentTitle(argument);
  else
    ADD_FAILURE() << "no such step: " << step;
}

Steps Then(Steps first, const Steps& next) {
  first.insert(first.end(), next.begin(), next.end());
  return first;
}

std::string At(std::string_view path) {
  return std::string(kSite) + std::string(path);
}

// --- the measured orders ----------------------------------------------------------------

// The first page, loaded by the pane (the view's title is still unset, so no title event
// comes before the document's own).
Steps FirstPage(const std::string& path, const std::string& title) {
  return {"loading", "uri " + path, "commit", "loaded", "title " + title, "known " + title};
}
Steps FirstUntitledPage(const std::string& path) {
  return {"loading", "uri " + path, "commit", "loaded", "known"};
}
const Steps kOnSame1 = FirstPage("/same-1.html", "Same title");

// A move the pane asked for (Go, Back, Forward), to a page read afresh: the address changes
// as loading starts, the view's title empties just before the commit, and on a fast page
// the view's title comes only after loading ended, about when the document's is read.
Steps LoadedAfresh(const std::string& path, const std::string& title) {
  return {"loading", "uri " + path,    "title",         "commit",
          "loaded",  "title " + title, "known " + title};
}
// The same, the read answering first (as often measured).
Steps LoadedAfreshReadFirst(const std::string& path, const std::string& title) {
  return {"loading", "uri " + path,    "title",         "commit",
          "loaded",  "known " + title, "title " + title};
}
// A move the page made (link, script, form, meta refresh): the address changes only at
// the commit, after the title has emptied.
Steps PageMovedTo(const std::string& path, const std::string& title) {
  return {"loading", "title",          "uri " + path,   "commit",
          "loaded",  "title " + title, "known " + title};
}
// Back or Forward to a page the page cache still held: its title comes back before loading
// ends.
Steps RestoredFromCache(const std::string& path, const std::string& title) {
  return {"loading",        "uri " + path, "title",         "commit",
          "title " + title, "loaded",      "known " + title};
}
// An untitled page after another document: no title event at all when the view's title
// was empty already.
Steps UntitledAfterUntitled(const std::string& path) {
  return {"loading", "uri " + path, "commit", "loaded", "known"};
}

struct OrderCase {
  const char* name;
  Steps steps;
  std::vector<Report> reported;
};

// Rows print as their names.
void PrintTo(const OrderCase& row, std::ostream* out) {
  *out << row.name;
}

const Report kSame1Shown{"Same title", At("/same-1.html")};

std::vector<OrderCase> MeasuredOrders() {
  return {
      {"FirstPage", kOnSame1, {kSame1Shown}},
      {"FirstPageReadFirst",
       {"loading", "uri /same-1.html", "commit", "loaded", "known Same title", "title Same title"},
       {kSame1Shown}},
      {"FirstPageUntitled", FirstUntitledPage("/untitled.html"), {{"", At("/untitled.html")}}},
      // The same title on another page: nothing is reported, so the box keeps the earlier
      // address, whichever way the move was made. Link, location.href, location.replace
      // (which adds no history entry) and both forms measured the same order.
      {"GoSameTitle",
       Then(kOnSame1, LoadedAfreshReadFirst("/same-2.html", "Same title")),
       {kSame1Shown}},
      {"GoSameTitleReadLast",
       Then(kOnSame1, LoadedAfresh("/same-2.html", "Same title")),
       {kSame1Shown}},
      {"LinkSameTitle", Then(kOnSame1, PageMovedTo("/same-2.html", "Same title")), {kSame1Shown}},
      {"LocationHrefSameTitle",
       Then(kOnSame1, PageMovedTo("/same-2.html", "Same title")),
       {kSame1Shown}},
      {"LocationReplaceSameTitle",
       Then(kOnSame1, PageMovedTo("/same-2.html", "Same title")),
       {kSame1Shown}},
      {"FormGetSameTitle",
       Then(kOnSame1, PageMovedTo("/same-2.html?q=1", "Same title")),
       {kSame1Shown}},
      {"FormPostSameTitle",
       Then(kOnSame1, PageMovedTo("/same-2.html", "Same title")),
       {kSame1Shown}},
      {"HttpRedirectSameTitle",
       Then(kOnSame1, {"loading", "uri /redirect", "uri /same-2.html", "title", "commit", "loaded",
                       "title Same title", "known Same title"}),
       {kSame1Shown}},
      {"MetaRefreshSameTitle",
       Then(Then(kOnSame1, LoadedAfresh("/refresh.html", "Same title")),
            PageMovedTo("/same-2.html", "Same title")),
       {kSame1Shown}},
      {"ReloadSameTitle",
       Then(kOnSame1,
            {"loading", "title", "commit", "loaded", "title Same title", "known Same title"}),
       {kSame1Shown}},
      // A new title is reported once, without the empty title before it.
      {"GoOtherTitle",
       Then(kOnSame1, LoadedAfreshReadFirst("/a.html", "Page A")),
       {kSame1Shown, {"Page A", At("/a.html")}}},
      {"LinkOtherTitle",
       Then(kOnSame1, PageMovedTo("/a.html", "Page A")),
       {kSame1Shown, {"Page A", At("/a.html")}}},
      {"TitleSetByInlineScript",
       Then(kOnSame1, LoadedAfresh("/scripted.html", "By script")),
       {kSame1Shown, {"By script", At("/scripted.html")}}},
      {"ImageDocument",
       Then(kOnSame1, LoadedAfresh("/img.png", "img.png 1\u00d71 pixels")),
       {kSame1Shown, {"img.png 1\u00d71 pixels", At("/img.png")}}},
      // History: each page back or forward, from the page cache or read afresh.
      {"BackAndForwardThroughThePageCache",
       Then(Then(Then(kOnSame1, LoadedAfresh("/same-2.html", "Same title")),
                 Then(LoadedAfresh("/a.html", "Page A"),
                      RestoredFromCache("/same-2.html", "Same title"))),
            Then(RestoredFromCache("/same-1.html", "Same title"),
                 RestoredFromCache("/same-2.html", "Same title"))),
       {kSame1Shown, {"Page A", At("/a.html")}, {"Same title", At("/same-2.html")}}},
      {"BackAndForwardReadAfresh",
       Then(Then(Then(kOnSame1, LoadedAfresh("/same-2.html", "Same title")),
                 Then(LoadedAfresh("/a.html", "Page A"),
                      LoadedAfreshReadFirst("/same-2.html", "Same title"))),
            Then(LoadedAfresh("/same-1.html", "Same title"),
                 LoadedAfresh("/same-2.html", "Same title"))),
       {kSame1Shown, {"Page A", At("/a.html")}, {"Same title", At("/same-2.html")}}},
      // An untitled page shown again from the page cache: no title event at all.
      {"BackToAnUntitledPageInThePageCache",
       Then(Then(FirstUntitledPage("/untitled.html"), UntitledAfterUntitled("/untitled-2.html")),
            UntitledAfterUntitled("/untitled.html")),
       {{"", At("/untitled.html")}, {"", At("/untitled-2.html")}, {"", At("/untitled.html")}}},
      // No new document: a fragment, a history entry made by script, and Back over them.
      {"FragmentAndBack",
       Then(kOnSame1, {"uri /same-1.html#part", "uri /same-1.html#other", "loading",
                       "uri /same-1.html#part", "loaded"}),
       {kSame1Shown}},
      {"PushStateAndBack",
       Then(kOnSame1, {"uri /pushed.html", "loading", "uri /same-1.html", "loaded"}),
       {kSame1Shown}},
      // Titles the page's script sets after its end are reported, the empty one too.
      {"ScriptRetitlesAfterLoad",
       Then(Then(kOnSame1, LoadedAfresh("/later.html", "Same title")), {"title Later"}),
       {kSame1Shown, {"Later", At("/later.html")}}},
      {"ScriptEmptiesTitleAfterLoad",
       Then(Then(kOnSame1, LoadedAfresh("/empties.html", "Same title")), {"title"}),
       {kSame1Shown, {"", At("/empties.html")}}},
      // ... and while an image still loads: the empty title counts once it is read.
      {"ScriptEmptiesTitleWhileAnImageLoads",
       Then(kOnSame1, {"loading", "uri /empties-loading.html", "title", "commit",
                       "title Same title", "title", "loaded", "known"}),
       {kSame1Shown, {"", At("/empties-loading.html")}}},
      // Untitled pages, about:blank among them: each reports the empty title once.
      {"UntitledPagesInTurn",
       Then(Then(kOnSame1, {"loading", "uri /untitled.html", "title", "commit", "loaded", "known"}),
            Then(UntitledAfterUntitled("/untitled-2.html"), UntitledAfterUntitled("about:blank"))),
       {kSame1Shown, {"", At("/untitled.html")}, {"", At("/untitled-2.html")}, {"", ""}}},
      {"AboutBlankThenATitledPage",
       Then(Then(kOnSame1, {"loading", "uri about:blank", "title", "commit", "loaded", "known"}),
            {"loading", "uri /same-1.html", "commit", "loaded", "title Same title",
             "known Same title"}),
       {kSame1Shown, {"", ""}, kSame1Shown}},
      {"UntitledPageReloaded",
       Then(FirstUntitledPage("/untitled.html"), {"loading", "commit", "loaded", "known"}),
       {{"", At("/untitled.html")}}},
      // A load that fails: the program's error page, titled with the address's host, comes
      // in its place (measured in the program) ...
      {"ConnectionRefusedErrorPage",
       Then(kOnSame1, {"loading", "uri http://127.0.0.1:47999/x.html", "loaded", "uri /same-1.html",
                       "loading", "uri http://127.0.0.1:47999/x.html", "known Same title", "title",
                       "commit", "loaded", "title 127.0.0.1", "known 127.0.0.1"}),
       {kSame1Shown, {"127.0.0.1", "http://127.0.0.1:47999/x.html"}}},
      // ... also for an address WebKit refuses, for which it first commits about:blank.
      {"RefusedPortErrorPage",
       Then(kOnSame1, {"loading", "uri http://127.0.0.1:1/", "title", "uri about:blank", "commit",
                       "uri http://127.0.0.1:1/", "known", "commit", "loaded", "known 127.0.0.1",
                       "title 127.0.0.1"}),
       {kSame1Shown, {"127.0.0.1", "http://127.0.0.1:1/"}}},
      // ... and without an error page, the engine's blank page (measured in a bare view).
      {"ConnectionRefused",
       Then(kOnSame1, {"loading", "uri http://127.0.0.1:1/x", "uri", "uri about:blank", "title",
                       "commit", "loaded", "known"}),
       {kSame1Shown, {"", ""}}},
      // A download replaces no document; the one shown is read again.
      {"Download",
       Then(kOnSame1,
            {"loading", "uri /file.bin", "loaded", "uri /same-1.html", "known Same title"}),
       {kSame1Shown}},
      // A page whose body takes two seconds: its title counts as soon as it arrives; an
      // untitled one is reported at its end.
      {"SlowTitledPage",
       Then(kOnSame1, {"loading", "uri /slow.html", "title", "commit", "title Slow page", "loaded",
                       "known Slow page"}),
       {kSame1Shown, {"Slow page", At("/slow.html")}}},
      {"SlowPageSameTitle",
       Then(kOnSame1, {"loading", "uri /slow-same.html", "title", "commit", "title Same title",
                       "loaded", "known Same title"}),
       {kSame1Shown}},
      {"SlowUntitledPage",
       Then(kOnSame1, {"loading", "uri /slow-untitled.html", "title", "commit", "loaded", "known"}),
       {kSame1Shown, {"", At("/slow-untitled.html")}}},
      // Stopped while its body streams: the same order, loading ending at the stop.
      {"SlowPageTitledByScriptAfterASecond",
       Then(kOnSame1, {"loading", "uri /slow-late.html", "title", "commit", "title Late", "loaded",
                       "known Late"}),
       {kSame1Shown, {"Late", At("/slow-late.html")}}},
  };
}

// --- what the pane makes of them ---------------------------------------------------------

struct Recorder {
  ScriptedEngine* engine;
  toolkit::BrowserPane pane;
  std::vector<Report> reported;

  explicit Recorder(std::unique_ptr<ScriptedEngine> owned = std::make_unique<ScriptedEngine>())
      : engine(owned.get()), pane(std::move(owned)) {
    pane.onTitleChange = [this](const std::string& title) {
      reported.push_back({title, pane.LocationURL()});
    };
    pane.Navigate("");
    engine->FinishCreation();
  }
  void Replay(const Steps& steps) {
    for (const std::string& step : steps) ::Replay(*engine, step);
  }
};

class MeasuredOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(MeasuredOrder, ReportsEachNewTitleOnceWithItsAddress) {
  Recorder r;
  r.Replay(GetParam().steps);
  EXPECT_EQ(r.reported, GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(Pane, MeasuredOrder, testing::ValuesIn(MeasuredOrders()),
                         [](const auto& row) { return std::string(row.param.name); });

// --- orders not measured, which the pane must still get right ---------------------------

// Until the document's title is read, only a title of its own counts.
TEST(PaneTitles, NoEmptyTitleBeforeTheDocumentsTitleIsRead) {
  struct {
    Steps steps;
    std::vector<Report> reported;
  } const cases[] = {
      {Then(kOnSame1, {"loading", "uri /quiet.html", "title", "commit", "loaded"}), {kSame1Shown}},
      {Then(kOnSame1, {"loading", "uri /quiet.html", "title", "commit", "loaded", "title"}),
       {kSame1Shown}},
      {Then(kOnSame1, {"loading", "uri /quiet.html", "title", "commit", "title Quiet", "loaded"}),
       {kSame1Shown, {"Quiet", At("/quiet.html")}}},
  };
  for (const auto& c : cases) {
    Recorder r;
    r.Replay(c.steps);
    EXPECT_EQ(r.reported, c.reported) << c.steps.size() << " steps";
  }
}

TEST(PaneTitles, EveryTitleOfAStreamingPageIsReported) {
  Recorder r;
  r.Replay(Then(kOnSame1, {"loading", "uri /b.html", "title", "commit", "title Page A",
                           "title Page B", "loaded", "known Page B"}));
  EXPECT_EQ(r.reported, (std::vector<Report>{
                            kSame1Shown, {"Page A", At("/b.html")}, {"Page B", At("/b.html")}}));
}

TEST(PaneTitles, EmptyTitleWhileLoadingCountsOnlyIfStillEmptyAtTheEnd) {
  Recorder r;
  r.Replay(Then(kOnSame1, {"loading", "title", "title Same title", "loaded"}));
  EXPECT_EQ(r.reported, std::vector<Report>{kSame1Shown});
  r.Replay({"loading", "title", "loaded"});
  EXPECT_EQ(r.reported, (std::vector<Report>{kSame1Shown, {"", At("/same-1.html")}}));
}

// Loaded, the read of an untitled page's title may answer late: after the window's next move
// began (the next load reports it), or just before (each page's empty title once, at its own
// address, so the window sets the same empty caption twice, once per page).
TEST(PaneTitles, AnUntitledPageWhoseTitleIsReadLate) {
  const Steps first = {"loading", "uri /untitled.html", "commit", "loaded"};
  const Steps next = {"commit", "loaded", "known"};
  struct {
    Steps steps;
    std::vector<Report> reported;
  } const cases[] = {
      {Then(Then(first, {"loading", "uri /untitled-2.html", "known"}), next),
       {{"", At("/untitled-2.html")}}},
      {Then(Then(first, {"known", "loading", "uri /untitled-2.html"}), next),
       {{"", At("/untitled.html")}, {"", At("/untitled-2.html")}}},
  };
  for (const auto& c : cases) {
    Recorder r;
    r.Replay(c.steps);
    EXPECT_EQ(r.reported, c.reported) << c.steps.size() << " steps";
  }
}

TEST(PaneTitles, NothingBeforeTheFirstDocument) {
  Recorder r;
  r.Replay({"loading", "uri /file.bin", "title", "known", "loaded", "uri"});
  EXPECT_TRUE(r.reported.empty());
}

}  // namespace
