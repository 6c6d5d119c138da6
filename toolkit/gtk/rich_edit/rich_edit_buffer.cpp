/*
 * Carries a rich text document into a GtkTextBuffer and back. Filling clears the buffer, gathers
 * the text of the paragraphs together with ranges counted in characters, inserts that text in one
 * go and then lays tags over it. FormatTags is the state both directions share: it maps formats,
 * fields and paragraph formats to tags, and reading looks the same tags up to rebuild runs.
 * Direction marks and list labels exist for display and have tags of their own, by which reading
 * leaves them out again. Link detection works on whole lines of the finished buffer and records
 * which lines it has searched.
 */
#include "toolkit/gtk/rich_edit/rich_edit_buffer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "richtext/encoding.h"
#include "richtext/rtf_reader.h"
#include "richtext/url_detection.h"

namespace toolkit::gtk {

namespace {

// A NUL leads each part, so that neighbouring parts do not run together: "ab" then "c" gives
// another key than "a" then "bc", as long as the parts hold no NUL themselves.
void AddKeyOf(std::string& key, const richtext::KeptRtf& kept) {
  key += '\0' + kept.rtf;
  for (const auto& font : kept.fonts)
    key += '\0' + std::to_string(font.at) + ' ' + std::to_string(font.charset) + ' ' +
           std::string(font.name.view());
  for (const auto& color : kept.colors)
    key += '\0' + std::to_string(color.at) + ' ' + char(color.color.r) + char(color.color.g) +
           char(color.color.b);
}

// Formats with equal keys share one tag, and reading gives back the format stored with that tag,
// so whatever has to survive the trip through the buffer must be in the key. Protection is left
// out because it has a tag of its own.
std::string KeyOf(const richtext::CharFormat& f) {
  std::string key = f.fontName;
  key += '\0';
  key += std::to_string(f.charset) + ' ' + std::to_string(f.sizeHalfPoints) + ' ';
  // Four flags in one character: bold and underline give 1 + 4, so '5'; all four give 15, which is
  // '?'.
  key += static_cast<char>('0' + f.bold + 2 * f.italic + 4 * f.underline + 8 * f.strike);
  // A format without a colour adds nothing here, while black adds a space and three zero bytes, so
  // the two stay apart.
  if (f.color) key += {' ', char(f.color->r), char(f.color->g), char(f.color->b)};
  if (!f.words.empty()) AddKeyOf(key, f.words.rtf());
  return key;
}

// A point is 96/72 pixels on a 96 DPI screen, where the control's sizes are whole pixels.
// That size goes to Pango in points again, which it scales with the screen's resolution
// (the desktop's DPI and text scale).
double PointSize(int sizeHalfPoints) {
  // Half points times 96/144 are pixels. 17 half points are 11.33 pixels, rounded to 11, which
  // makes 8.25 points instead of 8.5.
  return std::round(sizeHalfPoints * 96.0 / 144.0) * 72.0 / 96.0;
}

// The returned pointer is borrowed: once the creation reference is dropped at the end, the tag
// lives as long as the table holds it.
GtkTextTag* NewFormatTag(GtkTextTagTable* table, const richtext::CharFormat& f) {
  GtkTextTag* tag = gtk_text_tag_new(nullptr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, f.fontName.c_str());
  pango_font_description_set_size(font,
                                  static_cast<int>(PointSize(f.sizeHalfPoints) * PANGO_SCALE));
  // Normal weight, normal style and the absent lines are set outright too, so that the tag decides
  // them itself instead of letting a tag of lower priority or the view's own font show through.
  g_object_set(tag, "font-desc", font, "weight", f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL,
               "style", f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL, "underline",
               f.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE, "strikethrough",
               f.strike ? TRUE : FALSE, nullptr);
  pango_font_description_free(font);
  if (f.color) {
    GdkRGBA rgba{f.color->r / 255.0, f.color->g / 255.0, f.color->b / 255.0, 1.0};
    g_object_set(tag, "foreground-rgba", &rgba, nullptr);
  }
  gtk_text_tag_table_add(table, tag);
  g_object_unref(tag);
  return tag;
}

// Character offsets and what covers them: a format's index; -1 protection; -2 - i field i.
struct TagRange {
  int start, end, tag;
};
constexpr int kProtectRange = -1;
// FieldRange(i) stays above this number for i below 999998. Being the lowest number, it also sorts
// first among toggles at one offset.
constexpr int kListLabelRange = -1000000;  // below every field's
// Field 0 becomes -2 and field 3 becomes -5, clear of the format indexes from 0 up and of
// kProtectRange. The mapping is its own inverse, so FieldOfRange(-5) is 3 again.
int FieldRange(int field) {
  return -2 - field;
}
int FieldOfRange(int tag) {
  return -2 - tag;
}

// The offsets count characters, not bytes, and the text they speak of must already be in the
// buffer. The range's tag number is not read here.
void ApplyTag(GtkTextBuffer* buffer, GtkTextTag* tag, const TagRange& range) {
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_offset(buffer, &start, range.start);
  gtk_text_buffer_get_iter_at_offset(buffer, &end, range.end);
  gtk_text_buffer_apply_tag(buffer, tag, &start, &end);
}

// Any negative number other than kProtectRange is taken for a field, so label and link ranges must
// not be passed in; ApplyAppended puts those tags on itself.
void ApplyRanges(GtkTextBuffer* buffer, const std::vector<TagRange>& ranges,
                 const FormatTags& tags) {
  for (const TagRange& range : ranges) {
    if (range.tag >= 0) {
      ApplyTag(buffer, tags.TagAt(range.tag), range);
    } else if (range.tag == kProtectRange) {
      ApplyTag(buffer, tags.Protect(), range);
    } else {
      const int field = FieldOfRange(range.tag);
      ApplyTag(buffer, tags.FieldTagAt(field), range);
      // A field that is no link carries just its own tag, which has no look, so that reading can
      // find it again.
      if (!tags.LinkOfField(field)) continue;
      ApplyTag(buffer, tags.FieldLink(), range);
      ApplyTag(buffer, tags.NoSpellCheck(), range);
    }
  }
}

// Adds [start, end) to the ranges of `tag`, joining it to the previous one when only
// paragraph breaks lie between.
void AddRange(std::vector<TagRange>& ranges, int start, int end, int tag, int& lastOfTag) {
  // A range that ends at 5 and a next one that starts at 6 become one, with the break at 5 covered
  // as well. Fewer ranges mean fewer tags to apply.
  if (lastOfTag >= 0 && ranges[lastOfTag].end >= start - 1 && ranges[lastOfTag].tag == tag) {
    ranges[lastOfTag].end = end;
    return;
  }
  // The caller keeps this index between calls so that the next range can extend the newest one.
  // Passing -1 always starts a range of its own, as AddLinks does.
  lastOfTag = static_cast<int>(ranges.size());
  ranges.push_back({start, end, tag});
}

// The ranges the tag covers, as character offsets.
void CollectRanges(GtkTextBuffer* buffer, GtkTextTag* tag, int index,
                   std::vector<TagRange>& ranges) {
  GtkTextIter iter;
  gtk_text_buffer_get_start_iter(buffer, &iter);
  // If the tag is not on at the very start, the first toggle found must be one that turns it on. A
  // tag used nowhere adds no range.
  if (!gtk_text_iter_has_tag(&iter, tag) && !gtk_text_iter_forward_to_tag_toggle(&iter, tag))
    return;
  // Each turn begins where the tag turns on and the next toggle is where it turns off. A tag that
  // runs to the end of the buffer leaves the iterator there, and the following search then finds
  // nothing.
  for (;;) {
    int start = gtk_text_iter_get_offset(&iter);
    gtk_text_iter_forward_to_tag_toggle(&iter, tag);
    ranges.push_back({start, gtk_text_iter_get_offset(&iter), index});
    if (!gtk_text_iter_forward_to_tag_toggle(&iter, tag)) return;
  }
}

}  // namespace

// The length in bytes of the paragraph break at `pos`, or 0 if there is none; `pos` must lie
// inside the text. These are the breaks at which GTK splits lines. In "a\r\nb" position 1 gives 2,
// so the pair counts as one break.
std::size_t BreakLength(std::string_view text, std::size_t pos) {
  char c = text[pos];
  if (c == '\n') return 1;
  if (c == '\r') return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
  if (c == '\xE2' && text.substr(pos, 3) == "\xE2\x80\xA9") return 3;  // paragraph separator
  return 0;
}

// Tags made later rank higher in the table, so format tags added by TagFor would cover the link
// colours made here; TagFor raises the links again for that reason.
FormatTags::FormatTags(GtkTextBuffer* buffer) : table_(gtk_text_buffer_get_tag_table(buffer)) {
  protect_ = gtk_text_buffer_create_tag(buffer, nullptr, nullptr);
  link_ = gtk_text_buffer_create_tag(buffer, nullptr, "foreground", "#0000FF", "underline",
                                     PANGO_UNDERLINE_SINGLE, nullptr);
  // The same look as link_, yet a separate tag: DetectLinks strips link_ and finds addresses
  // afresh, whereas a field's link comes from the document and must outlast that.
  fieldLink_ = gtk_text_buffer_create_tag(buffer, nullptr, "foreground", "#0000FF", "underline",
                                          PANGO_UNDERLINE_SINGLE, nullptr);
  // This tag has a name, by which a spell checker can look it up in the table. A name may occur
  // once in a table, so one table can serve one FormatTags.
  noSpellCheck_ =
      gtk_text_buffer_create_tag(buffer, "gtksourceview:context-classes:no-spell-check", nullptr);
  // Without a look of its own; it records which characters FillBuffer put in, so that reading can
  // take them out.
  directionMark_ = gtk_text_buffer_create_tag(buffer, nullptr, nullptr);
  listLabel_ = gtk_text_buffer_create_tag(buffer, nullptr, "editable", FALSE, "foreground",
                                          "#555555", nullptr);
  // Also invisible: it covers lines already searched for addresses, and DetectMissingLinks skips
  // those.
  linksFound_ = gtk_text_buffer_create_tag(buffer, nullptr, nullptr);
}

GtkTextTag* FormatTags::AddField(const richtext::Field& field) {
  GtkTextTag* tag = gtk_text_tag_new(nullptr);
  gtk_text_tag_table_add(table_, tag);
  g_object_unref(tag);
  // The number is taken before the field is stored, so it equals the field's place in fields_.
  fieldIndexByTag_.emplace(tag, FieldCount());
  fields_.push_back({tag, field, richtext::ParseHyperlink(field.instruction)});
  return tag;
}

namespace {

// TagForParagraph hands out one tag and one stored format per key, so two paragraph formats that
// differ in something missing from this key would read back as the same one.
std::string KeyOf(const richtext::ParagraphFormat& format) {
  std::string key = std::to_string(static_cast<int>(format.direction));
  key += format.inTable ? 'T' : '-';
  key += format.rowEnds ? 'R' : '-';
  key += format.nestedRowEnds ? 'N' : '-';
  key += '\0' + format.words;
  AddKeyOf(key, format.listText);
  AddKeyOf(key, format.row);
  AddKeyOf(key, format.kept);
  for (const richtext::KeptAt& kept : format.keptInText) {
    key += '\0' + std::to_string(kept.at);
    AddKeyOf(key, kept.rtf);
  }
  return key;
}

// Where a row's cells begin in pixels: where its definition's \cellx words put the cells
// before them (in twips, 15 a pixel), a little after the line between them.
constexpr int kCellPadding = 4;
// The row "\cellx1500\cellx3000" gives 104 and 204. The last entry stands for the row's right
// edge, since each \cellx names where a cell ends. Positions of zero, below zero or from 2^20
// twips up are left out.
std::vector<int> CellStarts(const std::string& row) {
  std::vector<int> stops;
  for (std::size_t at = row.find("\\cellx"); at != std::string::npos;
       at = row.find("\\cellx", at + 1)) {
    // The word \cellx is six characters long, and its number follows directly.
    const int twips = std::atoi(row.c_str() + at + 6);
    if (twips > 0 && twips < 1 << 20) stops.push_back(twips / 15 + kCellPadding);
  }
  return stops;
}

// A row's tabs go where its cells begin.
PangoTabArray* CellStops(const std::string& row) {
  // The caller frees the array. TRUE makes the positions pixels instead of Pango units, and
  // nullptr leaves the view's default tabs in place.
  const std::vector<int> stops = CellStarts(row);
  if (stops.empty()) return nullptr;
  PangoTabArray* tabs = pango_tab_array_new(static_cast<int>(stops.size()), TRUE);
  for (std::size_t i = 0; i < stops.size(); ++i)
    pango_tab_array_set_tab(tabs, static_cast<int>(i), PANGO_TAB_LEFT, stops[i]);
  return tabs;
}

}  // namespace

// Equal formats get the same tag, and the format stored is the first one met with that key.
// ClearBuffer does not drop these tags, so filling the buffer again finds them ready.
GtkTextTag* FormatTags::TagForParagraph(
    const std::shared_ptr<const richtext::ParagraphFormat>& format) {
  // The index offered is the size before push_back below, which is where a new entry will land;
  // for a key already known it is ignored and the stored index is used.
  auto [it, added] =
      paragraphByKey_.try_emplace(KeyOf(*format), static_cast<int>(paragraphs_.size()));
  if (!added) return paragraphs_[it->second].tag;
  GtkTextTag* tag = gtk_text_tag_new(nullptr);
  if (format->direction != richtext::Direction::kUnmarked) {
    const bool rtl = format->direction == richtext::Direction::kRightToLeft;
    g_object_set(tag, "direction", rtl ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR, nullptr);
  }
  if (format->inTable) {  // a row's cells at stops, lines drawn between them
    // A row definition without usable \cellx words leaves the tabs alone. The tag copies the
    // array, so it is freed here.
    if (PangoTabArray* tabs = CellStops(format->row.rtf)) {
      g_object_set(tag, "tabs", tabs, nullptr);
      pango_tab_array_free(tabs);
    }
  }
  gtk_text_tag_table_add(table_, tag);
  g_object_unref(tag);
  // The way back from tag to format, which ParagraphFormatAt needs when the buffer is read.
  paragraphIndexByTag_.emplace(tag, static_cast<int>(paragraphs_.size()));
  paragraphs_.push_back({tag, format});
  return tag;
}

std::shared_ptr<const richtext::ParagraphFormat> FormatTags::ParagraphFormatAt(
    const GtkTextIter& iter) const {
  if (paragraphs_.empty()) return nullptr;
  GSList* tags = gtk_text_iter_get_tags(&iter);
  std::shared_ptr<const richtext::ParagraphFormat> format;
  // The list belongs to this method but the tags in it do not, so the list alone is freed. A line
  // with no paragraph tag gives nullptr.
  for (GSList* item = tags; item && !format; item = item->next) {
    const auto found = paragraphIndexByTag_.find(static_cast<GtkTextTag*>(item->data));
    if (found != paragraphIndexByTag_.end()) format = paragraphs_[found->second].format;
  }
  g_slist_free(tags);
  return format;
}

// Field tags belong to one document, unlike format and paragraph tags, which are kept. The table
// holds the reference that keeps a field tag alive, so pointers to it must be forgotten once it is
// removed.
void FormatTags::ClearFields() {
  for (const FieldTag& field : fields_) gtk_text_tag_table_remove(table_, field.tag);
  fields_.clear();
  fieldIndexByTag_.clear();
}

int FormatTags::FieldIndexOf(GtkTextTag* tag) const {
  const auto found = fieldIndexByTag_.find(tag);
  return found == fieldIndexByTag_.end() ? -1 : found->second;
}

int FormatTags::FieldIndexAt(const GtkTextIter& iter) const {
  if (fields_.empty()) return -1;
  GSList* tags = gtk_text_iter_get_tags(&iter);
  int index = -1;
  for (GSList* item = tags; item && index < 0; item = item->next)
    index = FieldIndexOf(static_cast<GtkTextTag*>(item->data));
  g_slist_free(tags);
  return index;
}

// A protected format and its unprotected twin share one tag, because protection is laid over the
// text separately. tags_ and formats_ grow together, so one index serves both.
GtkTextTag* FormatTags::TagFor(const richtext::CharFormat& format) {
  richtext::CharFormat unprotected = format;
  unprotected.protect = false;
  auto [it, added] = indexByKey_.try_emplace(KeyOf(unprotected), Count());
  if (!added) return tags_[it->second];
  tags_.push_back(NewFormatTag(table_, unprotected));
  formats_.push_back(unprotected);
  // Links stay blue and underlined over every format.
  gtk_text_tag_set_priority(link_, gtk_text_tag_table_get_size(table_) - 1);
  gtk_text_tag_set_priority(fieldLink_, gtk_text_tag_table_get_size(table_) - 1);
  return tags_.back();
}

int FormatTags::IndexOf(GtkTextTag* tag) const {
  auto it = std::find(tags_.begin(), tags_.end(), tag);
  return it == tags_.end() ? -1 : static_cast<int>(it - tags_.begin());
}

// Goes from the newest format down, because a later tag has the higher priority and is the one
// shown where two overlap. BufferReader::FormatNow uses the same order, so both agree on a
// character's format.
int FormatTags::FormatIndexAt(const GtkTextIter& iter) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (gtk_text_iter_has_tag(&iter, tags_[i])) return i;
  return -1;
}

