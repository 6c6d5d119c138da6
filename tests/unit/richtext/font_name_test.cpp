/*
 * Checks that a font name behaves as a value: two are equal exactly when all their characters are,
 * and a copy stays readable after its original is moved from and destroyed.
 */
#include "richtext/font_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using richtext::FontName;

TEST(FontName, ComparesByItsCharacters) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  // The last pair differs only after a NUL, so it needs explicit lengths; bare literals would both
  // stop at "a".
  const Case cases[] = {
      {"Arial", "Arial", true},
      {"Arial", "Arial ", false},
      {"", "", true},
      {"MS Sans Serif", "MS Sans Serif", true},  // both the shared default
      {"MS Sans Serif", "MS Sans Seri", false},
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
  };
  for (const Case& c : cases) {
    const FontName a(c.a), b(c.b);
    EXPECT_EQ(a == b, c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(a == c.b, c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(std::string(a), c.a);
    EXPECT_EQ(a.size(), c.a.size());
    EXPECT_EQ(a.c_str()[a.size()], '\0');
  }
  EXPECT_EQ(FontName(), "MS Sans Serif");
}

// Every copy shares one string; the last one left frees it (the sanitizers see a leak or a
// double free).
TEST(FontName, CopiesOutliveTheOriginal) {
  std::vector<FontName> copies;
  {
    FontName original(std::string(300, 'x'));
    for (int i = 0; i < 5; ++i) copies.push_back(original);
    FontName moved(std::move(original));
    copies.push_back(moved);
    moved = copies.front();
    moved = FontName("other");
  }
  for (const FontName& copy : copies) EXPECT_EQ(copy, std::string(300, 'x'));
  // Six copies were pushed, so three remain; erasing shifts them down by assignment, then one more
  // assignment replaces a name by its equal.
  copies.erase(copies.begin(), copies.begin() + 3);
  copies.front() = copies.back();
  EXPECT_EQ(copies.front().view(), std::string(300, 'x'));
}

}  // namespace
