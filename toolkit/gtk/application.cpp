#include "toolkit/application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <csignal>
#include <utility>

#include "toolkit/gtk/background_work.h"
#include "toolkit/gtk/web_engine_start.h"

namespace toolkit {

namespace {

TApplication theApplication;

// The end of the desktop session (or a plain kill) closes the program as its close box
// would, so the favourites window still writes the list.
gboolean TerminateOnSignal(gpointer application) {
  static_cast<TApplication*>(application)->Terminate();
  return G_SOURCE_CONTINUE;
}

}  // namespace

TApplication* Application = &theApplication;

void TApplication::Initialize() {
  // Before GTK starts its threads: the engine's switches for the whole process are
  // environment variables, and its sandbox check overlaps with GTK's start.
  gtk::PrepareWebEngine();
  // A plain GTK main loop rather than GtkApplication: a second copy of the program must be a
  // process of its own, never handed over to the first.
  if (!applicationId_.empty()) g_set_prgname(applicationId_.c_str());
  gtk_init(nullptr, nullptr);
  // Both halves of WM_CLASS are the id, so the window groups with the desktop entry whose
  // StartupWMClass names it (GDK would capitalise the class's first letter).
  if (!applicationId_.empty()) gdk_set_program_class(applicationId_.c_str());
  // Pango reads the font configuration on a thread of its own once its font map exists.
  // Asked for now, that runs while the windows are built, instead of holding up the first
  // text control (and with it the engine's start) by some 10 ms.
  pango_cairo_font_map_get_default();
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  TForm* created = form.get();
  forms_.push_back(std::move(form));
  if (!mainForm_) {
    mainForm_ = created;
  } else {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(created->NativeWidget()), mainFormOnTaskBar_);
  }
  Guarded([created] { created->Create(); });
}

void TApplication::CreateHeldForms() {
  if (heldFormsIdle_) g_source_remove(std::exchange(heldFormsIdle_, 0));
  for (auto& create : std::exchange(heldForms_, {})) create();
}

void TApplication::CreateHeldFormsWhenIdle() {
  if (heldForms_.empty() || heldFormsIdle_) return;
  auto idle = [](gpointer application) -> gboolean {
    auto* self = static_cast<TApplication*>(application);
    self->heldFormsIdle_ = 0;
    self->CreateHeldForms();
    return G_SOURCE_REMOVE;
  };
  heldFormsIdle_ = g_idle_add_full(G_PRIORITY_LOW, idle, this, nullptr);
}

// The main window's first frame, then the first idle: the held windows are built while the
// engine starts its web process, after the first request and the first look of the window.
void TApplication::HoldFormsUntilFirstFrame() {
  if (heldForms_.empty()) return;
  auto drawn = +[](GtkWidget* window, cairo_t*, gpointer application) -> gboolean {
    g_signal_handlers_disconnect_by_data(window, application);  // no other handler has it
    static_cast<TApplication*>(application)->CreateHeldFormsWhenIdle();
    return FALSE;
  };
  g_signal_connect_after(mainForm_->NativeWidget(), "draw", G_CALLBACK(drawn), this);
}

// From the loop, once it has nothing more urgent: the engine hands the first page's request
// on to its web process from the loop too, at a higher priority, so the web process starts
// without waiting for the window's first showing (realizing it takes some 15 ms).
void TApplication::ShowMainFormWhenIdle() {
  auto show = [](gpointer form) -> gboolean {
    static_cast<TForm*>(form)->Show();
    return G_SOURCE_REMOVE;
  };
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, show, mainForm_, nullptr);
}

void TApplication::Run() {
  if (mainForm_ && !terminated_) {
    g_set_application_name(title_.c_str());
    std::vector<guint> signalSources;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
      signalSources.push_back(g_unix_signal_add(signal, TerminateOnSignal, this));
    ShowMainFormWhenIdle();
    HoldFormsUntilFirstFrame();
    gtk_main();
    for (guint source : signalSources) g_source_remove(source);
  }
  DestroyForms();
  // The windows' spell checkers are freed on workers; the process may end once they are.
  gtk::WaitForCountedWork(std::chrono::seconds(10));
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  for (auto& form : forms_)
    if (form->IsModalShowing()) form->Close();
  if (gtk_main_level() > 0) gtk_main_quit();
}

void TApplication::CloseMainForm() {
  if (!closeCheck_ || closeCheck_()) Terminate();
}

void TApplication::DestroyForms() {
  if (heldFormsIdle_) g_source_remove(std::exchange(heldFormsIdle_, 0));
  heldForms_.clear();
  while (!forms_.empty()) {
    forms_.back()->Destroy();
    forms_.pop_back();
  }
  mainForm_ = nullptr;
}

}  // namespace toolkit
