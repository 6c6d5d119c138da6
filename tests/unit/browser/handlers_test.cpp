// The browser window's page-state handlers, with the real toolkit and a scripted engine.
#include <gtest/gtest.h>

#include "../webbrowser/scripted_engine.h"
#include "browser/Unit1.h"
#include "toolkit/application.h"

namespace {

// Whether Back, Stop and Forward are enabled.
struct Buttons {
  bool back, stop, forward;
  bool operator==(const Buttons&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Buttons& b) {
  return out << "{back " << b.back << ", stop " << b.stop << ", forward " << b.forward << "}";
}

class BrowserWindow : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = toolkit::SetWebEngineFactory([this](void*) {
      auto engine = std::make_unique<tamlo::test::ScriptedEngine>();
      engine_ = engine.get();
      return engine;
    });
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    form_->Create();
    ASSERT_NE(engine_, nullptr);
    engine_->FinishCreation();
  }
  void TearDown() override {
    form_.reset();
    Form1 = nullptr;
    toolkit::SetWebEngineFactory(previous_);
  }

  Buttons Enabled() const {
    return {form_->ToolbtnBack->Enabled(), form_->ToolBtnStop->Enabled(),
            form_->ToolBtnForward->Enabled()};
  }

  std::unique_ptr<TForm1> form_;
  tamlo::test::ScriptedEngine* engine_ = nullptr;
  toolkit::WebEngineFactory previous_;
};

TEST_F(BrowserWindow, StartsWithBackStopAndForwardDisabledAndRequestsTheStartPage) {
  EXPECT_EQ(Enabled(), (Buttons{false, false, false}));
  ASSERT_EQ(engine_->calls.size(), 2u);
  EXPECT_EQ(engine_->calls[1].rfind("load ", 0), 0u);
}

struct CommandCase {
  std::int32_t command;
  std::int16_t enable;
  bool busy;
  bool back, stop, forward;  // enabled afterwards, starting from all three enabled or not
};

TEST_F(BrowserWindow, CommandStateFollowsItsTable) {
  const CommandCase cases[] = {
      // CSC_UPDATECOMMANDS reads Busy and ignores Enable.
      {-1, 0, true, false, true, false},
      {-1, 1, false, false, false, false},
      // CSC_NAVIGATEFORWARD and CSC_NAVIGATEBACK: any Enable but 0 counts as true.
      {1, 1, false, false, false, true},
      {1, -1, false, false, false, true},
      {1, 0, false, false, false, false},
      {2, 1, false, true, false, false},
      {2, -1, false, true, false, false},
      {2, 0, false, false, false, false},
      // Any other code changes nothing.
      {0, 1, true, false, false, false},
      {3, 1, true, false, false, false},
      {-2, 1, true, false, false, false},
      {100, 0, true, false, false, false},
  };
  for (const CommandCase& c : cases) {
    form_->ToolbtnBack->SetEnabled(false);
    form_->ToolBtnStop->SetEnabled(false);
    form_->ToolBtnForward->SetEnabled(false);
    engine_->SetLoading(c.busy);
    form_->WebBrowser1CommandStateChange(form_->WebBrowser1, c.command, c.enable);
    EXPECT_EQ(Enabled(), (Buttons{c.back, c.stop, c.forward}))
        << "command " << c.command << ", enable " << c.enable << ", busy " << c.busy;
  }
}

TEST_F(BrowserWindow, HistoryChangesEnableBackAndForwardThroughThePane) {
  engine_->SetHistory(true, false);
  EXPECT_EQ(Enabled(), (Buttons{true, false, false}));
  engine_->SetHistory(false, true);
  EXPECT_EQ(Enabled(), (Buttons{false, false, true}));
}

TEST_F(BrowserWindow, TitleChangeSetsTheCaptionAndOverwritesTheAddressBox) {
  struct {
    const char* title;
    const char* uri;
    const char* box;
  } const cases[] = {
      {"Page A", "http://127.0.0.1:47831/a.html", "http://127.0.0.1:47831/a.html"},
      {"", "http://127.0.0.1:47831/untitled.html", "http://127.0.0.1:47831/untitled.html"},
      {"Blank", "about:blank", ""},
      {"Blank again", "ABOUT:BLANK", ""},
  };
  for (auto& c : cases) {
    form_->IEAddress1->SetText("typed by the user");
    engine_->SetUri(c.uri);
    form_->WebBrowser1TitleChange(form_->WebBrowser1, c.title);
    EXPECT_EQ(form_->Caption(), c.title);
    EXPECT_EQ(form_->IEAddress1->Text(), c.box) << c.uri;
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  toolkit::Application->Initialize();
  return RUN_ALL_TESTS();
}