namespace {

GQuark ObjectQuark() {
  static const GQuark quark = g_quark_from_static_string("tamlo-rich-edit-object");
  return quark;
}

constexpr int kLargestImageSide = 4096;  // pixels; what a hostile picture asks is cut

// Pictures far larger than a list shows are decoded at a size it can show.
void LimitDecodedSize(GdkPixbufLoader* loader, int width, int height, gpointer) {
  if (width <= kLargestImageSide && height <= kLargestImageSide) return;
  const double scale = static_cast<double>(kLargestImageSide) / std::max(width, height);
  gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale)),
                             std::max(1, static_cast<int>(height * scale)));
}

// The caller owns the result. Kinds other than PNG and JPEG, empty data and data the loader
// reports an error for give nullptr, for which NewObjectImage draws a box.
GdkPixbuf* DecodePicture(const richtext::InlineObject& object) {
  const char* type = object.kind == richtext::InlineObject::Kind::kPng    ? "png"
                     : object.kind == richtext::InlineObject::Kind::kJpeg ? "jpeg"
                                                                          : nullptr;
  if (type == nullptr || object.picture.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
  if (loader == nullptr) return nullptr;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(LimitDecodedSize), nullptr);
  const auto* data = reinterpret_cast<const guchar*>(object.picture.data());
  const bool written = gdk_pixbuf_loader_write(loader, data, object.picture.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);  // also after a failed write
  GdkPixbuf* decoded = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the picture it made, so a reference is taken before the loader goes.
  if (decoded != nullptr) g_object_ref(decoded);
  g_object_unref(loader);
  return decoded;
}

