#include "toolkit/gtk/rich_edit/rich_edit_buffer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "richtext/encoding.h"
#include "richtext/url_detection.h"

namespace toolkit::gtk {

namespace {

std::string KeyOf(const richtext::CharFormat& f) {
  std::string key = f.fontName;
  key += '\0';
  key += std::to_string(f.charset) + ' ' + std::to_string(f.sizeHalfPoints) + ' ';
  key += static_cast<char>('0' + f.bold + 2 * f.italic + 4 * f.underline + 8 * f.strike);
  if (f.color) key += {' ', char(f.color->r), char(f.color->g), char(f.color->b)};
  return key;
}

// A point is 96/72 pixels on a 96 DPI screen, where the control's sizes are whole pixels.
// That size goes to Pango in points again, which it scales with the screen's resolution
// (the desktop's DPI and text scale).
double PointSize(int sizeHalfPoints) {
  return std::round(sizeHalfPoints * 96.0 / 144.0) * 72.0 / 96.0;
}

GtkTextTag* NewFormatTag(GtkTextTagTable* table, const richtext::CharFormat& f) {
  GtkTextTag* tag = gtk_text_tag_new(nullptr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, f.fontName.c_str());
  pango_font_description_set_size(font,
                                  static_cast<int>(PointSize(f.sizeHalfPoints) * PANGO_SCALE));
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

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Character offsets and what covers them: a format's index; -1 protection; -2 - i field i.
struct TagRange {
  int start, end, tag;
};
constexpr int kProtectRange = -1;
int FieldRange(int field) {
  return -2 - field;
}
int FieldOfRange(int tag) {
  return -2 - tag;
}

void ApplyTag(GtkTextBuffer* buffer, GtkTextTag* tag, const TagRange& range) {
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_offset(buffer, &start, range.start);
  gtk_text_buffer_get_iter_at_offset(buffer, &end, range.end);
  gtk_text_buffer_apply_tag(buffer, tag, &start, &end);
}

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
      if (!tags.LinkOfField(field)) continue;
      ApplyTag(buffer, tags.FieldLink(), range);
      ApplyTag(buffer, tags.NoSpellCheck(), range);
    }
  }
}

// Adds [start, end) to the ranges of `tag`, joining it to the previous one when only
// paragraph breaks lie between.
void AddRange(std::vector<TagRange>& ranges, int start, int end, int tag, int& lastOfTag) {
  if (lastOfTag >= 0 && ranges[lastOfTag].end >= start - 1 && ranges[lastOfTag].tag == tag) {
    ranges[lastOfTag].end = end;
    return;
  }
  lastOfTag = static_cast<int>(ranges.size());
  ranges.push_back({start, end, tag});
}

// The ranges the tag covers, as character offsets.
void CollectRanges(GtkTextBuffer* buffer, GtkTextTag* tag, int index,
                   std::vector<TagRange>& ranges) {
  GtkTextIter iter;
  gtk_text_buffer_get_start_iter(buffer, &iter);
  if (!gtk_text_iter_has_tag(&iter, tag) && !gtk_text_iter_forward_to_tag_toggle(&iter, tag))
    return;
  for (;;) {
    int start = gtk_text_iter_get_offset(&iter);
    gtk_text_iter_forward_to_tag_toggle(&iter, tag);
    ranges.push_back({start, gtk_text_iter_get_offset(&iter), index});
    if (!gtk_text_iter_forward_to_tag_toggle(&iter, tag)) return;
  }
}

// Length in bytes of a paragraph break starting at `pos`, or 0.
std::size_t BreakLength(std::string_view text, std::size_t pos) {
  char c = text[pos];
  if (c == '\n') return 1;
  if (c == '\r') return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
  if (c == '\xE2' && text.substr(pos, 3) == "\xE2\x80\xA9") return 3;  // paragraph separator
  return 0;
}

}  // namespace

