// The browser window's page-state handlers, with the real toolkit and a scripted engine.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "../webbrowser/scripted_engine.h"
#include "browser/Unit1.h"
#include "toolkit/application.h"
#include "toolkit/gtk/native.h"

namespace {

// Whether Back, Stop and Forward are enabled.
struct Buttons {
  bool back, stop, forward;
  bool operator==(const Buttons&) const = default;
};

// gtest uses this to show both sides when a comparison of Buttons fails.
std::ostream& operator<<(std::ostream& out, const Buttons& b) {
  return out << "{back " << b.back << ", stop " << b.stop << ", forward " << b.forward << "}";
}

// Every test runs on a fresh window whose web engine is a scripted one, so page events happen
// exactly when the test causes them and nothing is loaded from a network.
class BrowserWindow : public testing::Test {
 protected:
  void SetUp() override {
    // Must be in place before the window is made, since the window gets its engine through this
    // factory. Ownership passes to the caller, and the test keeps only a plain pointer for giving
    // orders and reading the recorded calls.
    previous_ = toolkit::SetWebEngineFactory([this](void*) {
      auto engine = std::make_unique<tamlo::test::ScriptedEngine>();
      engine_ = engine.get();
      return engine;
    });
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    form_->Create();
    // Stops here if the window never asked for an engine; otherwise the next line would use a null
    // pointer.
    ASSERT_NE(engine_, nullptr);
    engine_->FinishCreation();
  }
  // The window goes first, while the factory it was made with is still set. The factory holds a
  // pointer to this fixture, so it must not stay installed after the test.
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
  // Not owned, and not to be used once form_ is reset.
  tamlo::test::ScriptedEngine* engine_ = nullptr;
  toolkit::WebEngineFactory previous_;
};

TEST_F(BrowserWindow, StartsWithBackStopAndForwardDisabledAndRequestsTheStartPage) {
  EXPECT_EQ(Enabled(), (Buttons{false, false, false}));
  ASSERT_EQ(engine_->calls.size(), 2u);
  // Asks for "load " at position 0, that is, as a prefix; the start page's address itself is left
  // open.
  EXPECT_EQ(engine_->calls[1].rfind("load ", 0), 0u);
}

struct CommandCase {
  std::int32_t command;
  std::int16_t enable;
  bool busy;
  bool back, stop, forward;  // enabled afterwards, starting from all three enabled or not
};

// The handler is called directly with each code, so the table covers values an engine might not
// send.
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
    // All three are switched off before each row, so a button found enabled was enabled by this
    // one call and not by the row before.
    form_->ToolbtnBack->SetEnabled(false);
    form_->ToolBtnStop->SetEnabled(false);
    form_->ToolBtnForward->SetEnabled(false);
    // Has to come before the handler, which reads the engine's busy state for code -1. It enables
    // nothing by itself: the row with code 0 and busy set still expects Stop to be off.
    engine_->SetLoading(c.busy);
    form_->WebBrowser1CommandStateChange(form_->WebBrowser1, c.command, c.enable);
    EXPECT_EQ(Enabled(), (Buttons{c.back, c.stop, c.forward}))
        << "command " << c.command << ", enable " << c.enable << ", busy " << c.busy;
  }
}

