#include "toolkit/form.h"

#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/controls.h"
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

// The letter of a key in the keyboard layout's first group as well: with a Cyrillic or Greek
// layout active, Ctrl+L is still the key that gives "l" in the Latin one.
char LatinLetterOf(const GdkEventKey& key) {
  auto letter = [](guint keyval) -> char {
    guint upper = gdk_keyval_to_upper(keyval);
    return upper >= GDK_KEY_A && upper <= GDK_KEY_Z ? static_cast<char>('A' + (upper - GDK_KEY_A))
                                                    : '\0';
  };
  if (char c = letter(key.keyval)) return c;
  guint latin = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(key.window));
  if (key.group == 0 || !gdk_keymap_translate_keyboard_state(
                            keymap, key.hardware_keycode, static_cast<GdkModifierType>(key.state),
                            0, &latin, nullptr, nullptr, nullptr))
    return '\0';
  return letter(latin);
}

// Lock keys do not count; Super and Hyper make no short cut.
std::optional<TShortCut> ShortCutOf(const GdkEventKey& key) {
  if (key.state & (GDK_MOD4_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK)) return std::nullopt;
  char letter = LatinLetterOf(key);
  if (!letter) return std::nullopt;
  return TShortCut{letter, (key.state & GDK_CONTROL_MASK) != 0, (key.state & GDK_MOD1_MASK) != 0,
                   (key.state & GDK_SHIFT_MASK) != 0};
}

}  // namespace

TForm::TForm() : TWinControl(NewFormWindow()) {
  g_signal_connect(NativeWidget(), "delete-event", G_CALLBACK(HandleDelete), this);
  g_signal_connect(NativeWidget(), "key-press-event", G_CALLBACK(HandleKeyPress), this);
  g_signal_connect(NativeWidget(), "key-press-event", G_CALLBACK(HandleRegionKey), this);
  // Layout sizes follow the desktop's resolution also when it changes while the program runs
  // (the fonts, in points, follow it by themselves).
  if (GdkScreen* screen = gdk_screen_get_default())
    g_signal_connect_swapped(screen, "notify::resolution", G_CALLBACK(HandleResolution), this);
}

void TForm::HandleResolution(void* self) {
  static_cast<TForm*>(self)->ApplySizes();
}

TForm::~TForm() {
  if (GdkScreen* screen = gdk_screen_get_default())
    g_signal_handlers_disconnect_by_data(screen, this);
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
  gtk_window_set_default_size(WindowOf(*this), gtk::FromDesignPixels(clientWidth_),
                              gtk::FromDesignPixels(clientHeight_));
}

void TForm::SetFormStyle(TFormStyle style) {
  gtk_window_set_keep_above(WindowOf(*this), style == TFormStyle::fsStayOnTop);
}

namespace {

constexpr char kPendingIcon[] = "tamlo-pending-icon";

using IconSizes = std::vector<GdkPixbuf*>;

IconSizes RenderIcon(std::string_view artwork) {
  IconSizes icons;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    if (GdkPixbuf* pixbuf = gtk::PixbufFromArtwork(artwork, size, size)) icons.push_back(pixbuf);
  return icons;
}

void ApplyIcon(GtkWindow* window, const IconSizes& icons) {
  GList* list = nullptr;
  for (GdkPixbuf* pixbuf : icons) list = g_list_append(list, pixbuf);
  gtk_window_set_icon_list(window, list);
  g_list_free(list);
  for (GdkPixbuf* pixbuf : icons) g_object_unref(pixbuf);
}

// The artwork of a window not realized yet, and its sizes when they are being rendered ahead.
struct PendingIcon {
  std::string artwork;
  std::future<IconSizes> rendered;
};

// Sets the icon when the window is realized, before it is mapped.
void ApplyPendingIcon(GtkWidget* window, gpointer) {
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(ApplyPendingIcon),
                                       nullptr);
  auto* pending = static_cast<PendingIcon*>(g_object_steal_data(G_OBJECT(window), kPendingIcon));
  if (!pending) return;
  ApplyIcon(GTK_WINDOW(window),
            pending->rendered.valid() ? pending->rendered.get() : RenderIcon(pending->artwork));
  delete pending;
}

void DeletePendingIcon(gpointer data) {
  auto* pending = static_cast<PendingIcon*>(data);
  if (pending->rendered.valid())
    for (GdkPixbuf* pixbuf : pending->rendered.get()) g_object_unref(pixbuf);
  delete pending;
}

}  // namespace