FormatTags::FormatTags(GtkTextBuffer* buffer) : table_(gtk_text_buffer_get_tag_table(buffer)) {
  protect_ = gtk_text_buffer_create_tag(buffer, nullptr, nullptr);
  link_ = gtk_text_buffer_create_tag(buffer, nullptr, "foreground", "#0000FF", "underline",
                                     PANGO_UNDERLINE_SINGLE, nullptr);
  fieldLink_ = gtk_text_buffer_create_tag(buffer, nullptr, "foreground", "#0000FF", "underline",
                                          PANGO_UNDERLINE_SINGLE, nullptr);
  noSpellCheck_ =
      gtk_text_buffer_create_tag(buffer, "gtksourceview:context-classes:no-spell-check", nullptr);
  directionMark_ = gtk_text_buffer_create_tag(buffer, nullptr, nullptr);
  linksFound_ = gtk_text_buffer_create_tag(buffer, nullptr, nullptr);
}

GtkTextTag* FormatTags::AddField(const richtext::Field& field) {
  GtkTextTag* tag = gtk_text_tag_new(nullptr);
  gtk_text_tag_table_add(table_, tag);
  g_object_unref(tag);
  fieldIndexByTag_.emplace(tag, FieldCount());
  fields_.push_back({tag, field, richtext::ParseHyperlink(field.instruction)});
  return tag;
}

namespace {

std::string KeyOf(const richtext::ParagraphFormat& format) {
  std::string key = std::to_string(static_cast<int>(format.direction));
  key += '\0' + format.words + '\0' + format.listText.rtf;
  for (const auto& font : format.listText.fonts)
    key += '\0' + std::to_string(font.at) + ' ' + std::to_string(font.charset) + ' ' +
           std::string(font.name.view());
  return key;
}

}  // namespace

GtkTextTag* FormatTags::TagForParagraph(
    const std::shared_ptr<const richtext::ParagraphFormat>& format) {
  auto [it, added] =
      paragraphByKey_.try_emplace(KeyOf(*format), static_cast<int>(paragraphs_.size()));
  if (!added) return paragraphs_[it->second].tag;
  GtkTextTag* tag = gtk_text_tag_new(nullptr);
  if (format->direction != richtext::Direction::kUnmarked) {
    const bool rtl = format->direction == richtext::Direction::kRightToLeft;
    g_object_set(tag, "direction", rtl ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR, nullptr);
  }
  gtk_text_tag_table_add(table_, tag);
  g_object_unref(tag);
  paragraphIndexByTag_.emplace(tag, static_cast<int>(paragraphs_.size()));
  paragraphs_.push_back({tag, format});
  return tag;
}

std::shared_ptr<const richtext::ParagraphFormat> FormatTags::ParagraphFormatAt(
    const GtkTextIter& iter) const {
  if (paragraphs_.empty()) return nullptr;
  GSList* tags = gtk_text_iter_get_tags(&iter);
  std::shared_ptr<const richtext::ParagraphFormat> format;
  for (GSList* item = tags; item && !format; item = item->next) {
    const auto found = paragraphIndexByTag_.find(static_cast<GtkTextTag*>(item->data));
    if (found != paragraphIndexByTag_.end()) format = paragraphs_[found->second].format;
  }
  g_slist_free(tags);
  return format;
}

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

int FormatTags::FormatIndexAt(const GtkTextIter& iter) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (gtk_text_iter_has_tag(&iter, tags_[i])) return i;
  return -1;
}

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
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) {
    text.append(bytes);
    return;
  }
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
    if (runs[0].text.empty()) runs.erase(runs.begin());
  }
}

}  // namespace

void ClearBuffer(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document) {
  gtk_text_buffer_set_text(buffer, "", 0);
  tags.ClearFields();  // the text that carried them is gone
  for (const richtext::Field& field : document.fields) tags.AddField(field);
  tags.listTables = document.listTables;
}

