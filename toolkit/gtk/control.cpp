/*
 * Keeps each control's properties beside its GTK widget and pushes them into it. A setter stores
 * its value first, then applies it: sizes go through ApplySize, which turns design pixels into
 * screen pixels, while colour and font go through ApplyStyle, which rebuilds the CSS from
 * StyleRules. Cursors wait for the widget to be realized, and focus lost by disabling a control is
 * passed on from an idle call. Containers link, size and then pack each child, and ApplySizes
 * repeats the sizing down the tree.
 */
#include "toolkit/control.h"

#include <string>

#include "toolkit/gtk/native.h"

namespace toolkit {

namespace {

// System colours mostly become the theme's named colours, so they follow a change of theme; others
// are written out, red 255 alone as "rgb(255,0,0)".
std::string CssColor(const TColor& color) {
  if (!color.system)
    return "rgb(" + std::to_string(color.red) + "," + std::to_string(color.green) + "," +
           std::to_string(color.blue) + ")";
  switch (*color.system) {
    case SystemColor::clActiveBorder:
      return "rgb(180,180,180)";
    case SystemColor::clWindow:
      return "@theme_base_color";
    case SystemColor::clWindowText:
      return "@theme_text_color";
    case SystemColor::clBtnFace:
      break;
  }
  return "@theme_bg_color";
}

// Unescaped, a quote in the name would end the CSS string early: a"b becomes "a\"b".
std::string CssString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The caller owns the reference. With null, the window shows its parent window's cursor.
GdkCursor* NewCursor(GtkWidget* widget, TCursor cursor) {
  if (cursor != TCursor::crHandPoint) return nullptr;
  return gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer");
}

// A widget without a window of its own draws into its parent's, which may be the whole
// top-level: the cursor goes only on the windows that belong to the widget (its own, or the
// input-only ones it made for its events), and on those of the widgets inside it.
void SetCursorOnOwnWindows(GtkWidget* widget, gpointer data);

void SetCursorOnChildren(GtkWidget* child, gpointer data) {
  if (gtk_widget_get_realized(child)) SetCursorOnOwnWindows(child, data);
  // Realizing makes new windows, so the cursor has to be set again each time.
  g_signal_connect(child, "realize", G_CALLBACK(SetCursorOnOwnWindows), data);
}

void SetCursorOnOwnWindows(GtkWidget* widget, gpointer data) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return;
  GdkCursor* cursor = NewCursor(widget, static_cast<TCursor>(GPOINTER_TO_INT(data)));
  if (gtk_widget_get_has_window(widget)) {
    gdk_window_set_cursor(window, cursor);
  } else {
    // GDK owns this list: it is not freed here.
    GList* windows = gdk_window_peek_children(window);
    for (GList* item = windows; item; item = item->next) {
      // A GdkWindow's user data is the widget it belongs to; siblings drawing into the same parent
      // window are passed over.
      gpointer owner = nullptr;
      gdk_window_get_user_data(GDK_WINDOW(item->data), &owner);
      if (owner == widget) gdk_window_set_cursor(GDK_WINDOW(item->data), cursor);
    }
  }
  if (cursor) g_object_unref(cursor);
  // A non-null `data` marks the container, so that realizing it again does not connect the
  // children's handlers twice.
  if (GTK_IS_CONTAINER(widget) && !g_object_get_data(G_OBJECT(widget), "tamlo-cursor-children")) {
    g_object_set_data(G_OBJECT(widget), "tamlo-cursor-children", data);
    gtk_container_forall(GTK_CONTAINER(widget), SetCursorOnChildren, data);
  }
}

bool HoldsFocus(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
  return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

// A disabled control drops the focus (Back on the first page, pressed from the keyboard).
// Once the changes of state that came with it are made (Forward enabled), the focus goes to
// the first control of the same parent that takes it, so the keyboard stays where it was.
gboolean PassFocusOn(gpointer parent) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(parent));
  // By the time the idle call runs, something else may have taken the focus; then it stays there.
  if (GTK_IS_WINDOW(top) && !gtk_window_get_focus(GTK_WINDOW(top)))
    gtk_widget_child_focus(GTK_WIDGET(parent), GTK_DIR_TAB_FORWARD);
  return G_SOURCE_REMOVE;
}

}  // namespace

TControl::TControl(void* widget) : widget_(widget) {
  // Takes over a new widget's floating reference, so the widget lives until the destructor even if
  // its container lets it go.
  g_object_ref_sink(widget_);
  if (!GTK_IS_WINDOW(widget_)) gtk_widget_show(gtk::WidgetOf(*this));
}

TControl::~TControl() {
  if (styleProvider_) g_object_unref(styleProvider_);
  g_object_unref(widget_);
}

void TControl::SetWidth(int width) {
  width_ = width;
  ApplySize();
}

void TControl::SetHeight(int height) {
  height_ = height;
  ApplySize();
}

// The size is a minimum, and -1 leaves it to the widget. An alTop control of height 30 on a 120
// DPI screen asks for 38 pixels (30 * 120 / 96 = 37.5, rounded).
void TControl::ApplySize() {
  switch (align_) {
    case TAlign::alTop:
      gtk_widget_set_size_request(gtk::WidgetOf(*this), -1, gtk::FromDesignPixels(height_));
      break;
    case TAlign::alClient:
      gtk_widget_set_size_request(gtk::WidgetOf(*this), -1, -1);
      break;
    case TAlign::alNone:
      gtk_widget_set_size_request(gtk::WidgetOf(*this), gtk::FromDesignPixels(width_),
                                  gtk::FromDesignPixels(height_));
      break;
  }
}

