// The application's life: forms created in order, the first one the main window, the loop,
// then destroy handlers, last created first; failures in handlers are shown and life goes on.
#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/application.h"

namespace {

// Handlers append here in the order they run, so a test can compare a whole life as one list. It
// outlives the forms, which lets the tests read it after Run has destroyed them.
std::vector<std::string> events;

// Logs its create and destroy handlers under a running number, and can be told to throw from them.
// The settings are static because CreateForm builds the forms itself and the tests pass it no
// arguments.
class TLoggingForm : public toolkit::TForm {
 public:
  static constexpr std::string_view kClassName = "TLoggingForm";
  static inline int created = 0;
  static inline int throwingInstance = 0;  // which instance's handlers throw; 0: none
  // Address of the test's own form variable, not of a form, so that FormCreate can look into the
  // variable while CreateForm is still running.
  static inline TLoggingForm** expectedReference = nullptr;

  // Numbers start at 1, so a throwingInstance of 0 matches no form.
  TLoggingForm() : number_(++created) {}

  void FormCreate(toolkit::TObject*) {
    // True only if the caller's variable already holds this form when OnCreate runs; handlers that
    // reach their form through that variable depend on this order.
    bool referenceSet = expectedReference && *expectedReference == this;
    events.push_back("create " + std::to_string(number_) +
                     (referenceSet ? " (reference set)" : ""));
    // The event is logged before the throw, so a failing handler still shows that it ran.
    if (number_ == throwingInstance) throw std::runtime_error("creation failed");
  }
  void FormDestroy(toolkit::TObject*) {
    events.push_back("destroy " + std::to_string(number_));
    if (number_ == throwingInstance) throw std::runtime_error("destruction failed");
  }

  std::string_view ClassName() const override { return kClassName; }
  std::string_view LayoutName() const override { return "Logging"; }
  // The names given for OnCreate and OnDestroy have to match entries in Handlers, which ties them
  // to the methods.
  std::string_view LayoutText() const override {
    return "object LoggingForm: TLoggingForm\n  Caption = \"Logging\"\n"
           "  OnCreate = FormCreate\n  OnDestroy = FormDestroy\nend\n";
  }
  std::vector<toolkit::FieldEntry> Fields() override { return {}; }
  std::vector<toolkit::HandlerEntry> Handlers() override {
    return {{"FormCreate", toolkit::Method(this, &TLoggingForm::FormCreate)},
            {"FormDestroy", toolkit::Method(this, &TLoggingForm::FormDestroy)}};
  }

 private:
  int number_;
};

// Runs the loop until `ready` holds at an idle of `priority`, then notes whether the main window
// is shown and ends the loop (a hang is ctest's to end).
bool RunNotingMainShown(
    toolkit::TApplication& app, gint priority, std::function<bool()> ready = [] { return true; }) {
  // Lives on this function's stack and is reached by the idle callback through a raw pointer; its
  // result is read after Run returns.
  struct Probe {
    toolkit::TApplication& app;
    std::function<bool()> ready;
    bool mainShown = false;
  } probe{app, std::move(ready)};
  // In GLib a larger number means a lower priority, so G_PRIORITY_LOW + 1 runs after work waiting
  // at G_PRIORITY_LOW.
  g_idle_add_full(
      priority,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Probe*>(data);
        // Keeping the source installed makes the loop ask again at a later idle.
        if (!p->ready()) return G_SOURCE_CONTINUE;
        // Visibility is read before Terminate, because the forms are already destroyed when Run
        // returns.
        p->mainShown = p->app.MainForm()->Visible();
        p->app.Terminate();
        return G_SOURCE_REMOVE;
      },
      &probe, nullptr);
  app.Run();
  return probe.mainShown;
}

class Lifecycle : public testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    // Static counters carry over from one test to the next; without this reset the numbers in the
    // expected events would depend on test order.
    TLoggingForm::created = 0;
    TLoggingForm::throwingInstance = 0;
    saved_ = toolkit::Application;
    toolkit::Application = &app_;
    app_.SetTitle("Tamlo Web Browser");
    // Collects the error texts instead of showing a box. The lambda captures the fixture, so
    // TearDown has to put the previous presenter back before the fixture goes.
    previous_ = toolkit::SetErrorBoxPresenter(
        [this](const std::string&, const std::string& text) { boxes_.push_back(text); });
  }
  void TearDown() override {
    toolkit::SetErrorBoxPresenter(previous_);
    toolkit::Application = saved_;
    // The pointer refers to a local variable of the finished test and must not be followed by the
    // next one.
    TLoggingForm::expectedReference = nullptr;
  }

  toolkit::TApplication app_;
  toolkit::TApplication* saved_ = nullptr;
  toolkit::ErrorBoxPresenter previous_;
  std::vector<std::string> boxes_;
};