// The size in pixels the file gives (15 twips a pixel), else `fallback`; never past the
// largest side.
std::pair<int, int> ShownSize(const richtext::InlineObject& object, std::pair<int, int> fallback) {
  int width = object.widthTwips / 15, height = object.heightTwips / 15;
  // If either side is missing, both come from the fallback, so that a side from the file is never
  // paired with one from the picture. 1440 by 720 twips are 96 by 48 pixels; 1440 by 0 takes the
  // fallback, as does a side under 15 twips.
  if (width <= 0 || height <= 0) std::tie(width, height) = fallback;
  return {std::clamp(width, 1, kLargestImageSide), std::clamp(height, 1, kLargestImageSide)};
}

// A box of the object's size, drawn in the colours of a frame left empty.
GdkPixbuf* NewPlaceholder(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0.92, 0.92, 0.92, 1.0);
  cairo_paint(cr);
  cairo_set_source_rgba(cr, 0.55, 0.55, 0.55, 1.0);
  cairo_set_line_width(cr, 1.0);
  // Half-pixel positions centre the one-pixel line on a row or column of pixels; on whole numbers
  // it would be smeared over two.
  cairo_rectangle(cr, 0.5, 0.5, std::max(0, width - 1), std::max(0, height - 1));
  cairo_move_to(cr, 0.5, 0.5);
  cairo_line_to(cr, width - 0.5, height - 0.5);
  cairo_move_to(cr, width - 0.5, 0.5);
  cairo_line_to(cr, 0.5, height - 0.5);
  cairo_stroke(cr);
  cairo_destroy(cr);
  GdkPixbuf* box = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
  cairo_surface_destroy(surface);
  return box;
}

}  // namespace