// The toolbar as the window's layout makes it, left to right: what each button shows, its
// tooltip, whether it is a check button, its width (-1: as wide as it needs) and whether it
// starts enabled; a separator is only a width.
TEST_F(BrowserWindow, TheToolbarHasTheLayoutsButtonsInOrder) {
  struct ButtonCase {
    // A pointer to a member, so a row can name a button of the form; it is applied to the actual
    // window in the loop.
    toolkit::TToolButton* TForm1::*field;
    const char* label;  // nullptr for a separator
    const char* tooltip;
    bool check;
    int width;
    bool enabled;
  } const cases[] = {
      {&TForm1::ToolbtnBack, "Back", "Navigate Back", false, 54, false},
      {&TForm1::ToolBtnStop, " Stop", "Stop loading", false, 54, false},
      {&TForm1::ToolBtnForward, "Forward", "Navigate Forward", false, -1, false},
      {&TForm1::ToolButton10, nullptr, nullptr, false, 8, true},
      {&TForm1::ToolBtnRefresh, "Refresh", "Refresh Active Tab", false, -1, true},
      {&TForm1::ToolBtnSearch, "Go", "Search...", false, -1, true},
      {&TForm1::ToolBtnHome, "Home", "Go Home", false, 54, true},
      {&TForm1::ToolButton11, nullptr, nullptr, false, 8, true},
      {&TForm1::ToolBtnAccesories, "Add", "Show Favorites", true, -1, true},
      {&TForm1::tbBlock, "Favoritas", "Block Popups", true, -1, true},
      {&TForm1::Spacer, nullptr, nullptr, false, 10, true},
  };
  GtkToolbar* toolbar = GTK_TOOLBAR(form_->MainToolBar->NativeWidget());
  // Fatal on a mismatch, because the loop then asks the toolbar for an item at every index of the
  // table.
  ASSERT_EQ(gtk_toolbar_get_n_items(toolbar), static_cast<gint>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ButtonCase& c = cases[i];
    toolkit::TToolButton* button = form_.get()->*c.field;
    auto* item = static_cast<GtkWidget*>(button->NativeWidget());
    SCOPED_TRACE(c.label ? c.label : "separator " + std::to_string(i));
    // Compares the widgets themselves, which proves the position; labels alone would not tell the
    // separators apart.
    EXPECT_EQ(GTK_TOOL_ITEM(item), gtk_toolbar_get_nth_item(toolbar, static_cast<gint>(i)));
    gint width = 0;
    gtk_widget_get_size_request(item, &width, nullptr);
    // GTK reports -1 when no width was requested. Other widths are in the layout's design pixels
    // and must go through the same conversion the toolkit uses.
    EXPECT_EQ(width, c.width < 0 ? -1 : toolkit::gtk::FromDesignPixels(c.width));
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    // The remaining checks ask for a label, a tooltip and an image, which a separator does not
    // have.
    if (!c.label) {
      EXPECT_TRUE(GTK_IS_SEPARATOR(child));
      continue;
    }
    ASSERT_TRUE(GTK_IS_BUTTON(child));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(child)), c.label);
    // GTK returns a new copy that the caller must free.
    gchar* tooltip = gtk_widget_get_tooltip_text(child);
    EXPECT_STREQ(tooltip, c.tooltip);
    g_free(tooltip);
    // A toggle button is also a GtkButton, so the assertion above lets both kinds through and this
    // line tells them apart.
    EXPECT_EQ(GTK_IS_TOGGLE_BUTTON(child), c.check);
    EXPECT_NE(gtk_button_get_image(GTK_BUTTON(child)), nullptr);
    EXPECT_EQ(button->Enabled(), c.enabled);
  }
}

// Only the engine is told of the change, first argument back, second forward. The buttons can
// follow only if the news travels from the engine through the pane to the window's handler.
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
    // Text set by the program does not count as the user's typing, so the title change may replace
    // it. The blank page gives an empty box, whichever case its address is written in.
    form_->IEAddress1->SetText("typed by the user");
    // The address is set before the handler runs because the handler takes the box's new text from
    // it.
    engine_->SetUri(c.uri);
    form_->WebBrowser1TitleChange(form_->WebBrowser1, c.title);
    EXPECT_EQ(form_->Caption(), c.title);
    EXPECT_EQ(form_->IEAddress1->Text(), c.box) << c.uri;
  }
}

// What the user does with the address box before the page's title changes.
enum class Step { Focus, Type, SelectAll, LeaveFocus, PressGo };

