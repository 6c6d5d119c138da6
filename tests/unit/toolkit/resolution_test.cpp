// A form's layout sizes at the screen's resolution, also when it changes while the form lives.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include "test_form.h"

namespace {

// A value of -1 is GTK's mark for a dimension with no request, as for the width of the panel,
// which the layout leaves to its alignment.
struct SizeRequest {
  int width, height;
  bool operator==(const SizeRequest&) const = default;
};

SizeRequest RequestOf(const toolkit::TControl& control) {
  SizeRequest size{};
  gtk_widget_get_size_request(static_cast<GtkWidget*>(control.NativeWidget()), &size.width,
                              &size.height);
  return size;
}

class Resolution : public ::testing::Test {
 protected:
  // The resolution belongs to the default screen and is shared by the whole process, so TearDown
  // puts it back for later tests.
  void SetUp() override { original_ = gdk_screen_get_resolution(gdk_screen_get_default()); }
  void TearDown() override { SetDpi(original_); }
  static void SetDpi(double dpi) { gdk_screen_set_resolution(gdk_screen_get_default(), dpi); }
  double original_ = -1;
};

TEST_F(Resolution, LayoutSizesFollowTheResolutionAtCreationAndWhenItChanges) {
  struct Case {
    double dpi;
    SizeRequest panel, button;  // the panel is 40 high, the buttons 23 x 22 at 96 DPI
  };
  // Sizes scale by dpi / 96 and round to the nearest pixel: at 144, 23 x 1.5 = 34.5 becomes 35; at
  // 120, 22 x 1.25 = 27.5 becomes 28. The last row returns to 96 and expects the starting sizes.
  const Case cases[] = {{96, {-1, 40}, {23, 22}},
                        {144, {-1, 60}, {35, 33}},
                        {120, {-1, 50}, {29, 28}},
                        {96, {-1, 40}, {23, 22}}};
  SetDpi(cases[0].dpi);
  TTestForm form(TestLayout());
  form.Create();
  // The first row repeats the resolution the form was created at and so checks creation; the later
  // rows change it under the living form.
  for (const Case& c : cases) {
    SetDpi(c.dpi);
    EXPECT_EQ(c.panel, RequestOf(*form.Panel1)) << c.dpi;
    EXPECT_EQ(c.button, RequestOf(*form.Button1)) << c.dpi;
  }
  // Set before the second form exists, so its 60 comes from creation alone.
  SetDpi(144);
  TTestForm created(TestLayout());
  created.Create();
  EXPECT_EQ((SizeRequest{-1, 60}), RequestOf(*created.Panel1));
}

}  // namespace