// Returns an image the caller owns. The size comes from the file, else from the decoded picture,
// else 32 by 32, and is then narrowed to the limit with its proportions kept: 800 by 600 with a
// limit of 400 becomes 400 by 300. A limit of 0 or less sets none.
GdkPixbuf* NewObjectImage(const richtext::InlineObject& object, int widthLimit) {
  GdkPixbuf* decoded = DecodePicture(object);
  const std::pair<int, int> natural =
      decoded ? std::pair{gdk_pixbuf_get_width(decoded), gdk_pixbuf_get_height(decoded)}
              : std::pair{32, 32};
  auto [width, height] = ShownSize(object, natural);
  if (widthLimit > 0 && width > widthLimit) {
    height = std::max(1, static_cast<int>(static_cast<double>(height) * widthLimit / width));
    width = widthLimit;
  }
  if (decoded == nullptr) return NewPlaceholder(width, height);
  if (width == natural.first && height == natural.second) return decoded;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(decoded, width, height, GDK_INTERP_BILINEAR);
  g_object_unref(decoded);
  // Scaling returns nullptr when memory runs out, and a box of the same size then takes the
  // picture's place.
  return scaled != nullptr ? scaled : NewPlaceholder(width, height);
}

// Works in widget coordinates, so `cr` must be the one for drawing the whole view. It begins at
// the first line in sight and stops below the last, so the cost follows what is visible and not
// the length of the text.
void DrawTableGrids(GtkTextView* view, cairo_t* cr, const FormatTags& tags) {
  if (!tags.HasParagraphTags()) return;
  GdkRectangle shown;
  gtk_text_view_get_visible_rect(view, &shown);
  GtkTextIter line;
  gtk_text_view_get_line_at_y(view, &line, shown.y, nullptr);
  const int left = gtk_text_view_get_left_margin(view);
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0.55, 0.58, 0.62, 1.0);
  cairo_set_line_width(cr, 1.0);
  do {
    int top, height;
    gtk_text_view_get_line_yrange(view, &line, &top, &height);
    if (top > shown.y + shown.height) break;
    const auto format = tags.ParagraphFormatAt(line);
    // In a do-while loop `continue` still evaluates the condition, so these lines are passed over
    // and the walk goes on to the next.
    if (!format || !format->inTable) continue;
    const std::vector<int> starts = CellStarts(format->row.rtf);
    if (starts.empty()) continue;
    int x, y;
    gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_WIDGET, left, top, &x, &y);
    // Taking the padding off turns a cell's text start back into the line before it: starts of 104
    // and 204 draw lines at 100 and 200, inside a frame 200 wide. The paths are gathered here and
    // stroked once after the loop.
    cairo_rectangle(cr, x + 0.5, y + 0.5, starts.back() - kCellPadding, height - 1);
    for (const int start : starts) {
      cairo_move_to(cr, x + start - kCellPadding + 0.5, y);
      cairo_line_to(cr, x + start - kCellPadding + 0.5, y + height);
    }
  } while (gtk_text_iter_forward_line(&line));
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The result is meant as a width limit for images: the 0 given for a view still too narrow to use
// means no limit to NewObjectImage.
int TextWidthOf(GtkTextView* view) {
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(view)) -
                    gtk_text_view_get_left_margin(view) - gtk_text_view_get_right_margin(view) - 8;
  return width > 16 ? width : 0;  // not shown yet
}

int ObjectIndexOf(GdkPixbuf* image) {
  if (image == nullptr) return -1;
  // The number stored on an image starts at 1, so an image without one reads as 0 and becomes -1;
  // number 3 becomes index 2.
  return GPOINTER_TO_INT(g_object_get_qdata(G_OBJECT(image), ObjectQuark())) - 1;
}

// Counts the bytes that begin a character, because GTK's offsets are in characters: "aé" has three
// bytes and counts 2.
int CountCharacters(std::string_view utf8) {
  int count = 0;
  for (char c : utf8) count += !IsContinuationByte(c);
  return count;
}

namespace {

// Appends what GTK accepts of `bytes`: UTF-8 without NUL. GTK refuses a whole text for one
// NUL or one byte that is not UTF-8, so the list would show empty and the next write save it
// so; each such byte stands as U+FFFD instead.
void AppendShowable(std::string& text, std::string_view bytes) {
  // With a length given, the check also fails on a NUL, so text that passes can go in unchanged.
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) {
    text.append(bytes);
    return;
  }
  // For "a", NUL, "b" the loop adds "a" and the replacement character, then drops both bytes from
  // the front; the call after the loop adds "b".
  for (std::size_t nul; (nul = bytes.find('\0')) != std::string_view::npos;) {
    richtext::encoding::AppendCleanUtf8(bytes.substr(0, nul), text);
    text.append("\xEF\xBF\xBD");
    bytes.remove_prefix(nul + 1);
  }
  richtext::encoding::AppendCleanUtf8(bytes, text);
}

}  // namespace

std::string ShowableText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  AppendShowable(text, bytes);
  return text;
}

namespace {

// The direction a text view shows text in: its first letter's (the view's own rule).
PangoDirection ShownDirection(const std::string& text) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return pango_find_base_dir(text.data(), static_cast<int>(text.size()));
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// The mark a paragraph needs to show in the direction its format gives, or nullptr.
const char* DirectionMarkFor(const richtext::ParagraphFormat& format,
                             const richtext::Paragraph& paragraph) {
  if (format.direction == richtext::Direction::kUnmarked) return nullptr;
  const std::string text = paragraph.Text();
  const PangoDirection shown = ShownDirection(text);
  // Text without a letter, such as "123", has no direction of its own. It is left as it is for
  // left to right, but needs the mark for right to left.
  if (format.direction == richtext::Direction::kLeftToRight)
    return shown == PANGO_DIRECTION_RTL ? "\u200E" : nullptr;
  return shown == PANGO_DIRECTION_RTL ? nullptr : "\u200F";
}

// Takes out the marks FillBuffer put before paragraphs.
void DropDirectionMarks(GtkTextBuffer* buffer, const FormatTags& tags,
                        richtext::Document& document) {
  GtkTextIter line;
  for (std::size_t p = 0; p < document.paragraphs.size(); ++p) {
    gtk_text_buffer_get_iter_at_line(buffer, &line, static_cast<int>(p));
    auto& runs = document.paragraphs[p].runs;
    if (!gtk_text_iter_has_tag(&line, tags.DirectionMark()) || runs.empty()) continue;
    runs[0].text.erase(0, 3);  // U+200E and U+200F take three bytes
    // No format tag goes over a mark when it is inserted, so it normally reads as a run of its own
    // and is dropped whole. If the text after it has the same format, both share a run and just
    // the mark's bytes go.
    if (runs[0].text.empty()) runs.erase(runs.begin());
  }
}

}  // namespace

