#include "toolkit/gtk/webkit/downloads.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/download_files.h"
#include "toolkit/error_box.h"
#include "toolkit/gtk/webkit/download_window.h"
#include "toolkit/gtk/webkit/question_dialog.h"
#include "toolkit/gtk/webkit/site.h"
#include "toolkit/gtk/webkit/user_navigation.h"

namespace toolkit::webkit {

namespace {

constexpr const char* kDownloadKey = "tamlo-download";
constexpr const char* kQuestionOpenKey = "tamlo-download-question";  // one of this page's
constexpr const char* kAskWhereKey = "tamlo-ask-where";              // the chooser's title
constexpr double kProgressInterval = 0.25;  // seconds between two updates of a row

// A download the browser itself started (the context menu's Download Linked File) has no
// navigation of the page behind it; one the page started has, with its gesture.
bool StartedByUser(WebKitDownload* download) {
  String uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  return NavigationHadGesture(webkit_download_get_web_view(download), uri).value_or(true);
}

// The engine by itself drops a response of a type it cannot show (unless it is an
// attachment); such a response is a download. An empty answer (204, 205) is nothing to save.
gboolean DownloadWhatCannotBeShown(WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
  guint status =
      webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(response));
  if (status < 200 || status >= 300 || status == 204 || status == 205) return FALSE;
  webkit_policy_decision_download(decision);
  return TRUE;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  return type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE && DownloadWhatCannotBeShown(decision);
}

void SetQuestionOpen(WebKitWebView* view, bool open) {
  g_object_set_data(G_OBJECT(view), kQuestionOpenKey, GINT_TO_POINTER(open ? 1 : 0));
}

// One download from its destination to its end.
class Download {
 public:
  explicit Download(WebKitDownload* download) : download_(download) {}

  void Decide(const String& suggestedName);
  void Progress();
  void ShowProgress();
  void Failed(GError* error);
  void Finished();
  void SaveAs(const String& path);
  const String& Name() const { return files_.name; }

 private:
  void AskFirst();
  void AskWhere(const char* title);
  void Save();
  void Start();
  void Cancel() { webkit_download_cancel(download_); }
  std::uint64_t Total() const;

