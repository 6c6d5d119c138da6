// The rich-edit tests' fixture: a control in a real top-level window, as the favourites
// window holds it (links detected), taken down with the events it leaves.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include <gtest/gtest.h>

#include "tests/support/main_loop.h"
#include "toolkit/rich_edit.h"

namespace tamlo::test {

// Runs what the main loop has ready, no more.
inline void PumpPending() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

class RichEditWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 600, 300);
    edit_ = std::make_unique<toolkit::TRichEdit>();
    edit_->SetAutoURLDetect(true);
    gtk_container_add(GTK_CONTAINER(window_), static_cast<GtkWidget*>(edit_->NativeWidget()));
  }
  void TearDown() override {
    edit_.reset();
    gtk_widget_destroy(window_);
    PumpPending();
  }

  GtkTextView* View() const { return GTK_TEXT_VIEW(edit_->TextWidget()); }
  GtkTextBuffer* Buffer() const { return gtk_text_view_get_buffer(View()); }

  // Shows the window; a failed assertion when it is not mapped in time.
  void Show() {
    gtk_widget_show_all(window_);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(window_) != 0; }));
  }

  GtkWidget* window_ = nullptr;
  std::unique_ptr<toolkit::TRichEdit> edit_;
};

}  // namespace tamlo::test