void ClearBuffer(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document) {
  gtk_text_buffer_set_text(buffer, "", 0);
  tags.ClearFields();  // the text that carried them is gone
  // Added in the document's order, so that a run's field number less one is the index of its tag,
  // which AddRuns depends on.
  for (const richtext::Field& field : document.fields) tags.AddField(field);
  tags.header = document.header;
  // Kept so that reading hands back the object itself and not the scaled pixels on show.
  tags.objects = document.objects;
}

namespace {

// Each object's stand-in character becomes the image showing the object.
void PutObjectImages(GtkTextBuffer* buffer, const FormatTags& tags,
                     const std::vector<std::pair<int, std::uint32_t>>& objectOffsets) {
  for (const auto& [offset, object] : objectOffsets) {
    GtkTextIter at, next;
    gtk_text_buffer_get_iter_at_offset(buffer, &at, offset);
    next = at;
    gtk_text_iter_forward_char(&next);
    // GTK sets both iterators to the place of the deletion, so `at` can be used for the insert.
    gtk_text_buffer_delete(buffer, &at, &next);
    GdkPixbuf* image = NewObjectImage(tags.objects[object - 1], tags.pictureWidthLimit);
    // The object's number travels on the image, and ObjectIndexOf reads it back.
    g_object_set_qdata(G_OBJECT(image), ObjectQuark(), GINT_TO_POINTER(object));
    gtk_text_buffer_insert_pixbuf(buffer, &at, image);
    g_object_unref(image);
  }
}

// The bullet or number a list paragraph shows, its tab a blank. Most of a list's paragraphs
// show one of a few; each is read once.
std::string ListLabelOf(const richtext::ParagraphFormat& format,
                        std::unordered_map<std::string, std::string>& labels) {
  if (format.listText.empty()) return {};
  std::string key;
  AddKeyOf(key, format.listText);
  if (const auto found = labels.find(key); found != labels.end()) return found->second;
  std::string label = ShowableText(richtext::ListTextOf(format.listText));
  std::replace(label.begin(), label.end(), '\t', ' ');
  // A newline inside the label would add a line to the buffer, and paragraphs would no longer
  // match lines. A label of "1." and a tab ends up as "1. ", and one without a blank at its end is
  // given one.
  std::erase(label, '\n');
  if (!label.empty() && label.back() != ' ') label += ' ';
  labels.emplace(std::move(key), label);
  return label;
}

// The text of the paragraphs to append and where each tag goes over it, gathered before the
// buffer is touched, so that the text goes in with one insert.
struct AppendedText {
  std::string text;
  int offset = 0;  // in characters, where `text` ends in the buffer
  std::vector<TagRange> formatRanges, protectRanges, fieldRanges, linkRanges;
  std::vector<std::pair<int, GtkTextTag*>> paragraphStarts;  // of paragraphs with a format
  std::vector<int> markOffsets;
  std::vector<std::pair<int, int>> labelRanges;
  std::vector<std::pair<int, std::uint32_t>> objectOffsets;
  std::unordered_map<std::string, std::string> labels;
  // Positions of the newest range in formatRanges, protectRanges and fieldRanges, as AddRange
  // wants them; -1 while there is none.
  int lastFormat = -1, lastProtect = -1, lastField = -1;
};

// A paragraph's format tag, and what it shows before its text: a direction mark, a list label.
void AddParagraphStart(AppendedText& out, FormatTags& tags, const richtext::Paragraph& paragraph) {
  const auto& format = paragraph.format;
  // A plain format gets no tag, so it reads back as no format.
  if (!format || format->IsPlain()) return;
  // Taken before the mark and the label, so that the tag covers the first character of the line,
  // where ParagraphFormatAt looks.
  out.paragraphStarts.emplace_back(out.offset, tags.TagForParagraph(format));
  // The mark has to come before the label, since the view takes a line's direction from the first
  // character that has one.
  if (const char* mark = DirectionMarkFor(*format, paragraph)) {
    out.markOffsets.push_back(out.offset);
    out.text += mark;
    ++out.offset;
  }
  if (const std::string label = ListLabelOf(*format, out.labels); !label.empty()) {
    const int length = CountCharacters(label);
    out.labelRanges.emplace_back(out.offset, out.offset + length);
    out.text += label;
    out.offset += length;
  }
}

// Turns runs into text and ranges without touching the buffer. Each run moves out.offset on by the
// characters added, which keeps it level with out.text.
void AddRuns(AppendedText& out, FormatTags& tags, const richtext::Document& document,
             const richtext::Paragraph& paragraph) {
  for (const richtext::Run& run : paragraph.runs) {
    if (run.text.empty()) continue;
    const std::size_t runByte = out.text.size();
    // Object numbers start at 1. A number past the list is not followed, and the run's text is
    // shown instead.
    if (run.object != 0 && run.object <= tags.objects.size()) {
      out.objectOffsets.emplace_back(out.offset, run.object);
      out.text += "\xEF\xBF\xBC";  // the image takes its place once the text is in
    } else {
      AppendShowable(out.text, run.text);
    }
    // Counts what was appended and not run.text, because cleaning the bytes or standing in for an
    // object can change the number of characters.
    int end = out.offset + CountCharacters(std::string_view(out.text).substr(runByte));
    int index = tags.IndexOf(tags.TagFor(run.format));
    if (out.lastFormat >= 0 && out.formatRanges[out.lastFormat].tag != index) out.lastFormat = -1;
    AddRange(out.formatRanges, out.offset, end, index, out.lastFormat);
    if (run.format.protect)
      AddRange(out.protectRanges, out.offset, end, kProtectRange, out.lastProtect);
    // Field numbers start at 1 as well, with 0 for none; a number past the document's fields
    // leaves the text without a field.
    if (run.field != 0 && run.field <= document.fields.size()) {
      const int field = FieldRange(static_cast<int>(run.field) - 1);
      if (out.lastField >= 0 && out.fieldRanges[out.lastField].tag != field) out.lastField = -1;
      AddRange(out.fieldRanges, out.offset, end, field, out.lastField);
    }
    out.offset = end;
  }
}

// The addresses in the paragraph that starts at `paragraphByte` of the text, at
// `paragraphOffset` characters.
void AddLinks(AppendedText& out, std::size_t paragraphByte, int paragraphOffset) {
  // The mark and the label are part of this text, so the offsets count them too.
  std::string_view paragraph = std::string_view(out.text).substr(paragraphByte);
  std::size_t countedByte = 0;
  int countedOffset = paragraphOffset;
  for (const richtext::UrlSpan& span : richtext::FindUrls(paragraph)) {
    // Spans are in bytes and tags in characters, so the count goes on from the previous span,
    // which needs the spans in ascending order. With the paragraph at offset 10 and "é " before
    // it, a span of bytes 3 to 20 in plain ASCII becomes 12 to 29.
    countedOffset += CountCharacters(paragraph.substr(countedByte, span.begin - countedByte));
    int start = countedOffset;
    countedOffset += CountCharacters(paragraph.substr(span.begin, span.end - span.begin));
    countedByte = span.end;
    // Starting from -1 each time keeps neighbouring addresses apart. The -2 is not read as a
    // field, because ApplyAppended gives these ranges the link tag directly.
    int unusedLast = -1;
    AddRange(out.linkRanges, start, countedOffset, -2, unusedLast);
  }
}

// The tags over the text just inserted: formats, protection, fields, then what is shown only,
// the paragraphs' formats and the links.
void ApplyAppended(GtkTextBuffer* buffer, const FormatTags& tags, const AppendedText& in) {
  ApplyRanges(buffer, in.formatRanges, tags);
  ApplyRanges(buffer, in.protectRanges, tags);
  ApplyRanges(buffer, in.fieldRanges, tags);
  for (const int at : in.markOffsets) ApplyTag(buffer, tags.DirectionMark(), {at, at + 1, 0});
  for (const auto& [from, to] : in.labelRanges) ApplyTag(buffer, tags.ListLabel(), {from, to, 0});
  for (const auto& [start, tag] : in.paragraphStarts) {  // over the text and the break after it
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buffer, &a, start);
    b = a;
    // From the last line this goes to the end of the buffer. An empty paragraph there has nothing
    // to tag, which is why AppendParagraphs keeps its format in emptyLastParagraph.
    gtk_text_iter_forward_line(&b);
    gtk_text_buffer_apply_tag(buffer, tag, &a, &b);
  }
  for (const TagRange& range : in.linkRanges) {
    ApplyTag(buffer, tags.Link(), range);
    ApplyTag(buffer, tags.NoSpellCheck(), range);
  }
}

}  // namespace

