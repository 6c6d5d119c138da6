// The buffer's text copied a few lines at a time between the window's events, so that copying
// a long list never holds them up. Internal to the rich-edit control.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace toolkit::gtk {

// Starts copying at once; a change of the text meanwhile starts it again. `done` gets the text
// (images as U+FFFC, so that offsets are the buffer's) on the UI thread, at most once, and may
// delete the copy. Deleting it before stops the copying.
class SlicedTextCopy {
 public:
  using Done = std::function<void(std::string text)>;
  SlicedTextCopy(GtkTextBuffer* buffer, Done done);
  ~SlicedTextCopy();
  SlicedTextCopy(const SlicedTextCopy&) = delete;
  SlicedTextCopy& operator=(const SlicedTextCopy&) = delete;

 private:
  static gboolean CopySome(gpointer self);
  static void Restart(GtkTextBuffer* buffer, gpointer self);
  void Reserve();

  GtkTextBuffer* buffer_;
  Done done_;
  std::string text_;
  int line_ = 0;  // the first line not copied yet
  guint source_ = 0;
};

}  // namespace toolkit::gtk
