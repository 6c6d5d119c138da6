#include "toolkit/controls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/error_box.h"
#include "toolkit/gtk/native.h"

namespace toolkit {

namespace {
GtkWidget* NewVerticalBox() {
  return gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
}
}  // namespace

TPanel::TPanel() : TWinControl(NewVerticalBox()) {}

TGroupBox::TGroupBox() : TWinControl(gtk_frame_new(nullptr)), box_(NewVerticalBox()) {
  gtk_widget_show(static_cast<GtkWidget*>(box_));
  gtk_container_add(GTK_CONTAINER(NativeWidget()), static_cast<GtkWidget*>(box_));
}

TToolBar::TToolBar() : TWinControl(gtk_toolbar_new()) {
  GtkToolbar* toolbar = GTK_TOOLBAR(NativeWidget());
  gtk_toolbar_set_style(toolbar, GTK_TOOLBAR_ICONS);
  gtk_toolbar_set_show_arrow(toolbar, FALSE);
  // The buttons keep their left-to-right order in right-to-left locales too.
  gtk_widget_set_direction(GTK_WIDGET(toolbar), GTK_TEXT_DIR_LTR);
}

void TToolBar::SetShowCaptions(bool show) {
  gtk_toolbar_set_style(GTK_TOOLBAR(NativeWidget()), show ? GTK_TOOLBAR_BOTH : GTK_TOOLBAR_ICONS);
  showCaptions_ = show;
}

void TToolBar::SetTransparent(bool transparent) {
  transparent_ = transparent;
  ApplyStyle();
}

void TToolBar::SetEdgeBorders(unsigned edges) {
  edges_ = edges;
  ApplyStyle();
}

std::string TToolBar::StyleRules() const {
  std::string rules = TWinControl::StyleRules();
  if (transparent_) rules += "background-color: transparent; background-image: none;";
  static constexpr const char* kSides[] = {"left", "top", "right", "bottom"};
  rules += "border-style: none; padding: 0;";
  for (unsigned side = 0; side < 4; ++side)
    if (edges_ & (1u << side))
      rules += std::string("border-") + kSides[side] + ": 1px solid rgb(160,160,160);";
  return rules;
}

void TToolBar::AddNativeChild(TControl* child) {
  auto* button = dynamic_cast<TToolButton*>(child);
  if (!button) return;
  button->Realize(*this);
  gtk_toolbar_insert(GTK_TOOLBAR(NativeWidget()), GTK_TOOL_ITEM(gtk::WidgetOf(*child)), -1);
}

namespace {

// Icon and caption fit the toolbar's button height: the theme's padding and minimum sizes
// would make a button taller than the layout says.
GtkCssProvider* CompactButtonStyle() {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "button { padding: 1px 3px; min-height: 0; min-width: 0; }", -1, nullptr);
    return css;
  }();
  return provider;
}

}  // namespace

TToolButton::TToolButton() : TControl(gtk_tool_item_new()) {}

void TToolButton::HandleClicked(void*, void* self) {
  auto* button = static_cast<TToolButton*>(self);
  if (button->OnClick) Guarded([button] { button->OnClick(button); });
}

namespace {

// The caption as a screen reader says it: without the blanks that only place it on the
// button (" Stop").
String SpokenCaption(std::string_view caption) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!caption.empty() && blank(caption.front())) caption.remove_prefix(1);
  while (!caption.empty() && blank(caption.back())) caption.remove_suffix(1);
  return String(caption);
}

}  // namespace

