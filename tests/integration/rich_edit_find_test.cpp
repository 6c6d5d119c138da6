// Find in the list's matching: case folded character for character, so that the offsets
// found in the copy of the text are the buffer's own.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "tests/support/main_loop.h"
#include "toolkit/gtk/rich_edit/rich_edit_find.h"
#include "toolkit/gtk/rich_edit/rich_edit_text_copy.h"

namespace {

using toolkit::gtk::FindAll;
using toolkit::gtk::FoldCase;
using toolkit::gtk::SlicedTextCopy;

struct FindCase {
  const char* name;
  std::string text, sought;
  std::vector<int> offsets;  // in characters
};

TEST(ListFind, FindsEveryMatchByCharacterIgnoringCase) {
  const FindCase cases[] = {
      {"ASCII in any case", "Page page PAGE pAgE", "page", {0, 5, 10, 15}},
      {"offsets count characters, not bytes", "café Café CAFÉ", "café", {0, 5, 10}},
      {"after characters of two, three and four bytes", "é€😀x é€😀x", "x", {3, 8}},
      {"matches that overlap", "aaaa", "aa", {0, 1, 2}},
      {"across a paragraph break", "end\nstart", "d\ns", {2}},
      {"a stray byte is one character", std::string("a\xFFpage"), "page", {2}},
      {"a capital's lower case of another length",
       "\xC8\xBA"
       "x",
       "x",
       {1}},
      {"nothing", "abc", "z", {}},
      {"nothing sought", "abc", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindAll(FoldCase(c.text), FoldCase(c.sought)), c.offsets);
  }
}

std::string WholeSlice(GtkTextBuffer* buffer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* slice = gtk_text_buffer_get_slice(buffer, &start, &end, TRUE);
  std::string text(slice);
  g_free(slice);
  return text;
}

// The copy the find bar searches: the whole text with an image as U+FFFC, and after a change
// during the copying, the changed text.
TEST(SlicedTextCopy, CopiesTheTextAsItIsWhenTheCopyingEnds) {
  GtkTextBuffer* buffer = gtk_text_buffer_new(nullptr);
  std::string text;
  for (int i = 0; i < 500000; ++i) text += "line " + std::to_string(i) + " é\n";
  gtk_text_buffer_set_text(buffer, text.c_str(), -1);
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 1, 1);
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_line(buffer, &at, 300);
  gtk_text_buffer_insert_pixbuf(buffer, &at, image);
  g_object_unref(image);

  std::optional<std::string> copied;
  SlicedTextCopy copy(buffer, [&](std::string whole) { copied = std::move(whole); });
  g_main_context_iteration(nullptr, FALSE);  // one slice of a few milliseconds
  ASSERT_FALSE(copied.has_value());
  gtk_text_buffer_get_end_iter(buffer, &at);
  gtk_text_buffer_insert(buffer, &at, "added at the end", -1);
  gtk_text_buffer_get_start_iter(buffer, &at);
  gtk_text_buffer_insert(buffer, &at, "Before: ", -1);
  ASSERT_TRUE(tamlo::test::PumpUntil([&] { return copied.has_value(); }, 60000));
  EXPECT_EQ(*copied, WholeSlice(buffer));
  EXPECT_TRUE(copied->starts_with("Before: line 0 é\n"));
  EXPECT_NE(copied->find("\xEF\xBF\xBCline 300 "), std::string::npos);
  g_object_unref(buffer);
}

}  // namespace