struct BoxCase {
  const char* what;
  std::vector<Step> steps;
  // True when the title change must leave text, caret and selection alone; false when the box must
  // show the page's address.
  bool keepsTypedText;
};

// Adds the user's side to the window: steps that act on the address box through its GTK widget,
// and a reading of its full state to compare before and after a title change.
class AddressBox : public BrowserWindow {
 protected:
  GtkEditable* Editable() const { return GTK_EDITABLE(form_->IEAddress1->NativeWidget()); }

  void Do(Step step) {
    switch (step) {
      case Step::Focus:
        form_->IEAddress1->SetFocus();
        break;
      case Step::Type: {  // as keys do: at the caret, through the widget
        gint at = gtk_editable_get_position(Editable());
        // The 5 is the length in bytes. The call moves "at" to just behind the inserted text but
        // not the caret, which is why the caret is set there next.
        gtk_editable_insert_text(Editable(), "typed", 5, &at);
        gtk_editable_set_position(Editable(), at);
        break;
      }
      case Step::SelectAll:
        form_->IEAddress1->SelectAll();
        break;
      case Step::LeaveFocus:
        // A null widget takes the focus away from the box without giving it to another one.
        gtk_window_set_focus(GTK_WINDOW(form_->NativeWidget()), nullptr);
        break;
      case Step::PressGo:
        form_->ToolBtnSearchClick(form_->ToolBtnSearch);
        break;
    }
  }

  struct Box {
    std::string text;
    gint caret, selectionStart, selectionEnd;
  };
  // With nothing selected GTK gives the same value for both ends of the selection, so comparing
  // them also notices a selection that appeared or was lost.
  Box Read() const {
    Box box{form_->IEAddress1->Text(), gtk_editable_get_position(Editable()), 0, 0};
    gtk_editable_get_selection_bounds(Editable(), &box.selectionStart, &box.selectionEnd);
    return box;
  }

  // Counted up so that each title differs from the last, since setting the same title again might
  // not count as a change.
  int titles_ = 0;
  void ChangeTitle(const std::string& uri) {
    engine_->SetUri(uri);
    engine_->SetTitle("Ticker " + std::to_string(++titles_));
  }
};

TEST_F(AddressBox, ATitleChangeKeepsWhatTheUserIsTypingAndOnlyThat) {
  const char* kPage = "http://127.0.0.1:47831/ticker.html";
  using enum Step;
  // Typed text is kept only while both hold: it was typed since the last focus or Go, and the
  // focus is still in the box. Coming back to the box without typing does not protect the old text
  // again.
  const BoxCase cases[] = {
      {"untouched, focus elsewhere", {}, false},
      {"focused, not typed into", {Focus}, false},
      {"focused and all selected, not typed into", {Focus, SelectAll}, false},
      {"typed into, focus kept", {Focus, Type}, true},
      {"typed over a selection, focus kept", {Focus, SelectAll, Type}, true},
      {"typed into, then the focus left", {Focus, Type, LeaveFocus}, false},
      {"typed into, left, came back without typing", {Focus, Type, LeaveFocus, Focus}, false},
      {"typed into, left, came back and typed", {Focus, Type, LeaveFocus, Focus, Type}, true},
      {"typed into, then Go", {Focus, Type, PressGo}, false},
      {"typed into, Go, typed again", {Focus, Type, PressGo, Type}, true},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one window, so the edit of the row before is ended and its text replaced
    // before the next steps.
    Do(LeaveFocus);
    form_->IEAddress1->SetText("http://127.0.0.1:47831/before.html");
    // Starts the caret inside the text rather than at an end.
    gtk_editable_set_position(Editable(), 10);
    for (Step step : c.steps) Do(step);
    // Taken after the steps, so the comparison below shows what the title change did and not what
    // the steps did.
    Box before = Read();
    ChangeTitle(kPage);
    Box after = Read();
    EXPECT_EQ(form_->Caption(), "Ticker " + std::to_string(titles_));
    if (c.keepsTypedText) {
      EXPECT_EQ(after.text, before.text);
      EXPECT_EQ(after.caret, before.caret);
      EXPECT_EQ(after.selectionStart, before.selectionStart);
      EXPECT_EQ(after.selectionEnd, before.selectionEnd);
    } else {
      EXPECT_EQ(after.text, kPage);
    }
  }
}

