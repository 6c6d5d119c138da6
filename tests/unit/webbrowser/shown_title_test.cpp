// How much of a page's title the program shows: every character up to the limit, then a cut
// between two characters with an ellipsis, whatever their width in bytes.
#include "toolkit/shown_title.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/webbrowser/scripted_engine.h"
#include "toolkit/browser_pane.h"

namespace {

using toolkit::kShownTitleLength;
using toolkit::ShownTitle;

constexpr char kEllipsis[] = "\u2026";

std::string Repeat(const std::string& character, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += character;
  return text;
}

TEST(ShownTitleTest, KeepsTitlesUpToTheLimitAndCutsLongerOnesBetweenCharacters) {
  struct Case {
    const char* what;
    std::string title;
    std::string shown;
  };
  const std::size_t limit = kShownTitleLength;
  const Case cases[] = {
      {"empty", "", ""},
      {"short", "Page A", "Page A"},
      {"ASCII at the limit", Repeat("a", limit), Repeat("a", limit)},
      {"ASCII one past the limit", Repeat("a", limit + 1), Repeat("a", limit - 1) + kEllipsis},
      {"a megabyte", Repeat("a", 1 << 20), Repeat("a", limit - 1) + kEllipsis},
      // More bytes than the limit, no more characters: nothing is cut.
      {"two-byte characters at the limit", Repeat("\u00e9", limit), Repeat("\u00e9", limit)},
      {"four-byte characters at the limit", Repeat("\U0001F600", limit),
       Repeat("\U0001F600", limit)},
      {"two-byte characters past it", Repeat("\u00e9", limit + 1),
       Repeat("\u00e9", limit - 1) + kEllipsis},
      {"three-byte characters past it", Repeat("\u20ac", 3 * limit),
       Repeat("\u20ac", limit - 1) + kEllipsis},
      {"four-byte characters past it", Repeat("\U0001F600", limit + 5),
       Repeat("\U0001F600", limit - 1) + kEllipsis},
      // The cut falls just before a wide character: it goes whole.
      {"a wide character first cut", Repeat("a", limit - 1) + "\U0001F600\U0001F600",
       Repeat("a", limit - 1) + kEllipsis},
      {"a wide character last kept", Repeat("a", limit - 2) + "\u20ac" + Repeat("b", 9),
       Repeat("a", limit - 2) + "\u20ac" + kEllipsis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.shown, ShownTitle(c.title));
  }
}

// Each way a title leaves the pane (the view's title, the document's own read at the end of
// its loading, the name asked for by Add) gives the shown title, never the page's whole one.
TEST(ShownTitleTest, EveryTitleThePaneGivesIsTheShownOne) {
  const std::string huge = Repeat("\u00e9", 1 << 19);  // a megabyte
  const std::string shown = ShownTitle(huge);
  auto owned = std::make_unique<tamlo::test::ScriptedEngine>();
  auto* engine = owned.get();
  toolkit::BrowserPane pane(std::move(owned));
  std::vector<std::string> reported;
  pane.onTitleChange = [&](const std::string& title) { reported.push_back(title); };
  pane.Navigate("http://a.test/");
  engine->FinishCreation();

  engine->SetTitle(huge);
  EXPECT_EQ(pane.LocationName(), shown);
  engine->CommitDocument();
  engine->TellDocumentTitle(huge + "!");
  ASSERT_FALSE(reported.empty());
  for (const std::string& title : reported) EXPECT_EQ(title, shown);
}

}  // namespace