void TToolButton::Realize(const TToolBar& toolbar) {
  GtkWidget* item = gtk::WidgetOf(*this);
  if (style_ == TToolButtonStyle::tbsSeparator) {
    GtkWidget* separator = gtk_separator_new(GTK_ORIENTATION_VERTICAL);
    gtk_widget_set_opacity(separator, 0.0);
    gtk_widget_show(separator);
    gtk_container_add(GTK_CONTAINER(item), separator);
    ApplySize();
    return;
  }
  GtkWidget* button =
      style_ == TToolButtonStyle::tbsCheck ? gtk_toggle_button_new() : gtk_button_new();
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  // The buttons take the focus from the keyboard only (F6, then the arrow keys); a click
  // leaves it in the address box or the page.
  gtk_widget_set_can_focus(button, TRUE);
  gtk_widget_set_focus_on_click(button, FALSE);
  gtk_style_context_add_provider(gtk_widget_get_style_context(button),
                                 GTK_STYLE_PROVIDER(CompactButtonStyle()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (toolbar.ShowCaptions()) gtk_button_set_label(GTK_BUTTON(button), caption_.c_str());
  if (toolbar.Images() && imageIndex_ >= 0) {
    if (auto* image = static_cast<GtkWidget*>(toolbar.Images()->CreateImageWidget(imageIndex_))) {
      gtk_button_set_image(GTK_BUTTON(button), image);
      gtk_button_set_image_position(GTK_BUTTON(button), GTK_POS_TOP);
      gtk_button_set_always_show_image(GTK_BUTTON(button), TRUE);
    }
  }
  AtkObject* accessible = gtk_widget_get_accessible(button);
  atk_object_set_name(accessible, SpokenCaption(caption_).c_str());
  if (!AccessibleDescription().empty())
    atk_object_set_description(accessible, AccessibleDescription().c_str());
  if (!Hint().empty()) gtk_widget_set_tooltip_text(button, Hint().c_str());
  g_signal_connect(button, "clicked", G_CALLBACK(HandleClicked), this);
  gtk_widget_show(button);
  gtk_container_add(GTK_CONTAINER(item), button);
  buttonWidth_ = autoSize_ ? -1 : toolbar.ButtonWidth();
  buttonHeight_ = toolbar.ButtonHeight();
  ApplySize();
}

void TToolButton::ApplySize() {
  if (style_ == TToolButtonStyle::tbsSeparator) {
    gtk_widget_set_size_request(gtk::WidgetOf(*this),
                                gtk::FromDesignPixels(Width() > 0 ? Width() : 8), -1);
    return;
  }
  gtk_widget_set_size_request(gtk::WidgetOf(*this), gtk::FromDesignPixels(buttonWidth_),
                              gtk::FromDesignPixels(buttonHeight_));
}

TEdit::TEdit() : TControl(gtk_entry_new()) {
  g_signal_connect(NativeWidget(), "changed", G_CALLBACK(HandleChanged), this);
  g_signal_connect(NativeWidget(), "notify::is-focus", G_CALLBACK(HandleFocusNotify), this);
}

// The widget outlives this object by a little (the base class destroys it), and losing the
// focus then must reach nobody.
TEdit::~TEdit() {
  g_signal_handlers_disconnect_by_data(NativeWidget(), this);
  HideSuggestions();
  suggestions_.reset();
}

String TEdit::Text() const {
  return gtk_entry_get_text(GTK_ENTRY(NativeWidget()));
}

// The same text again changes nothing in the widget, so the suggestions are closed here.
void TEdit::SetText(const String& text) {
  HideSuggestions();
  settingText_ = true;
  gtk_entry_set_text(GTK_ENTRY(NativeWidget()), text.c_str());
  settingText_ = false;
  modified_ = false;
}

void TEdit::SetModified(bool modified) {
  modified_ = modified;
  if (!modified) HideSuggestions();
}

bool TEdit::Focused() const {
  return gtk_widget_is_focus(GTK_WIDGET(NativeWidget()));
}

void TEdit::SetFocus() {
  gtk_widget_grab_focus(GTK_WIDGET(NativeWidget()));
}

void TEdit::SelectAll() {
  gtk_editable_select_region(GTK_EDITABLE(NativeWidget()), 0, -1);
}

void TEdit::HandleChanged(void*, void* self) {
  auto* edit = static_cast<TEdit*>(self);
  if (!edit->settingText_) edit->modified_ = true;
  if (edit->suggestions_) Guarded([edit] { edit->RefillSuggestions(); });
}

// "is-focus" follows the window's focused widget only, so leaving for another window and
// coming back is not an exit.
void TEdit::HandleFocusNotify(void* widget, void*, void* self) {
  auto* edit = static_cast<TEdit*>(self);
  if (!gtk_widget_is_focus(GTK_WIDGET(widget)) && edit->OnExit)
    Guarded([edit] { edit->OnExit(edit); });
}

namespace {

struct Artwork {
  std::string svg;
  int width, height;  // pixels at 96 DPI
};

constexpr char kArtwork[] = "tamlo-artwork";

// Renders the image at its window's own pixel size, so the artwork is crisp at every scale
// and resolution.
void RenderArtwork(GtkWidget* image) {
  const auto* artwork = static_cast<const Artwork*>(g_object_get_data(G_OBJECT(image), kArtwork));
  if (!artwork) return;
  int scale = std::max(1, gtk_widget_get_scale_factor(image));
  int width = gtk::FromDesignPixels(artwork->width) * scale;
  int height = gtk::FromDesignPixels(artwork->height) * scale;
  GdkPixbuf* pixbuf = gtk::PixbufFromArtwork(artwork->svg, width, height);
  if (!pixbuf) {
    gtk_widget_hide(image);
    return;
  }
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, scale, nullptr);
  gtk_image_set_from_surface(GTK_IMAGE(image), surface);
  cairo_surface_destroy(surface);
  g_object_unref(pixbuf);
}

void RenderAgain(GtkWidget* image) {
  RenderArtwork(image);
}

// Renders the image at its first showing, before it is first drawn; from then on again
// whenever the screen's resolution or the scale of the image's monitor changes.
void RenderOnFirstMap(GtkWidget* image, gpointer) {
  g_signal_handlers_disconnect_by_func(image, reinterpret_cast<gpointer>(RenderOnFirstMap),
                                       nullptr);
  RenderArtwork(image);
  g_signal_connect(image, "notify::scale-factor", G_CALLBACK(RenderAgain), nullptr);
  if (GdkScreen* screen = gdk_screen_get_default())
    g_signal_connect_object(screen, "notify::resolution", G_CALLBACK(RenderAgain), image,
                            G_CONNECT_SWAPPED);
}

void DeleteArtwork(gpointer data) {
  delete static_cast<Artwork*>(data);
}

// GTK dims a disabled icon only when it comes from a pixbuf or the icon theme; these come
// from surfaces (for the screen's scale), so they are dimmed the same way here: half opaque.
GtkCssProvider* DimmedWhenDisabledStyle() {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "image:disabled { opacity: 0.5; }", -1, nullptr);
    return css;
  }();
  return provider;
}

}  // namespace