void AppendParagraphs(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document,
                      std::size_t first, std::size_t last, bool detectLinks) {
  std::string text;
  std::vector<TagRange> formatRanges, protectRanges, fieldRanges, linkRanges;
  std::vector<std::pair<int, GtkTextTag*>> paragraphStarts;  // of paragraphs with a format
  std::vector<int> markOffsets;
  int lastFormat = -1, lastProtect = -1, lastField = -1, unusedLast = -1;
  int offset = gtk_text_buffer_get_char_count(buffer);
  for (std::size_t p = first; p < last; ++p) {
    if (p > 0) {
      text += '\n';
      ++offset;
    }
    std::size_t paragraphByte = text.size();
    int paragraphOffset = offset;
    if (const auto& format = document.paragraphs[p].format; format && !format->IsPlain()) {
      paragraphStarts.emplace_back(offset, tags.TagForParagraph(format));
      if (const char* mark = DirectionMarkFor(*format, document.paragraphs[p])) {
        markOffsets.push_back(offset);
        text += mark;
        ++offset;
      }
    }
    for (const richtext::Run& run : document.paragraphs[p].runs) {
      if (run.text.empty()) continue;
      const std::size_t runByte = text.size();
      AppendShowable(text, run.text);
      int end = offset + CountCharacters(std::string_view(text).substr(runByte));
      int index = tags.IndexOf(tags.TagFor(run.format));
      if (lastFormat >= 0 && formatRanges[lastFormat].tag != index) lastFormat = -1;
      AddRange(formatRanges, offset, end, index, lastFormat);
      if (run.format.protect) AddRange(protectRanges, offset, end, kProtectRange, lastProtect);
      if (run.field != 0 && run.field <= document.fields.size()) {
        const int field = FieldRange(static_cast<int>(run.field) - 1);
        if (lastField >= 0 && fieldRanges[lastField].tag != field) lastField = -1;
        AddRange(fieldRanges, offset, end, field, lastField);
      }
      offset = end;
    }
    if (!detectLinks) continue;
    std::string_view paragraph = std::string_view(text).substr(paragraphByte);
    std::size_t countedByte = 0;
    int countedOffset = paragraphOffset;
    for (const richtext::UrlSpan& span : richtext::FindUrls(paragraph)) {
      countedOffset += CountCharacters(paragraph.substr(countedByte, span.begin - countedByte));
      int start = countedOffset;
      countedOffset += CountCharacters(paragraph.substr(span.begin, span.end - span.begin));
      countedByte = span.end;
      unusedLast = -1;
      AddRange(linkRanges, start, countedOffset, -2, unusedLast);
    }
  }
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_insert(buffer, &end, text.data(), static_cast<int>(text.size()));
  ApplyRanges(buffer, formatRanges, tags);
  ApplyRanges(buffer, protectRanges, tags);
  ApplyRanges(buffer, fieldRanges, tags);
  if (last == document.paragraphs.size()) {  // what is typed on an empty last line
    const richtext::Paragraph& final = document.paragraphs.back();
    tags.emptyLastParagraph = final.runs.empty() ? final.format : nullptr;
  }
  for (const int at : markOffsets) ApplyTag(buffer, tags.DirectionMark(), {at, at + 1, 0});
  for (const auto& [start, tag] : paragraphStarts) {  // over the text and the break after it
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buffer, &a, start);
    b = a;
    gtk_text_iter_forward_line(&b);
    gtk_text_buffer_apply_tag(buffer, tag, &a, &b);
  }
  for (const TagRange& range : linkRanges) {
    ApplyTag(buffer, tags.Link(), range);
    ApplyTag(buffer, tags.NoSpellCheck(), range);
  }
}

void FillBuffer(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document,
                bool detectLinks) {
  ClearBuffer(buffer, tags, document);
  AppendParagraphs(buffer, tags, document, 0, document.paragraphs.size(), detectLinks);
}