TEST_F(Lifecycle, CreatesInOrderRunsTheLoopAndDestroysLastCreatedFirst) {
  TLoggingForm* first = nullptr;
  TLoggingForm* second = nullptr;
  // Watches only the second variable: form 1 finds it still null and logs "create 1", while form 2
  // finds itself there and logs the suffix.
  TLoggingForm::expectedReference = &second;
  app_.CreateForm(first);
  app_.CreateForm(second);
  EXPECT_EQ(app_.MainForm(), first);
  EXPECT_FALSE(first->Visible());

  // The main window is shown from the loop, at its first idle; the probe comes after that.
  EXPECT_TRUE(RunNotingMainShown(app_, G_PRIORITY_LOW));
  // Both destroy entries are present as soon as Run returns, so Run itself takes the forms down, 2
  // before 1.
  EXPECT_EQ(events, (std::vector<std::string>{"create 1", "create 2 (reference set)", "destroy 2",
                                              "destroy 1"}));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Lifecycle, TerminationSignalsCloseTheProgramAsItsCloseBoxWould) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    events.clear();
    // Each signal gets a fresh application, since the one before it has already finished its Run.
    toolkit::TApplication app;
    toolkit::Application = &app;
    TLoggingForm* form = nullptr;
    app.CreateForm(form);
    // Raising from an idle callback makes the signal arrive while the loop is running. The signal
    // number travels inside the data pointer, so nothing has to be allocated or freed.
    g_idle_add(
        [](gpointer number) -> gboolean {
          std::raise(GPOINTER_TO_INT(number));
          return G_SOURCE_REMOVE;
        },
        GINT_TO_POINTER(signal));
    app.Run();
    // The form counter is not reset between signals, so the three rounds expect "destroy 1",
    // "destroy 2" and "destroy 3".
    EXPECT_EQ(events.back(), "destroy " + std::to_string(TLoggingForm::created)) << signal;
  }
}

TEST_F(Lifecycle, AFailingCreationHandlerShowsTheBoxAndStartUpGoesOn) {
  TLoggingForm::throwingInstance = 1;
  TLoggingForm* first = nullptr;
  TLoggingForm* second = nullptr;
  app_.CreateForm(first);
  app_.CreateForm(second);
  // The box text is the exception's message with a full stop added.
  ASSERT_EQ(boxes_, (std::vector<std::string>{"creation failed."}));
  EXPECT_EQ(app_.MainForm(), first);
  EXPECT_EQ(first->Caption(), "Logging");  // the window was still created
  // Terminate comes before Run here, so Run has to honour the earlier request and still destroy
  // the forms.
  app_.Terminate();
  app_.Run();
  // Form 2 goes first, so form 1 is last. Its destroy handler throws as well, after logging,
  // because throwingInstance is still 1.
  EXPECT_EQ(events.back(), "destroy 1");
}

TEST_F(Lifecycle, AFailingDestroyHandlerShowsTheBoxAndShutdownGoesOn) {
  TLoggingForm::throwingInstance = 2;
  TLoggingForm* first = nullptr;
  TLoggingForm* second = nullptr;
  app_.CreateForm(first);
  app_.CreateForm(second);
  // Form 2 has already thrown from its create handler; dropping that text leaves only what
  // shutdown reports.
  boxes_.clear();
  app_.Terminate();
  app_.Run();
  EXPECT_EQ(boxes_, (std::vector<std::string>{"destruction failed."}));
  // Form 2 fails first in the shutdown order, so "destroy 1" proves that the failure did not stop
  // the remaining form's handler.
  EXPECT_EQ(events, (std::vector<std::string>{"create 1", "create 2", "destroy 2", "destroy 1"}));
}

TEST_F(Lifecycle, AHeldFormIsMadeOnceTheMainWindowHasDrawnItsFirstFrame) {
  TLoggingForm* main = nullptr;
  TLoggingForm* held = nullptr;
  app_.CreateForm(main);
  app_.CreateFormAfterStart(held);
  // Holding a form leaves the caller's variable null until the form is made.
  EXPECT_EQ(held, nullptr);
  // Looks again at each idle until the held form exists.
  EXPECT_TRUE(RunNotingMainShown(app_, G_PRIORITY_LOW + 1, [&] { return held != nullptr; }));
  EXPECT_EQ(events, (std::vector<std::string>{"create 1", "create 2", "destroy 2", "destroy 1"}));
}

TEST_F(Lifecycle, AHeldFormAskedForIsMadeAtOnceAndOneNeverMadeRunsNoHandler) {
  TLoggingForm* main = nullptr;
  TLoggingForm* held = nullptr;
  TLoggingForm::expectedReference = &held;
  app_.CreateForm(main);
  app_.CreateFormAfterStart(held);
  // The loop has not run yet, so the form can only come from this call, not from the first frame.
  app_.CreateHeldForms();
  ASSERT_NE(held, nullptr);
  app_.CreateHeldForms();  // nothing is held any more
  TLoggingForm* never = nullptr;
  app_.CreateFormAfterStart(never);
  app_.Terminate();
  app_.Run();
  // Terminate came before the loop could make this form, so its variable stays null and the events
  // hold neither a "create 3" nor a "destroy 3".
  EXPECT_EQ(never, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"create 1", "create 2 (reference set)", "destroy 2",
                                              "destroy 1"}));
}

}  // namespace
