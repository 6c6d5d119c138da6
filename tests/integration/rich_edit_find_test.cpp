// Find in the list's matching: case folded character for character, so that the offsets
// found in the copy of the text are the buffer's own.
#include <gtest/gtest.h>

#include "toolkit/gtk/rich_edit/rich_edit_find.h"

namespace {

using toolkit::gtk::FindAll;
using toolkit::gtk::FoldCase;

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

}  // namespace
