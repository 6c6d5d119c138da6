#include "toolkit/error_box.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/case_name.h"
#include "toolkit/application.h"

namespace {

struct FullStopCase {
  const char* message;
  const char* shown;
};

class FullStopRule : public testing::TestWithParam<FullStopCase> {};

TEST_P(FullStopRule, AppendsAFullStopAfterCharactersAboveTheFullStop) {
  EXPECT_EQ(toolkit::ErrorBoxMessage(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullStopRule,
    testing::Values(FullStopCase{"Cannot open file", "Cannot open file."},
                    FullStopCase{"Error 42", "Error 42."},
                    FullStopCase{"Denied (read-only)", "Denied (read-only)"},
                    FullStopCase{"Already ends.", "Already ends."},
                    FullStopCase{"Really?", "Really?."}, FullStopCase{"Path /tmp/", "Path /tmp/."},
                    FullStopCase{"List,", "List,"}, FullStopCase{"Minus -", "Minus -"},
                    FullStopCase{"Fichier supprimé", "Fichier supprimé."}, FullStopCase{"", ""}),
    tamlo::test::RowNamedBy<&FullStopCase::message>());

TEST(ErrorBox, GuardedShowsTheFailureWithTheApplicationTitleAndGoesOn) {
  std::vector<std::pair<std::string, std::string>> shown;
  auto previous =
      toolkit::SetErrorBoxPresenter([&](const std::string& caption, const std::string& text) {
        shown.emplace_back(caption, text);
      });
  toolkit::Application->SetTitle("Tamlo Web Browser");
  toolkit::Guarded(
      [] { throw std::runtime_error("Cannot create file \"/x/y\". Permission denied"); });
  toolkit::Guarded([] { throw 7; });
  bool ranAfter = false;
  toolkit::Guarded([&] { ranAfter = true; });
  toolkit::SetErrorBoxPresenter(previous);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, "Tamlo Web Browser");
  EXPECT_EQ(shown[0].second, "Cannot create file \"/x/y\". Permission denied.");
  EXPECT_FALSE(shown[1].second.empty());
  EXPECT_TRUE(ranAfter);
}

}  // namespace