// The SVG renderer is a large library and the toolbar is built before the web pane starts
// its engine, so rendering waits for the window's showing: the engine starts sooner.
void* TImageList::CreateImageWidget(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  GtkWidget* image = gtk_image_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(image),
                                 GTK_STYLE_PROVIDER(DimmedWhenDisabledStyle()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(image), kArtwork, new Artwork{images_[index], width_, height_},
                         DeleteArtwork);
  g_signal_connect(image, "map", G_CALLBACK(RenderOnFirstMap), nullptr);
  return image;
}

namespace gtk {

namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The length of the PNG file at the start of `bytes` (signature, chunks up to IEND), or 0
// when they do not start with a whole one.
std::size_t PngLength(std::string_view bytes) {
  if (!bytes.starts_with(kPngSignature)) return 0;
  std::size_t at = kPngSignature.size();
  while (bytes.size() - at >= 12) {
    std::uint32_t length = BigEndian32(bytes, at);
    if (length > bytes.size() - at - 12) return 0;
    bool end = bytes.substr(at + 4, 4) == "IEND";
    at += 12 + length;
    if (end) return at;
  }
  return 0;
}

GdkPixbuf* PixbufFromBytes(const char* type, std::string_view bytes, int width, int height) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
  if (!loader) return nullptr;
  if (width > 0) gdk_pixbuf_loader_set_size(loader, width, height);
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

// Artwork may come with PNG renderings ahead of its SVG text: a rendering of the asked size is
// decoded as it is, which spares loading the SVG renderer; any other size is rendered.
GdkPixbuf* PixbufFromArtwork(std::string_view artwork, int width, int height) {
  while (std::size_t length = PngLength(artwork)) {
    std::string_view png = artwork.substr(0, length);
    artwork.remove_prefix(length);
    // IHDR, the first chunk, holds the width and the height.
    if (length >= 24 && png.substr(12, 4) == "IHDR" &&
        BigEndian32(png, 16) == static_cast<std::uint32_t>(width) &&
        BigEndian32(png, 20) == static_cast<std::uint32_t>(height))
      if (GdkPixbuf* pixbuf = PixbufFromBytes("png", png, 0, 0)) return pixbuf;
  }
  return PixbufFromBytes("svg", artwork, width, height);
}

double DesignPixelFactor() {
  constexpr double kDesignDpi = 96.0;
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return 1.0;
  gtk_settings_get_for_screen(screen);  // the settings set the screen's resolution
  double dpi = gdk_screen_get_resolution(screen);
  return dpi > 0 ? dpi / kDesignDpi : 1.0;
}

int FromDesignPixels(int pixels) {
  if (pixels <= 0) return pixels;  // -1 and 0 keep their meaning: natural size, nothing
  return static_cast<int>(std::lround(pixels * DesignPixelFactor()));
}

std::string DesignPixelsAsPoints(int pixels) {
  // 72 points to the inch, 96 pixels to the inch at design size. to_chars ignores the
  // locale, whose decimal comma CSS would not read.
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, pixels * 0.75).ptr;
  return std::string(text, end) + "pt";
}

}  // namespace gtk

}  // namespace toolkit