std::string DocumentText(GtkTextBuffer* buffer, const FormatTags& tags) {
  GtkTextIter at, end;
  gtk_text_buffer_get_bounds(buffer, &at, &end);
  std::string text;
  while (!gtk_text_iter_equal(&at, &end)) {
    GtkTextIter stop = at;  // the next direction mark, or the end
    if (!gtk_text_iter_has_tag(&stop, tags.DirectionMark()) &&
        !gtk_text_iter_forward_to_tag_toggle(&stop, tags.DirectionMark()))
      stop = end;
    gchar* piece = gtk_text_buffer_get_text(buffer, &at, &stop, TRUE);
    text += piece;
    g_free(piece);
    at = stop;
    if (gtk_text_iter_has_tag(&at, tags.DirectionMark())) gtk_text_iter_forward_char(&at);
  }
  return text;
}

richtext::Document ReadBuffer(GtkTextBuffer* buffer, const FormatTags& tags,
                              const richtext::CharFormat& untagged) {
  GtkTextIter begin, finish;
  gtk_text_buffer_get_bounds(buffer, &begin, &finish);
  gchar* raw = gtk_text_buffer_get_text(buffer, &begin, &finish, TRUE);
  std::string text(raw);
  g_free(raw);

  std::vector<TagRange> ranges;
  for (int i = 0; i < tags.Count(); ++i) CollectRanges(buffer, tags.TagAt(i), i, ranges);
  CollectRanges(buffer, tags.Protect(), kProtectRange, ranges);
  for (int i = 0; i < tags.FieldCount(); ++i)
    CollectRanges(buffer, tags.FieldTagAt(i), FieldRange(i), ranges);
  // Offsets where a tag turns on (+) or off (-), in order.
  std::vector<std::tuple<int, int, int>> toggles;
  toggles.reserve(ranges.size() * 2);
  for (const TagRange& r : ranges) {
    toggles.emplace_back(r.start, r.tag, +1);
    toggles.emplace_back(r.end, r.tag, -1);
  }
  std::sort(toggles.begin(), toggles.end());

  std::vector<int> active(static_cast<std::size_t>(tags.Count()), 0);
  std::vector<int> activeFields(static_cast<std::size_t>(tags.FieldCount()), 0);
  std::vector<std::uint32_t> numberOfField(activeFields.size(), 0);  // in the document read
  int protectDepth = 0;
  auto formatNow = [&] {
    richtext::CharFormat format = untagged;
    for (int i = tags.Count() - 1; i >= 0; --i)
      if (active[i] > 0) {
        format = tags.FormatAt(i);
        break;
      }
    format.protect = protectDepth > 0;
    return format;
  };

  richtext::Document document;
  document.paragraphs.clear();
  document.paragraphs.emplace_back();
  // Fields do not overlap: the one covering the text, numbered as the document meets them.
  auto fieldNow = [&]() -> std::uint32_t {
    for (std::size_t i = 0; i < activeFields.size(); ++i) {
      if (activeFields[i] <= 0) continue;
      if (numberOfField[i] == 0) {
        document.fields.push_back(tags.FieldAt(static_cast<int>(i)));
        numberOfField[i] = static_cast<std::uint32_t>(document.fields.size());
      }
      return numberOfField[i];
    }
    return 0;
  };
  richtext::CharFormat current = formatNow();
  std::uint32_t currentField = 0;
  std::size_t runStart = 0, next = 0;
  auto closeRun = [&](std::size_t end) {
    if (end > runStart)
      document.paragraphs.back().runs.push_back(
          {text.substr(runStart, end - runStart), current, currentField});
  };
  int offset = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (next < toggles.size() && std::get<0>(toggles[next]) <= offset) {
      for (; next < toggles.size() && std::get<0>(toggles[next]) <= offset; ++next) {
        auto [at, tag, change] = toggles[next];
        if (tag >= 0) {
          active[tag] += change;
        } else if (tag == kProtectRange) {
          protectDepth += change;
        } else {
          activeFields[FieldOfRange(tag)] += change;
        }
      }
      richtext::CharFormat now = formatNow();
      const std::uint32_t field = fieldNow();
      if (!(now == current) || field != currentField) {
        closeRun(pos);
        runStart = pos;
        current = now;
        currentField = field;
      }
    }
    if (std::size_t breakLength = BreakLength(text, pos)) {
      closeRun(pos);
      document.paragraphs.emplace_back();
      pos += breakLength;
      offset += breakLength == 2 ? 2 : 1;
      runStart = pos;
      continue;
    }
    ++pos;
    while (pos < text.size() && IsContinuationByte(text[pos])) ++pos;
    ++offset;
  }
  closeRun(text.size());
  document.listTables = tags.listTables;
  if (tags.HasParagraphTags()) {
    GtkTextIter line;
    for (std::size_t p = 0; p < document.paragraphs.size(); ++p) {
      gtk_text_buffer_get_iter_at_line(buffer, &line, static_cast<int>(p));
      document.paragraphs[p].format = tags.ParagraphFormatAt(line);
    }
    DropDirectionMarks(buffer, tags, document);
  }
  if (document.paragraphs.back().runs.empty() && !document.paragraphs.back().format)
    document.paragraphs.back().format = tags.emptyLastParagraph;
  document.Normalize();
  return document;
}