TEST_F(AddressBox, FollowsTheFirstTitleAfterTheEditEnds) {
  Do(Step::Focus);
  Do(Step::Type);
  String typed = form_->IEAddress1->Text();
  // Several changes in a row, because a page may change its title again and again while the user
  // types; protection must not end with the first.
  for (int i = 0; i < 3; ++i) ChangeTitle("http://127.0.0.1:47831/ticker.html");
  EXPECT_EQ(form_->IEAddress1->Text(), typed);
  Do(Step::LeaveFocus);
  EXPECT_EQ(form_->IEAddress1->Text(), typed) << "leaving changes nothing by itself";
  ChangeTitle("http://127.0.0.1:47831/next.html");
  EXPECT_EQ(form_->IEAddress1->Text(), "http://127.0.0.1:47831/next.html");
}

// A key pressed in the window, wherever the focus is (the window is not shown, so the key
// is given to it directly rather than through the event queue).
void PressKey(GtkWidget* window, guint keyval, GdkModifierType state) {
  // Realizing creates the window's GdkWindow, which the event needs, without showing it.
  gtk_widget_realize(window);
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // gdk_event_free drops a reference to the event's window, so the event needs one of its own;
  // without it the widget's own reference would be lost.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.keyval = keyval;
  event->key.state = state;
  gboolean handled = FALSE;
  g_signal_emit_by_name(window, "key-press-event", event, &handled);
  gdk_event_free(event);
}

// Caps Lock changes both the key value and the state, and must not get in the way. Any other extra
// modifier, such as Shift or Super, makes it a different shortcut that leaves the focus alone.
TEST_F(AddressBox, CtrlLAndAltDFocusTheBoxWithItsTextSelected) {
  struct {
    guint keyval;
    GdkModifierType state;
    bool focuses;
  } const cases[] = {
      {GDK_KEY_l, GDK_CONTROL_MASK, true},
      {GDK_KEY_L, GdkModifierType(GDK_CONTROL_MASK | GDK_LOCK_MASK), true},  // Caps Lock on
      {GDK_KEY_d, GDK_MOD1_MASK, true},
      {GDK_KEY_l, GdkModifierType(0), false},
      {GDK_KEY_L, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), false},
      {GDK_KEY_d, GDK_CONTROL_MASK, false},
      {GDK_KEY_l, GdkModifierType(GDK_CONTROL_MASK | GDK_SUPER_MASK), false},
  };
  GtkWidget* window = GTK_WIDGET(form_->NativeWidget());
  for (auto& c : cases) {
    SCOPED_TRACE(gdk_keyval_name(c.keyval) + std::string(" state ") + std::to_string(c.state));
    form_->IEAddress1->SetText("http://127.0.0.1:47831/a.html");
    // Without this the focus gained in the row before would remain and pass for the effect of this
    // key.
    Do(Step::LeaveFocus);
    PressKey(window, c.keyval, c.state);
    EXPECT_EQ(form_->IEAddress1->Focused(), c.focuses);
    if (!c.focuses) continue;
    Box box = Read();
    EXPECT_EQ(box.selectionStart, 0);
    // GTK counts characters and size() counts bytes; they agree here because the address is plain
    // ASCII.
    EXPECT_EQ(box.selectionEnd, static_cast<gint>(box.text.size()));
  }
}

}  // namespace

// The program has its own main because the toolkit must be initialised before a test creates a
// window. gtest goes first and takes its own options out of the arguments.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  toolkit::Application->Initialize();
  return RUN_ALL_TESTS();
}