// Rendering the artwork at every size waits for the window's realization: a window created
// hidden may never be shown. The main window's is rendered on a thread of its own from now
// on, while the engine starts, so that its first showing only hands the sizes over (some
// 10 ms of decoding before the first frame).
void TForm::SetIcon(const String& resourceName) {
  GtkWidget* window = GTK_WIDGET(NativeWidget());
  std::string_view artwork = FindResource(resourceName);
  if (gtk_widget_get_realized(window)) {
    ApplyIcon(GTK_WINDOW(window), RenderIcon(artwork));
    return;
  }
  bool waiting = g_object_get_data(G_OBJECT(window), kPendingIcon) != nullptr;
  auto* pending = new PendingIcon{std::string(artwork), {}};
  if (Application->MainForm() == this)
    pending->rendered =
        std::async(std::launch::async, [copy = pending->artwork] { return RenderIcon(copy); });
  g_object_set_data_full(G_OBJECT(window), kPendingIcon, pending, DeletePendingIcon);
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

namespace {

// The parts of a window that F6 moves between, top to bottom: each toolbar, edit box, list
// and web pane. Panels and group boxes only hold them.
void CollectFocusRegions(const TWinControl& parent, std::vector<GtkWidget*>& regions) {
  for (TControl* child : parent.Controls()) {
    auto* container = dynamic_cast<TWinControl*>(child);
    if (container && !dynamic_cast<TToolBar*>(child))
      CollectFocusRegions(*container, regions);
    else
      regions.push_back(gtk::WidgetOf(*child));
  }
}

// The first widget in `widget` (itself included) that can take the focus now.
GtkWidget* FirstFocusable(GtkWidget* widget) {
  if (!gtk_widget_get_mapped(widget) || !gtk_widget_is_sensitive(widget)) return nullptr;
  if (gtk_widget_get_can_focus(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* item = children; item && !found; item = item->next)
    found = FirstFocusable(GTK_WIDGET(item->data));
  g_list_free(children);
  return found;
}

bool Holds(GtkWidget* region, GtkWidget* focus) {
  return focus && (focus == region || gtk_widget_is_ancestor(focus, region));
}

// Moves the focus to the next region (or the previous one) that can take it, after the one
// holding it now; with the focus nowhere, to the first (or the last).
void MoveFocusToRegion(GtkWindow* window, const std::vector<GtkWidget*>& regions, bool forward) {
  const int count = static_cast<int>(regions.size());
  GtkWidget* focus = gtk_window_get_focus(window);
  int current = -1;
  for (int i = 0; i < count; ++i)
    if (Holds(regions[i], focus)) current = i;
  int step = forward ? 1 : count - 1;
  int start = current < 0 ? (forward ? count - 1 : 0) : current;
  for (int tried = 1; tried <= count; ++tried) {
    GtkWidget* target = FirstFocusable(regions[(start + tried * step) % count]);
    if (target && !Holds(target, focus)) {
      gtk_widget_grab_focus(target);
      return;
    }
  }
}

}  // namespace

int TForm::HandleRegionKey(void* widget, void* event, void* self) {
  auto* key = static_cast<GdkEventKey*>(event);
  GdkModifierType modifiers = GdkModifierType(key->state & gtk_accelerator_get_default_mod_mask());
  if (key->keyval != GDK_KEY_F6 || (modifiers & ~GDK_SHIFT_MASK)) return FALSE;
  std::vector<GtkWidget*> regions;
  CollectFocusRegions(*static_cast<TForm*>(self), regions);
  MoveFocusToRegion(GTK_WINDOW(widget), regions, !(modifiers & GDK_SHIFT_MASK));
  return TRUE;
}

// The focus starts in the first region that is not a toolbar (the address box, its text
// selected, as focusing an entry does); a toolbar is reached with F6.
void TForm::FocusFirstRegion() {
  GtkWindow* window = WindowOf(*this);
  if (gtk_window_get_focus(window)) return;
  std::vector<GtkWidget*> regions;
  CollectFocusRegions(*this, regions);
  for (GtkWidget* region : regions)
    if (!GTK_IS_TOOLBAR(region) && gtk_widget_child_focus(region, GTK_DIR_TAB_FORWARD)) return;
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
  FocusFirstRegion();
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

void TForm::AddShortCut(TShortCut key, TNotifyEvent action) {
  shortCuts_.emplace_back(key, std::move(action));
}

// Connected ahead of the window's own handler, which hands keys to the focused widget.
int TForm::HandleKeyPress(void*, void* event, void* self) {
  auto* form = static_cast<TForm*>(self);
  const auto* key = static_cast<GdkEventKey*>(event);
  if (auto shortCut = ShortCutOf(*key)) {
    for (auto& [bound, action] : form->shortCuts_)
      if (bound == *shortCut) {
        Guarded([&action = action, form] { action(form); });
        return TRUE;
      }
  }
  constexpr guint kModifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK;
  if (key->keyval != GDK_KEY_Escape || (key->state & kModifiers) || !form->IsModalShowing())
    return FALSE;
  // What has the focus takes Escape first (a find bar closes before its window).
  if (gtk_window_propagate_key_event(WindowOf(*form), const_cast<GdkEventKey*>(key))) return TRUE;
  form->Close();
  return TRUE;
}

int TForm::HandleDelete(void*, void*, void* self) {
  auto* form = static_cast<TForm*>(self);
  if (form == Application->MainForm())
    Guarded([] { Application->CloseMainForm(); });
  else
    form->Close();
  return TRUE;  // the application destroys its forms itself
}

}  // namespace toolkit