namespace {

// Field links in [start, end) keep the spell checker away after addresses were marked again.
void KeepFieldLinksUnchecked(GtkTextBuffer* buffer, const FormatTags& tags, GtkTextIter start,
                             const GtkTextIter& end) {
  GtkTextTag* look = tags.FieldLink();
  if (!gtk_text_iter_has_tag(&start, look) && !gtk_text_iter_forward_to_tag_toggle(&start, look))
    return;
  while (gtk_text_iter_compare(&start, &end) < 0) {
    GtkTextIter stop = start;
    gtk_text_iter_forward_to_tag_toggle(&stop, look);
    gtk_text_buffer_apply_tag(buffer, tags.NoSpellCheck(), &start, &stop);
    start = stop;
    if (!gtk_text_iter_forward_to_tag_toggle(&start, look)) return;
  }
}

}  // namespace

void DetectLinks(GtkTextBuffer* buffer, const FormatTags& tags, int firstLine, int lastLine) {
  GtkTextTag* link = tags.Link();
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_line(buffer, &start, std::max(firstLine, 0));
  gtk_text_buffer_get_iter_at_line(buffer, &end, lastLine);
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
  KeepFieldLinksUnchecked(buffer, tags, start, end);
  gtk_text_iter_forward_line(&end);  // the break too, so that the lines found join up
  gtk_text_buffer_apply_tag(buffer, tags.LinksFound(), &start, &end);
}

void DetectMissingLinks(GtkTextBuffer* buffer, const FormatTags& tags, int firstLine,
                        int lastLine) {
  lastLine = std::min(lastLine, gtk_text_buffer_get_line_count(buffer) - 1);
  int missingFrom = -1;
  for (int line = std::max(firstLine, 0); line <= lastLine + 1; ++line) {
    bool missing = false;
    if (line <= lastLine) {
      GtkTextIter start;
      gtk_text_buffer_get_iter_at_line(buffer, &start, line);
      missing = !gtk_text_iter_is_end(&start) && !gtk_text_iter_has_tag(&start, tags.LinksFound());
    }
    if (missing && missingFrom < 0) missingFrom = line;
    if (!missing && missingFrom >= 0) {
      DetectLinks(buffer, tags, missingFrom, line - 1);
      missingFrom = -1;
    }
  }
}

void ForgetLinks(GtkTextBuffer* buffer, const FormatTags& tags) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gtk_text_buffer_remove_tag(buffer, tags.Link(), &start, &end);
  gtk_text_buffer_remove_tag(buffer, tags.LinksFound(), &start, &end);
}

}  // namespace toolkit::gtk
