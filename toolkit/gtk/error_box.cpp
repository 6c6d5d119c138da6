/*
 * Shows error text to the user, either through an installed presenter or in a modal GTK message
 * box. ShowCurrentException turns the exception being handled into text for ShowErrorBox, which
 * completes the sentence, adds the application's title and hands both to the presenter if one is
 * set, else to ShowDialog. The presenter is the only state kept between calls.
 */
#include "toolkit/error_box.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "toolkit/application.h"

namespace toolkit {

namespace {

ErrorBoxPresenter& Presenter() {
  static ErrorBoxPresenter presenter;
  return presenter;
}

// The error icon, drawn here so that it shows whatever icon theme the desktop has (or none):
// a red disc with a white cross.
gboolean DrawErrorIcon(GtkWidget* widget, cairo_t* cr, gpointer) {
  double size =
      std::min(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  // At 48 pixels the radius is 23 and the centre 24; the spare pixel holds the outer half of the
  // 1.5 wide outline (23.75 in all).
  double r = size / 2 - 1, c = size / 2;
  cairo_arc(cr, c, c, r, 0, 2 * G_PI);
  cairo_set_source_rgb(cr, 0.80, 0.10, 0.10);
  // Keeps the path, so that the stroke below outlines the same disc.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.45, 0.02, 0.02);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  double arm = r * 0.45;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, size / 9);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, c - arm, c - arm);
  cairo_line_to(cr, c + arm, c + arm);
  cairo_move_to(cr, c + arm, c - arm);
  cairo_line_to(cr, c - arm, c + arm);
  cairo_stroke(cr);
  return TRUE;
}

GtkWidget* NewErrorIcon() {
  GtkWidget* icon = gtk_drawing_area_new();
  gtk_widget_set_size_request(icon, 48, 48);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  g_signal_connect(icon, "draw", G_CALLBACK(DrawErrorIcon), nullptr);
  AtkObject* accessible = gtk_widget_get_accessible(icon);
  atk_object_set_role(accessible, ATK_ROLE_ICON);
  atk_object_set_name(accessible, "Error");
  gtk_widget_show(icon);
  return icon;
}

void ShowDialog(const String& caption, const String& message) {
  GtkWindow* parent = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (gtk_window_is_active(GTK_WINDOW(w->data))) parent = GTK_WINDOW(w->data);
  g_list_free(windows);
  // The message goes in as an argument of "%s", so a percent sign in it is shown as it is.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  // GTK 3 message boxes no longer show the icon of their kind by themselves.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), NewErrorIcon());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  // gtk_dialog_run only waits for the answer; the dialog stays until destroyed here.
  gtk_widget_destroy(dialog);
}

}  // namespace

String ErrorBoxMessage(String message) {
  // Compares the last byte: "Disk full" gains a full stop, while "Done." and "Stop!" stay.
  // Unsigned, so that the end of a UTF-8 character counts as above '.'.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter) {
  // After the swap the parameter holds the former presenter, which the caller can put back later.
  std::swap(Presenter(), presenter);
  return presenter;
}

void ShowErrorBox(const String& message) {
  String text = ErrorBoxMessage(message);
  const String& caption = Application->Title();
  if (Presenter())
    Presenter()(caption, text);
  else
    ShowDialog(caption, text);
}

void ShowCurrentException() {
  try {
    // Rethrows the exception being handled, so this must be called from within a catch block; with
    // none active the program terminates.
    throw;
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (...) {
    ShowErrorBox("An unknown error occurred");
  }
}

}  // namespace toolkit