// Can be called in pieces after ClearBuffer, in order and without gaps: the break goes before each
// paragraph except number 0, so 0 to 100 and then 100 to 200 gives the same text as 0 to 200. The
// document needs at least one paragraph, as the last one is looked at.
void AppendParagraphs(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document,
                      std::size_t first, std::size_t last, bool detectLinks) {
  AppendedText out;
  // Ranges count from the start of the buffer, so text already there has to be included.
  out.offset = gtk_text_buffer_get_char_count(buffer);
  for (std::size_t p = first; p < last; ++p) {
    if (p > 0) {
      out.text += '\n';
      ++out.offset;
    }
    const std::size_t paragraphByte = out.text.size();
    const int paragraphOffset = out.offset;
    AddParagraphStart(out, tags, document.paragraphs[p]);
    AddRuns(out, tags, document, document.paragraphs[p]);
    if (detectLinks) AddLinks(out, paragraphByte, paragraphOffset);
  }
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_insert(buffer, &end, out.text.data(), static_cast<int>(out.text.size()));
  PutObjectImages(buffer, tags, out.objectOffsets);
  if (last == document.paragraphs.size()) {  // what is typed on an empty last line
    const richtext::Paragraph& final = document.paragraphs.back();
    // Set to nullptr when the last paragraph has text, so that the format of an earlier document
    // does not linger.
    tags.emptyLastParagraph = final.runs.empty() ? final.format : nullptr;
  }
  ApplyAppended(buffer, tags, out);
}

void FillBuffer(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document,
                bool detectLinks) {
  ClearBuffer(buffer, tags, document);
  AppendParagraphs(buffer, tags, document, 0, document.paragraphs.size(), detectLinks);
}

namespace {

bool ShownOnly(const GtkTextIter& iter, const FormatTags& tags) {
  return gtk_text_iter_has_tag(&iter, tags.DirectionMark()) ||
         gtk_text_iter_has_tag(&iter, tags.ListLabel());
}

// The next character from `iter` on that a direction mark or a list label covers, or the end.
GtkTextIter NextShownOnly(GtkTextIter iter, const FormatTags& tags, const GtkTextIter& end) {
  if (ShownOnly(iter, tags)) return iter;
  // Neither tag is on at this point, so the next toggle of each is where it turns on, and the
  // nearer one wins.
  GtkTextIter mark = iter, label = iter;
  if (!gtk_text_iter_forward_to_tag_toggle(&mark, tags.DirectionMark())) mark = end;
  if (!gtk_text_iter_forward_to_tag_toggle(&label, tags.ListLabel())) label = end;
  return gtk_text_iter_compare(&mark, &label) < 0 ? mark : label;
}

}  // namespace

// Copies the stretches between marks and labels and steps over those. Unlike the slice that
// BufferReader takes, this text leaves images out, so positions in it are not buffer offsets.
std::string DocumentText(GtkTextBuffer* buffer, const FormatTags& tags) {
  GtkTextIter at, end;
  gtk_text_buffer_get_bounds(buffer, &at, &end);
  std::string text;
  while (!gtk_text_iter_equal(&at, &end)) {
    GtkTextIter stop = NextShownOnly(at, tags, end);
    gchar* piece = gtk_text_buffer_get_text(buffer, &at, &stop, TRUE);
    text += piece;
    g_free(piece);
    at = stop;
    while (!gtk_text_iter_equal(&at, &end) && ShownOnly(at, tags)) gtk_text_iter_forward_char(&at);
  }
  return text;
}

namespace {

// Offsets where a tag of the document turns on (+1) or off (-1), in order: list labels,
// formats, protection and fields.
std::vector<std::tuple<int, int, int>> TagToggles(GtkTextBuffer* buffer, const FormatTags& tags) {
  std::vector<TagRange> ranges;
  CollectRanges(buffer, tags.ListLabel(), kListLabelRange, ranges);
  for (int i = 0; i < tags.Count(); ++i) CollectRanges(buffer, tags.TagAt(i), i, ranges);
  CollectRanges(buffer, tags.Protect(), kProtectRange, ranges);
  for (int i = 0; i < tags.FieldCount(); ++i)
    CollectRanges(buffer, tags.FieldTagAt(i), FieldRange(i), ranges);
  std::vector<std::tuple<int, int, int>> toggles;
  toggles.reserve(ranges.size() * 2);
  for (const TagRange& r : ranges) {
    toggles.emplace_back(r.start, r.tag, +1);
    toggles.emplace_back(r.end, r.tag, -1);
  }
  std::sort(toggles.begin(), toggles.end());
  return toggles;
}

// The buffer's text read into a document: a run ends where the format, the field or the
// protection changes; list labels are left out; an image is the object it shows.
class BufferReader {
 public:
  BufferReader(GtkTextBuffer* buffer, const FormatTags& tags, const richtext::CharFormat& untagged)
      : buffer_(buffer),
        tags_(tags),
        untagged_(untagged),
        toggles_(TagToggles(buffer, tags)),
        active_(static_cast<std::size_t>(tags.Count()), 0),
        activeFields_(static_cast<std::size_t>(tags.FieldCount()), 0),
        numberOfField_(activeFields_.size(), 0),
        numberOfObject_(tags.objects.size(), 0) {}

