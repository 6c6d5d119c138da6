/*
 * Asks the user for a file to open or save with GTK's file chooser. Both public functions build
 * the dialog with NewChooser, add the filters and pass it to Run, which waits for the answer,
 * destroys the dialog and returns the name. They share the remembered folder: Run updates it and
 * NewChooser starts from it.
 */
#include "toolkit/file_dialogs.h"

#include "toolkit/gtk/native.h"

namespace toolkit {

namespace {

void AddFilters(GtkFileChooser* chooser, const FileFilter& filter) {
  GtkFileFilter* own = gtk_file_filter_new();
  gtk_file_filter_set_name(own, filter.name.c_str());
  for (const String& pattern : filter.patterns) gtk_file_filter_add_pattern(own, pattern.c_str());
  // The chooser takes over the filter's floating reference, so nothing is released here.
  gtk_file_chooser_add_filter(chooser, own);
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, "All files");
  gtk_file_filter_add_pattern(all, "*");
  gtk_file_chooser_add_filter(chooser, all);
}

// The folder of the file last chosen in this run, where the next dialog starts.
String& LastFolder() {
  // Set to the home folder on first use only; later values come from Run.
  static String folder = g_get_home_dir();
  return folder;
}

// Runs the dialog in a loop of its own; the chosen file's name, or nullopt.
std::optional<String> Run(GtkWidget* dialog) {
  std::optional<String> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    // The name is null when the choice has no local path; the result then stays empty, as after a
    // cancel.
    if (name) chosen = String(name);
    g_free(name);
    // "/home/me/a.txt" leaves "/home/me" for the next dialog; without a chosen file the folder
    // stays as it was.
    if (gchar* folder = chosen ? g_path_get_dirname(chosen->c_str()) : nullptr) {
      LastFolder() = folder;
      g_free(folder);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

GtkWidget* NewChooser(const TForm& owner, const String& title, GtkFileChooserAction action,
                      const char* accept) {
  // The null pointer ends the list of button labels and responses.
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), GTK_WINDOW(gtk::WidgetOf(owner)),
                                                  action, "_Cancel", GTK_RESPONSE_CANCEL, accept,
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Lets Enter accept the dialog.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  // A folder, not the recently used files, where a typed name means a file in it.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), LastFolder().c_str());
  return dialog;
}

}  // namespace

std::optional<String> ChooseFileToOpen(const TForm& owner, const String& title,
                                       const FileFilter& filter) {
  GtkWidget* dialog = NewChooser(owner, title, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open");
  AddFilters(GTK_FILE_CHOOSER(dialog), filter);
  return Run(dialog);
}

std::optional<String> ChooseFileToSave(const TForm& owner, const String& title,
                                       const String& suggestedName, const FileFilter& filter) {
  GtkWidget* dialog = NewChooser(owner, title, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK asks before an existing file is accepted, so a returned name may be of a file the user
  // agreed to replace.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Only fills in the name box; the file need not exist.
  gtk_file_chooser_set_current_name(chooser, suggestedName.c_str());
  AddFilters(chooser, filter);
  return Run(dialog);
}

}  // namespace toolkit
