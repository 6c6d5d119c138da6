// Toolbar buttons in a real window: what they tell assistive technology, how they take the
// keyboard focus, and the layout's sizes at the screen's resolution.
#include <gtk/gtk.h>

#include <clocale>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/main_loop.h"
#include "toolkit/controls.h"
#include "toolkit/gtk/native.h"

namespace {

using tamlo::test::PumpUntil;
using toolkit::TToolBar;
using toolkit::TToolButton;

// The GtkButton inside a tool button's item.
GtkWidget* ButtonOf(const TToolButton& button) {
  return gtk_bin_get_child(GTK_BIN(button.NativeWidget()));
}

// TearDown destroys the window while the toolbar and button objects still exist. The members go
// afterwards in reverse order, so the buttons are deleted before the toolbar they were inserted
// into.
class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), static_cast<GtkWidget*>(toolbar_.NativeWidget()));
  }
  void TearDown() override { gtk_widget_destroy(window_); }

  // The toolbar gets a bare pointer and buttons_ keeps ownership. Since each button has its own
  // heap allocation, a returned reference stays valid when a later Add makes the vector grow.
  TToolButton& Add(const char* caption, const char* hint, const char* description) {
    auto& button = buttons_.emplace_back(std::make_unique<TToolButton>());
    button->SetCaption(caption);
    button->SetHint(hint);
    button->SetAccessibleDescription(description);
    toolbar_.InsertControl(button.get());
    return *button;
  }

  TToolBar toolbar_;
  std::vector<std::unique_ptr<TToolButton>> buttons_;
  GtkWidget* window_ = nullptr;
};

TEST_F(ToolBarTest, TheHintIsTheTooltipAndTheDescriptionSaysWhatTheButtonDoes) {
  TToolButton& button = Add("Favoritas", "Block Popups", "Shows the favourites");
  GtkWidget* native = ButtonOf(button);
  // GTK hands back a newly allocated copy here, hence the g_free; the two ATK strings below belong
  // to the accessible object and must not be freed.
  gchar* tooltip = gtk_widget_get_tooltip_text(native);
  EXPECT_STREQ("Block Popups", tooltip);
  g_free(tooltip);
  AtkObject* accessible = gtk_widget_get_accessible(native);
  EXPECT_STREQ("Favoritas", atk_object_get_name(accessible));
  EXPECT_STREQ("Shows the favourites", atk_object_get_description(accessible));
}

TEST_F(ToolBarTest, ButtonsTakeTheFocusFromTheKeyboardOnlyAndADisabledOneHandsItOn) {
  TToolButton& back = Add("Back", "Navigate Back", "Goes back");
  TToolButton& refresh = Add("Refresh", "Refresh Active Tab", "Loads the page again");
  gtk_widget_show_all(window_);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(ButtonOf(refresh)); }));
  EXPECT_TRUE(gtk_widget_get_can_focus(ButtonOf(back)));
  EXPECT_FALSE(gtk_widget_get_focus_on_click(ButtonOf(back)));
  gtk_widget_grab_focus(ButtonOf(back));
  back.SetEnabled(false);  // Back on the first page, pressed from the keyboard
  // gtk_widget_has_focus also needs the window itself to hold the input focus, which the window
  // system grants asynchronously, so the test pumps events instead of checking once.
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(ButtonOf(refresh)); }));
}

TEST(DesignPixels, SizesAndFontsFollowTheScreensResolution) {
  GdkScreen* screen = gdk_screen_get_default();
  double original = gdk_screen_get_resolution(screen);
  struct Case {
    double dpi;
    int pixels, expected;
  };
  // Sizes scale by dpi / 96 and halves round up: 75 at 144 dpi is 112.5, giving 113, and 38 at 120
  // dpi is 47.5, giving 48. A size of -1 passes through unscaled.
  for (Case c : {Case{96, 54, 54}, Case{144, 54, 81}, Case{144, 75, 113}, Case{120, 38, 48},
                 Case{144, -1, -1}, Case{144, 0, 0}}) {
    gdk_screen_set_resolution(screen, c.dpi);
    EXPECT_EQ(c.expected, toolkit::gtk::FromDesignPixels(c.pixels)) << c.dpi << " " << c.pixels;
  }
  // The default screen is shared by the whole process. The loop uses EXPECT, not ASSERT, so a
  // failed row still reaches this restore.
  gdk_screen_set_resolution(screen, original);
}

TEST(DesignPixels, AFontsPixelHeightBecomesPointsWithAPointInEveryLocale) {
  // A locale that writes a decimal comma, when the system has one.
  std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // If the locale is not installed, setlocale returns null and changes nothing, and the checks run
  // in the current locale.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // Points are pixels * 72 / 96, so 12 gives 9, written without decimals, and 11 gives 8.25.
  EXPECT_EQ("9pt", toolkit::gtk::DesignPixelsAsPoints(12));
  EXPECT_EQ("8.25pt", toolkit::gtk::DesignPixelsAsPoints(11));
  std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