  richtext::Document Read();

  // What WalkParagraphs hands over.
  void At(std::size_t pos, int offset) {
    offset_ = offset;
    TakeToggles(pos);
  }
  void Break(std::size_t pos, std::size_t next);
  void Character(std::size_t start, std::size_t end);
  void End(std::size_t size) { CloseRun(size); }

 private:
  void TakeToggles(std::size_t pos);
  richtext::CharFormat FormatNow() const;
  std::uint32_t FieldNow();
  std::uint32_t ObjectAt(int offset);
  void CloseRun(std::size_t end);
  void ReadParagraphFormats();

  GtkTextBuffer* buffer_;
  // Held by reference, as is the untagged format, so both must outlive the reader.
  const FormatTags& tags_;
  const richtext::CharFormat& untagged_;
  std::vector<std::tuple<int, int, int>> toggles_;
  // How many ranges of each format or field are open at the current offset.
  std::vector<int> active_, activeFields_;
  // 0 until the field is first met.
  std::vector<std::uint32_t> numberOfField_;   // in the document read
  std::vector<std::uint32_t> numberOfObject_;  // likewise
  int protectDepth_ = 0, labelDepth_ = 0;
  richtext::Document document_;
  // Points at a local of Read and is set just while the walk runs.
  const std::string* text_ = nullptr;
  richtext::CharFormat current_;
  std::uint32_t currentField_ = 0;
  // runStart_ is the byte where the open run begins; next_ is the first toggle not yet taken.
  std::size_t runStart_ = 0, next_ = 0;
  int offset_ = 0;
};

richtext::CharFormat BufferReader::FormatNow() const {
  richtext::CharFormat format = untagged_;
  for (int i = tags_.Count() - 1; i >= 0; --i)
    if (active_[i] > 0) {
      format = tags_.FormatAt(i);
      break;
    }
  // The stored formats are unprotected, so protection is put back from its own ranges.
  format.protect = protectDepth_ > 0;
  return format;
}

// Fields do not overlap: the one covering the text, numbered as the document meets them.
std::uint32_t BufferReader::FieldNow() {
  for (std::size_t i = 0; i < activeFields_.size(); ++i) {
    if (activeFields_[i] <= 0) continue;
    // Numbers are given on first meeting, so a field whose text was deleted does not reach the
    // document: if the first and third tags remain, they become 1 and 2.
    if (numberOfField_[i] == 0) {
      document_.fields.push_back(tags_.FieldAt(static_cast<int>(i)));
      numberOfField_[i] = static_cast<std::uint32_t>(document_.fields.size());
    }
    return numberOfField_[i];
  }
  return 0;
}

// The document's number for the object the image at `offset` shows; 0 where there is none.
std::uint32_t BufferReader::ObjectAt(int offset) {
  GtkTextIter iter;
  gtk_text_buffer_get_iter_at_offset(buffer_, &iter, offset);
  const int index = ObjectIndexOf(gtk_text_iter_get_pixbuf(&iter));
  // An image without a number, or with one past this buffer's objects, is not an object here, and
  // its character stays ordinary text.
  if (index < 0 || static_cast<std::size_t>(index) >= numberOfObject_.size()) return 0;
  // Two images that show the same object share one entry in the document.
  if (numberOfObject_[index] == 0) {
    document_.objects.push_back(tags_.objects[index]);
    numberOfObject_[index] = static_cast<std::uint32_t>(document_.objects.size());
  }
  return numberOfObject_[index];
}

// An empty stretch adds no run. runStart_ is not moved here, so each caller that goes on reading
// has to set it.
void BufferReader::CloseRun(std::size_t end) {
  if (end > runStart_)
    document_.paragraphs.back().runs.push_back(
        {text_->substr(runStart_, end - runStart_), current_, currentField_});
}

// The tags that turn on or off at the current offset; a new run where the text's format or
// field changes with them.
void BufferReader::TakeToggles(std::size_t pos) {
  // Where nothing turns on or off, the format need not be worked out again.
  if (next_ >= toggles_.size() || std::get<0>(toggles_[next_]) > offset_) return;
  // Everything at this offset is taken before the comparison below, so a format that ends where
  // another begins makes one cut, and one that ends and begins again in the same place makes none.
  for (; next_ < toggles_.size() && std::get<0>(toggles_[next_]) <= offset_; ++next_) {
    auto [at, tag, change] = toggles_[next_];
    if (tag >= 0) {
      active_[tag] += change;
    } else if (tag == kProtectRange) {
      protectDepth_ += change;
    } else if (tag == kListLabelRange) {
      labelDepth_ += change;
    } else {
      activeFields_[FieldOfRange(tag)] += change;
    }
  }
  richtext::CharFormat now = FormatNow();
  const std::uint32_t field = FieldNow();
  if (!(now == current_) || field != currentField_) {
    CloseRun(pos);
    runStart_ = pos;
    current_ = now;
    currentField_ = field;
  }
}

// The bytes of the break, from `pos` to `next`, go into neither paragraph.
void BufferReader::Break(std::size_t pos, std::size_t next) {
  CloseRun(pos);
  document_.paragraphs.emplace_back();
  runStart_ = next;
}

// A list's label is shown, not part of the document; an image is a run of its own.
void BufferReader::Character(std::size_t start, std::size_t end) {
  if (labelDepth_ > 0) {
    // Closes what was read before the label, then moves the start past this character, so that no
    // part of the label enters a run.
    CloseRun(start);
    runStart_ = end;
  } else if (text_->compare(start, end - start, "\xEF\xBF\xBC") == 0) {
    // A character that stands for no known object falls through and stays in the run around it.
    if (const std::uint32_t object = ObjectAt(offset_)) {
      CloseRun(start);
      document_.paragraphs.back().runs.push_back(
          {text_->substr(start, end - start), current_, currentField_, object});
      runStart_ = end;
    }
  }
}

void BufferReader::ReadParagraphFormats() {
  GtkTextIter line;
  for (std::size_t p = 0; p < document_.paragraphs.size(); ++p) {
    // Counts on the walk splitting the text at the same breaks as GTK, so that paragraph p is line
    // p.
    gtk_text_buffer_get_iter_at_line(buffer_, &line, static_cast<int>(p));
    document_.paragraphs[p].format = tags_.ParagraphFormatAt(line);
  }
  DropDirectionMarks(buffer_, tags_, document_);
}

// Good for one call per reader, since the document is moved out at the end and the toggles are
// used up.
richtext::Document BufferReader::Read() {
  GtkTextIter begin, finish;
  gtk_text_buffer_get_bounds(buffer_, &begin, &finish);
  // A slice holds U+FFFC where an image is, so that offsets count images too.
  gchar* raw = gtk_text_buffer_get_slice(buffer_, &begin, &finish, TRUE);
  const std::string text(raw);
  g_free(raw);
  text_ = &text;
  document_.paragraphs.clear();
  document_.paragraphs.emplace_back();
  // No toggle has been taken yet, so this is the untagged format; tags that begin at offset 0 come
  // in with the walk's first step.
  current_ = FormatNow();
  currentField_ = 0;
  WalkParagraphs(text, *this);
  text_ = nullptr;
  document_.header = tags_.header;
  if (tags_.HasParagraphTags()) ReadParagraphFormats();
  // An empty last line has no character to carry a tag, so its format comes from where
  // AppendParagraphs kept it.
  if (document_.paragraphs.back().runs.empty() && !document_.paragraphs.back().format)
    document_.paragraphs.back().format = tags_.emptyLastParagraph;
  document_.Normalize();
  return std::move(document_);
}

}  // namespace