// The control's own flag: it stays true inside a disabled parent.
bool TControl::Enabled() const {
  return gtk_widget_get_sensitive(gtk::WidgetOf(*this));
}
void TControl::SetEnabled(bool enabled) {
  GtkWidget* widget = gtk::WidgetOf(*this);
  // Read before the change, because disabling the widget clears the focus.
  bool hadFocus = !enabled && HoldsFocus(widget);
  gtk_widget_set_sensitive(widget, enabled);
  // The idle call holds its own reference to the parent, released once it has run, so the pointer
  // stays valid if the parent is removed meanwhile.
  if (GtkWidget* parent = gtk_widget_get_parent(widget); hadFocus && parent)
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, PassFocusOn, g_object_ref(parent), g_object_unref);
}
bool TControl::Visible() const {
  return gtk_widget_get_visible(gtk::WidgetOf(*this));
}
void TControl::SetVisible(bool visible) {
  gtk_widget_set_visible(gtk::WidgetOf(*this), visible);
}

void TControl::SetHint(const String& hint) {
  hint_ = hint;
  // Applies the new text if hints are on; otherwise it is kept for later.
  SetShowHint(showHint_);
}

void TControl::SetShowHint(bool show) {
  showHint_ = show;
  GtkWidget* widget = gtk::WidgetOf(*this);
  if (show && !hint_.empty())
    gtk_widget_set_tooltip_text(widget, hint_.c_str());
  else
    gtk_widget_set_has_tooltip(widget, FALSE);
}

void TControl::SetColor(TColor color) {
  color_ = color;
  ApplyStyle();
}

void TControl::SetFontName(const String& name) {
  font_.name = name;
  ApplyStyle();
}

void TControl::SetFontHeight(int height) {
  font_.height = height;
  ApplyStyle();
}

void TControl::SetFontCharset(int charset) {
  font_.charset = charset;
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  // There is no GdkWindow to set a cursor on before realizing. The enum value travels inside the
  // pointer, so nothing needs freeing.
  g_signal_connect(gtk::WidgetOf(*this), "realize", G_CALLBACK(SetCursorOnOwnWindows),
                   GINT_TO_POINTER(static_cast<int>(cursor)));
}

void TControl::SetAccessibleName(const String& name) {
  atk_object_set_name(gtk_widget_get_accessible(gtk::WidgetOf(*this)), name.c_str());
}

void TControl::SetAccessibleDescription(const String& description) {
  // Kept as well because TToolButton::Realize copies it to the inner button.
  accessibleDescription_ = description;
  atk_object_set_description(gtk_widget_get_accessible(gtk::WidgetOf(*this)), description.c_str());
}

// Each rule ends in a semicolon, so an override can append its own, as TToolBar does. Unset values
// and clBtnFace write no rule and leave the theme's look; a pixel size of 16 gives "12pt".
std::string TControl::StyleRules() const {
  std::string rules;
  if (color_ && !(color_->system == SystemColor::clBtnFace))
    rules += "background-color: " + CssColor(*color_) + "; background-image: none;";
  if (!font_.name.empty()) rules += "font-family: " + CssString(font_.name) + ";";
  if (font_.PixelSize() > 0)
    rules += "font-size: " + gtk::DesignPixelsAsPoints(font_.PixelSize()) + ";";
  return rules;
}

void TControl::ApplyStyle() {
  GtkStyleContext* context = gtk_widget_get_style_context(gtk::WidgetOf(*this));
  if (!styleProvider_) {
    styleProvider_ = gtk_css_provider_new();
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(styleProvider_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  std::string css = "* {" + StyleRules() + "}";
  // Loading replaces the provider's earlier rules, so the CSS must hold the whole style every
  // time. The provider sits on this widget's context only, so "*" does not reach its children.
  gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(styleProvider_), css.c_str(), -1, nullptr);
}

TWinControl::TWinControl(void* widget) : TControl(widget) {}

void* TWinControl::ChildContainer() const {
  return NativeWidget();
}

// The child's alignment should be set by now: both ApplySize and the packing read it.
void TWinControl::InsertControl(TControl* child) {
  child->parent_ = this;
  children_.push_back(child);
  child->ApplySize();
  AddNativeChild(child);
}

// Computes the pixel sizes again from the stored design sizes, as is needed when the screen's
// resolution changes.
void TWinControl::ApplySizes() {
  ApplySize();
  for (TControl* child : children_) {
    if (auto* container = dynamic_cast<TWinControl*>(child))
      container->ApplySizes();
    else
      child->ApplySize();
  }
}

void TWinControl::AddNativeChild(TControl* child) {
  GtkWidget* container = static_cast<GtkWidget*>(ChildContainer());
  bool fills = child->Align() == TAlign::alClient;
  // Only an alClient child shares the spare space; the others keep their requested or natural size
  // along the box. Children appear in the order they were inserted.
  gtk_box_pack_start(GTK_BOX(container), gtk::WidgetOf(*child), fills, TRUE, 0);
}

}  // namespace toolkit
