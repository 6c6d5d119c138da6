#include "toolkit/form.h"

#include <string>

#include "toolkit/application.h"
#include "toolkit/gtk/native.h"
#include "toolkit/layout.h"

namespace toolkit {

namespace {

GtkWindow* WindowOf(const TForm& form) {
  return GTK_WINDOW(form.NativeWidget());
}

GtkWidget* NewFormWindow() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_show(box);
  gtk_container_add(GTK_CONTAINER(window), box);
  return window;
}

}  // namespace

TForm::TForm() : TWinControl(NewFormWindow()) {
  g_signal_connect(NativeWidget(), "delete-event", G_CALLBACK(HandleDelete), this);
  g_signal_connect(NativeWidget(), "key-press-event", G_CALLBACK(HandleKeyPress), this);
}

TForm::~TForm() {
  if (modalLoop_) g_main_loop_quit(static_cast<GMainLoop*>(modalLoop_));
  components_.clear();
  gtk_widget_destroy(GTK_WIDGET(NativeWidget()));
}

void* TForm::ChildContainer() const {
  return gtk_bin_get_child(GTK_BIN(NativeWidget()));
}

String TForm::Caption() const {
  const char* title = gtk_window_get_title(WindowOf(*this));
  return title ? title : "";
}

void TForm::SetCaption(const String& caption) {
  gtk_window_set_title(WindowOf(*this), caption.c_str());
}

void TForm::SetClientWidth(int width) {
  clientWidth_ = width;
  ApplySize();
}

void TForm::SetClientHeight(int height) {
  clientHeight_ = height;
  ApplySize();
}

void TForm::ApplySize() {
  gtk_window_set_default_size(WindowOf(*this), clientWidth_, clientHeight_);
}

void TForm::SetFormStyle(TFormStyle style) {
  gtk_window_set_keep_above(WindowOf(*this), style == TFormStyle::fsStayOnTop);
}

namespace {

constexpr char kPendingIcon[] = "tamlo-pending-icon";

void ApplyIcon(GtkWindow* window, std::string_view artwork) {
  GList* icons = nullptr;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    if (GdkPixbuf* pixbuf = gtk::PixbufFromArtwork(artwork, size, size))
      icons = g_list_append(icons, pixbuf);
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

// Sets the icon when the window is realized, before it is mapped.
void ApplyPendingIcon(GtkWidget* window, gpointer) {
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(ApplyPendingIcon),
                                       nullptr);
  auto* artwork = static_cast<std::string*>(g_object_steal_data(G_OBJECT(window), kPendingIcon));
  if (!artwork) return;
  ApplyIcon(GTK_WINDOW(window), *artwork);
  delete artwork;
}

void DeleteString(gpointer text) {
  delete static_cast<std::string*>(text);
}

}  // namespace

// Rendering the artwork at every size waits for the window's realization: a window created
// hidden may never be shown, and the main window's start-up reaches its engine sooner.
void TForm::SetIcon(const String& resourceName) {
  GtkWidget* window = GTK_WIDGET(NativeWidget());
  std::string_view artwork = FindResource(resourceName);
  if (gtk_widget_get_realized(window)) {
    ApplyIcon(GTK_WINDOW(window), artwork);
    return;
  }
  bool waiting = g_object_get_data(G_OBJECT(window), kPendingIcon) != nullptr;
  g_object_set_data_full(G_OBJECT(window), kPendingIcon, new std::string(artwork), DeleteString);
  if (!waiting) g_signal_connect(window, "realize", G_CALLBACK(ApplyPendingIcon), nullptr);
}

std::string_view TForm::FindResource(std::string_view) const {
  return {};
}

void TForm::AdoptComponent(std::unique_ptr<TComponent> component) {
  components_.push_back(std::move(component));
}

void TForm::Create() {
  LoadLayout(LayoutName(), LayoutText(), *this);
  if (OnCreate) Guarded([this] { OnCreate(this); });
}

void TForm::Destroy() {
  if (OnDestroy) Guarded([this] { OnDestroy(this); });
}

void TForm::PlaceOnScreen() {
  GtkWindow* window = WindowOf(*this);
  TForm* main = Application->MainForm();
  if (main && main != this) gtk_window_set_transient_for(window, WindowOf(*main));
  if (windowState_ == TWindowState::wsMaximized) gtk_window_maximize(window);
  if (position_ == TPosition::poDesigned) return;
  // The centre of the work area of the monitor that shows the main window.
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* anchor = main ? gtk_widget_get_window(GTK_WIDGET(main->NativeWidget())) : nullptr;
  GdkMonitor* monitor = anchor ? gdk_display_get_monitor_at_window(display, anchor)
                               : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void TForm::Show() {
  PlaceOnScreen();
  gtk_widget_show(GTK_WIDGET(NativeWidget()));
  gtk_window_present(WindowOf(*this));
}

void TForm::Close() {
  gtk_widget_hide(GTK_WIDGET(NativeWidget()));
  if (modalLoop_) g_main_loop_quit(static_cast<GMainLoop*>(modalLoop_));
}

int TForm::ShowModal() {
  TForm* main = Application->MainForm();
  GtkWidget* owner = main && main != this ? GTK_WIDGET(main->NativeWidget()) : nullptr;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  modalLoop_ = loop;
  // Disabling the main window takes the keyboard focus from its widget; it gets it back.
  GtkWidget* focus = owner ? gtk_window_get_focus(GTK_WINDOW(owner)) : nullptr;
  if (focus) g_object_add_weak_pointer(G_OBJECT(focus), reinterpret_cast<gpointer*>(&focus));
  if (owner) gtk_widget_set_sensitive(owner, FALSE);
  gtk_window_set_modal(WindowOf(*this), TRUE);
  Show();
  g_main_loop_run(loop);
  modalLoop_ = nullptr;
  g_main_loop_unref(loop);
  gtk_window_set_modal(WindowOf(*this), FALSE);
  if (owner) {
    gtk_widget_set_sensitive(owner, TRUE);
    if (!Application->Terminated()) gtk_window_present(GTK_WINDOW(owner));
  }
  if (focus) {
    g_object_remove_weak_pointer(G_OBJECT(focus), reinterpret_cast<gpointer*>(&focus));
    if (gtk_widget_get_toplevel(focus) == owner) gtk_widget_grab_focus(focus);
  }
  return 0;
}

int TForm::HandleKeyPress(void*, void* event, void* self) {
  auto* form = static_cast<TForm*>(self);
  const auto* key = static_cast<GdkEventKey*>(event);
  constexpr guint kModifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK;
  if (key->keyval != GDK_KEY_Escape || (key->state & kModifiers) || !form->IsModalShowing())
    return FALSE;
  form->Close();
  return TRUE;
}

int TForm::HandleDelete(void*, void*, void* self) {
  auto* form = static_cast<TForm*>(self);
  if (form == Application->MainForm())
    Application->Terminate();
  else
    form->Close();
  return TRUE;  // the application destroys its forms itself
}

}  // namespace toolkit