  WebKitDownload* download_;  // owns this object
  String name_;
  PartialDownload files_;
  DownloadRow* row_ = nullptr;
  bool ended_ = false;
  double lastShown_ = -1;
  guint pendingUpdate_ = 0;  // a timer that shows the progress not yet shown
};

// The downloads under way, oldest first: those the program's end would cancel.
std::vector<Download*>& Running() {
  static std::vector<Download*> running;
  return running;
}

void Forget(Download* download) {
  auto& running = Running();
  running.erase(std::remove(running.begin(), running.end(), download), running.end());
}

Download* DownloadOf(WebKitDownload* download) {
  return static_cast<Download*>(g_object_get_data(G_OBJECT(download), kDownloadKey));
}

void Download::Decide(const String& suggestedName) {
  name_ = SafeDownloadName(suggestedName);
  if (auto* title = static_cast<const char*>(g_object_get_data(G_OBJECT(download_), kAskWhereKey)))
    AskWhere(title);
  else if (StartedByUser(download_))
    Save();
  else
    AskFirst();
}

// One question per page at a time: what a page starts meanwhile is refused unasked.
void Download::AskFirst() {
  WebKitWebView* view = webkit_download_get_web_view(download_);
  if (g_object_get_data(G_OBJECT(view), kQuestionOpenKey)) return Cancel();
  SetQuestionOpen(view, true);
  Question question{"Download", SiteOfView(view) + " wants to save a file: " + name_,
                    "The page started this download by itself, not after a click.", "Save",
                    "Cancel"};
  g_object_ref(download_);
  g_object_ref(view);
  webkit::Ask(GTK_WIDGET(view), question, [this, view](bool save) {
    SetQuestionOpen(view, false);
    g_object_unref(view);
    std::unique_ptr<WebKitDownload, void (*)(gpointer)> held(download_, g_object_unref);
    // The download may have failed while the question was open: then there is nothing to
    // save, and no partial file must be made.
    if (ended_) return;
    if (save)
      Save();
    else
      Cancel();
  });
}

String TheDownloadFolder() {
  const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return DownloadFolder(xdg ? xdg : "", g_get_home_dir());
}

struct Choice {
  Download* download;
  WebKitDownload* held;
};

void OnChosen(GtkDialog* dialog, int response, gpointer data) {
  std::unique_ptr<Choice> choice(static_cast<Choice*>(data));
  gchar* path = response == GTK_RESPONSE_ACCEPT
                    ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                    : nullptr;
  String chosen = path ? path : "";
  g_free(path);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  Guarded([&] { choice->download->SaveAs(chosen); });
  g_object_unref(choice->held);
}

// The chooser asks before replacing a file; its answer comes later, the download waits.
void Download::AskWhere(const char* title) {
  WebKitWebView* view = webkit_download_get_web_view(download_);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title, view ? WindowOf(GTK_WIDGET(view)) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  String folder = TheDownloadFolder();
  try {
    EnsureFolder(folder);
  } catch (const EFileError&) {
    folder = g_get_home_dir();  // the chooser opens where it can; the user picks the place
  }
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  gtk_file_chooser_set_current_name(chooser, name_.c_str());
  auto* choice = new Choice{this, WEBKIT_DOWNLOAD(g_object_ref(download_))};
  g_signal_connect(dialog, "response", G_CALLBACK(OnChosen), choice);
  gtk_window_present(GTK_WINDOW(dialog));
}

// No path: the chooser was cancelled, and nothing is saved.
void Download::SaveAs(const String& path) {
  if (ended_) return;  // failed while the chooser was open
  if (path.empty()) return Cancel();
  try {
    files_ = ClaimChosenFile(path);
  } catch (...) {
    Cancel();
    throw;
  }
  Start();
}

void Download::Save() {
  try {
    String folder = TheDownloadFolder();
    EnsureFolder(folder);
    files_ = ClaimPartialFile(folder, name_);
  } catch (...) {
    Cancel();
    throw;
  }
  Start();
}

void Download::Start() {
  // The partial file is this download's own, made empty just now: the engine may replace it.
  webkit_download_set_allow_overwrite(download_, TRUE);
  webkit_download_set_destination(download_, files_.partialPath.c_str());
  row_ = DownloadRow::Add(
      files_.name, [this] { Cancel(); }, GTK_WIDGET(webkit_download_get_web_view(download_)));
  Running().push_back(this);
}

std::uint64_t Download::Total() const {
  WebKitURIResponse* response = webkit_download_get_response(download_);
  return response ? webkit_uri_response_get_content_length(response) : 0;
}

gboolean ShowPendingProgress(gpointer data);

// The row shows progress at most every kProgressInterval; what arrives in between is shown
// when the interval is over, so the last bytes before a pause are not left unshown.
void Download::Progress() {
  if (!row_ || ended_ || pendingUpdate_) return;
  double wait = lastShown_ + kProgressInterval - webkit_download_get_elapsed_time(download_);
  if (wait <= 0) return ShowProgress();
  pendingUpdate_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(wait * 1000) + 1,
                                      ShowPendingProgress, g_object_ref(download_), g_object_unref);
}

void Download::ShowProgress() {
  pendingUpdate_ = 0;
  if (ended_) return;
  double elapsed = webkit_download_get_elapsed_time(download_);
  lastShown_ = elapsed;
  std::uint64_t received = webkit_download_get_received_data_length(download_);
  row_->ShowProgress(received, Total(), elapsed > 0 ? static_cast<double>(received) / elapsed : 0);
}