richtext::Document ReadBuffer(GtkTextBuffer* buffer, const FormatTags& tags,
                              const richtext::CharFormat& untagged) {
  return BufferReader(buffer, tags, untagged).Read();
}

namespace {

// Field links in [start, end) keep the spell checker away after addresses were marked again.
void KeepFieldLinksUnchecked(GtkTextBuffer* buffer, const FormatTags& tags, GtkTextIter start,
                             const GtkTextIter& end) {
  GtkTextTag* look = tags.FieldLink();
  if (!gtk_text_iter_has_tag(&start, look) && !gtk_text_iter_forward_to_tag_toggle(&start, look))
    return;
  while (gtk_text_iter_compare(&start, &end) < 0) {
    // A field link that begins before `end` is tagged up to its own end, even if that lies further
    // on.
    GtkTextIter stop = start;
    gtk_text_iter_forward_to_tag_toggle(&stop, look);
    gtk_text_buffer_apply_tag(buffer, tags.NoSpellCheck(), &start, &stop);
    start = stop;
    if (!gtk_text_iter_forward_to_tag_toggle(&start, look)) return;
  }
}

}  // namespace

// Both lines are included. The old marks are taken off first, so that an address edited into plain
// text loses its look.
void DetectLinks(GtkTextBuffer* buffer, const FormatTags& tags, int firstLine, int lastLine) {
  GtkTextTag* link = tags.Link();
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_line(buffer, &start, std::max(firstLine, 0));
  gtk_text_buffer_get_iter_at_line(buffer, &end, lastLine);
  // From an iterator already at a line's end, GTK would go to the end of the next line, so that
  // case is left out here and in the loop below.
  if (!gtk_text_iter_ends_line(&end)) gtk_text_iter_forward_to_line_end(&end);
  gtk_text_buffer_remove_tag(buffer, link, &start, &end);
  gtk_text_buffer_remove_tag(buffer, tags.NoSpellCheck(), &start, &end);
  for (int line = gtk_text_iter_get_line(&start); line <= gtk_text_iter_get_line(&end); ++line) {
    GtkTextIter lineStart, lineEnd;
    gtk_text_buffer_get_iter_at_line(buffer, &lineStart, line);
    lineEnd = lineStart;
    if (!gtk_text_iter_ends_line(&lineEnd)) gtk_text_iter_forward_to_line_end(&lineEnd);
    gchar* raw = gtk_text_buffer_get_slice(buffer, &lineStart, &lineEnd, TRUE);
    std::string text(raw);
    g_free(raw);
    for (const richtext::UrlSpan& span : richtext::FindUrls(text)) {
      GtkTextIter a, b;
      gtk_text_buffer_get_iter_at_line_index(buffer, &a, line, static_cast<int>(span.begin));
      gtk_text_buffer_get_iter_at_line_index(buffer, &b, line, static_cast<int>(span.end));
      gtk_text_buffer_apply_tag(buffer, link, &a, &b);
      gtk_text_buffer_apply_tag(buffer, tags.NoSpellCheck(), &a, &b);
    }
  }
  // Applying and removing tags leaves the text alone, so `start` and `end` are still valid here.
  KeepFieldLinksUnchecked(buffer, tags, start, end);
  // An empty line has nothing but its break to carry the tag that DetectMissingLinks looks for at
  // the line's start.
  gtk_text_iter_forward_line(&end);  // the break too, so that the lines found join up
  gtk_text_buffer_apply_tag(buffer, tags.LinksFound(), &start, &end);
}

// Searches just the lines not searched before and joins neighbours into one call: if 2 and 3 are
// missing among 0 to 5, DetectLinks runs once, for 2 to 3.
void DetectMissingLinks(GtkTextBuffer* buffer, const FormatTags& tags, int firstLine,
                        int lastLine) {
  lastLine = std::min(lastLine, gtk_text_buffer_get_line_count(buffer) - 1);
  int missingFrom = -1;
  // Goes one line past the last, where nothing counts as missing, so that a stretch reaching the
  // last line is closed too.
  for (int line = std::max(firstLine, 0); line <= lastLine + 1; ++line) {
    bool missing = false;
    if (line <= lastLine) {
      GtkTextIter start;
      gtk_text_buffer_get_iter_at_line(buffer, &start, line);
      // An empty last line can hold no tag and would count as missing on each call, so it is
      // passed over.
      missing = !gtk_text_iter_is_end(&start) && !gtk_text_iter_has_tag(&start, tags.LinksFound());
    }
    if (missing && missingFrom < 0) missingFrom = line;
    if (!missing && missingFrom >= 0) {
      DetectLinks(buffer, tags, missingFrom, line - 1);
      missingFrom = -1;
    }
  }
}

// With the record of searched lines gone, the next DetectMissingLinks looks at them again. Links
// from fields keep their look, because they come from the document.
void ForgetLinks(GtkTextBuffer* buffer, const FormatTags& tags) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gtk_text_buffer_remove_tag(buffer, tags.Link(), &start, &end);
  gtk_text_buffer_remove_tag(buffer, tags.LinksFound(), &start, &end);
}

}  // namespace toolkit::gtk
