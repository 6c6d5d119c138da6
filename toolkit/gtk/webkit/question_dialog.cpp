#include "toolkit/gtk/webkit/question_dialog.h"

#include "toolkit/error_box.h"

namespace toolkit::webkit {

namespace {

struct PendingAnswer {
  std::function<void(bool)> answer;
  bool yes = false;
};

void OnResponse(GtkDialog* dialog, int response, gpointer data) {
  static_cast<PendingAnswer*>(data)->yes = response == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The one place the answer is given: after a button, or when the dialog goes away with its
// window unanswered.
void OnDestroy(GtkWidget*, gpointer data) {
  auto* pending = static_cast<PendingAnswer*>(data);
  Guarded([&] { pending->answer(pending->yes); });
}

void DeletePending(gpointer data, GClosure*) {
  delete static_cast<PendingAnswer*>(data);
}

}  // namespace

GtkWindow* WindowOf(GtkWidget* widget) {
  GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  return top && gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
}

GtkWidget* Ask(GtkWidget* near, const Question& question, std::function<void(bool)> answer) {
  GtkWidget* dialog =
      gtk_message_dialog_new(WindowOf(near), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "%s", question.headline.c_str());
  if (!question.detail.empty())
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             question.detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
  // A message dialog's accessible name is its kind ("Question") unless given one.
  atk_object_set_name(gtk_widget_get_accessible(dialog), question.title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), question.no.c_str(), GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), question.yes.c_str(), GTK_RESPONSE_ACCEPT);
  // Enter must not grant anything: the refusing button has the focus.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  // Any other response (the close box, Escape, the window going away) counts as refusing.
  auto* pending = new PendingAnswer{std::move(answer)};
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), pending);
  g_signal_connect_data(dialog, "destroy", G_CALLBACK(OnDestroy), pending, DeletePending,
                        GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
  return dialog;
}

}  // namespace toolkit::webkit