void Download::Failed(GError* error) {
  ended_ = true;
  Forget(this);
  if (!row_) return;  // refused before it had a file
  String reason = error && error->message ? error->message : "unknown reason";
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    row_->ShowCancelled();
  else
    row_->ShowFailed(reason);
  RemovePartialFile(files_);
  // Writing the file failed (a full disk, say): that is a file operation the user must hear of.
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
    ShowErrorBox(EFileError("save", files_.partialPath, 0, reason).what());
}

// The engine reports the end of a failed download too, after the failure.
void Download::Finished() {
  if (ended_ || !row_) return;
  ended_ = true;
  Forget(this);
  try {
    String path = PublishPartialFile(files_);
    row_->ShowDone(path, webkit_download_get_received_data_length(download_));
  } catch (const std::exception& error) {
    row_->ShowFailed(error.what());
    throw;
  }
}

gboolean ShowPendingProgress(gpointer data) {
  Guarded([&] { DownloadOf(WEBKIT_DOWNLOAD(data))->ShowProgress(); });
  return G_SOURCE_REMOVE;
}

gboolean OnDecideDestination(WebKitDownload* download, gchar* suggestedName, gpointer) {
  Guarded([&] { DownloadOf(download)->Decide(suggestedName ? suggestedName : ""); });
  return TRUE;
}

void OnReceivedData(WebKitDownload* download, guint64, gpointer) {
  Guarded([&] { DownloadOf(download)->Progress(); });
}

void OnFailed(WebKitDownload* download, GError* error, gpointer) {
  Guarded([&] { DownloadOf(download)->Failed(error); });
}

void OnFinished(WebKitDownload* download, gpointer) {
  Guarded([&] { DownloadOf(download)->Finished(); });
}

void DeleteDownload(gpointer data) {
  Forget(static_cast<Download*>(data));
  delete static_cast<Download*>(data);
}

// "a.zip", "a.zip and b.iso", "a.zip, b.iso and c.txt".
String NamesOf(const std::vector<Download*>& downloads) {
  String names;
  for (std::size_t i = 0; i < downloads.size(); ++i) {
    if (i > 0) names += i + 1 == downloads.size() ? " and " : ", ";
    names += downloads[i]->Name();
  }
  return names;
}

Question QuitQuestion(const std::vector<Download*>& running) {
  std::size_t count = running.size();
  String downloads = std::to_string(count) + (count == 1 ? " download" : " downloads");
  String detail = NamesOf(running) + (count == 1 ? " is" : " are") +
                  " still downloading. Quitting cancels " + (count == 1 ? "it" : "them") +
                  " and removes what was received.";
  return {"Quit", "Quit and cancel " + downloads + "?", detail, "Quit", "Keep Downloading"};
}

// Closing the main window while downloads run asks first; one question at a time.
bool MayQuit() {
  static bool asking = false;
  if (Running().empty()) return true;
  if (asking) return false;
  asking = true;
  TForm* main = Application->MainForm();
  Ask(main ? static_cast<GtkWidget*>(main->NativeWidget()) : nullptr, QuitQuestion(Running()),
      [](bool quit) {
        asking = false;
        if (quit) Application->Terminate();
      });
  return false;
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_object_set_data_full(G_OBJECT(download), kDownloadKey, new Download(download), DeleteDownload);
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
  g_signal_connect(download, "received-data", G_CALLBACK(OnReceivedData), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(OnFinished), nullptr);
}

}  // namespace

void AttachDownloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
  Application->AddCloseCheck(MayQuit);
}

void AttachPageDownloads(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
}

void DownloadAskingWhere(WebKitWebView* view, const char* uri, const char* title) {
  WebKitDownload* download = webkit_web_view_download_uri(view, uri);
  g_object_set_data_full(G_OBJECT(download), kAskWhereKey, g_strdup(title), g_free);
  g_object_unref(download);
}

}  // namespace toolkit::webkit
