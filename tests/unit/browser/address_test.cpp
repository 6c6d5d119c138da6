/*
 * Checks two text helpers of the browser window with tables of input and expected output:
 * TrimAddress, applied to what is typed as an address, and FavouriteEntry, which builds the text
 * of a saved favourite. Each row becomes a test of its own, and no window or engine is created.
 */
#include <gtest/gtest.h>

#include "browser/Unit1.h"
#include "tests/support/case_name.h"

namespace {

struct TrimCase {
  const char* typed;
  const char* navigated;
};

class GoTrimming : public testing::TestWithParam<TrimCase> {};

// The space is code 32 and goes, while '!' is 33 and stays. The no-break space is the bytes C2 A0
// in UTF-8, which must count as 194 and 160: compared as signed characters they would be negative
// and be cut off.
TEST_P(GoTrimming, RemovesCodesBelow33FromBothEndsOnly) {
  EXPECT_EQ(TrimAddress(GetParam().typed), GetParam().navigated);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoTrimming,
    testing::Values(TrimCase{"http://127.0.0.1/", "http://127.0.0.1/"},
                    TrimCase{"  http://a.test/  ", "http://a.test/"},
                    TrimCase{"\thttp://a.test/\t\t", "http://a.test/"},
                    TrimCase{"\r\n\x01\x1f http://a.test/\x0b\x0c", "http://a.test/"},
                    TrimCase{"http://a.test/a b\tc", "http://a.test/a b\tc"},
                    TrimCase{"Search In Google", "Search In Google"}, TrimCase{" \t ", ""},
                    TrimCase{"", ""}, TrimCase{"!x!", "!x!"},
                    TrimCase{"\xc2\xa0http://a.test/\xc2\xa0", "\xc2\xa0http://a.test/\xc2\xa0"}),
    tamlo::test::RowNamedBy<&TrimCase::typed>());

struct EntryCase {
  const char* date;
  const char* title;
  const char* address;
  const char* entry;
};

class AddEntry : public testing::TestWithParam<EntryCase> {};

// The parts go in as they are: an empty title still leaves the colon and space, and blanks around
// the address are not trimmed here.
TEST_P(AddEntry, IsDateColonTitleThenTheAddressOnTheNextLine) {
  const EntryCase& c = GetParam();
  EXPECT_EQ(FavouriteEntry(c.date, c.title, c.address), c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddEntry,
    testing::Values(
        EntryCase{"12/18/26", "Start", "http://127.0.0.1:47831/start.html",
                  "12/18/26: Start\r\nhttp://127.0.0.1:47831/start.html"},
        EntryCase{"18.12.2026", "", "Search In Google", "18.12.2026: \r\nSearch In Google"},
        EntryCase{"2026/12/18", "Café – Ñandú 日本", "http://a.test/",
                  "2026/12/18: Café – Ñandú 日本\r\nhttp://a.test/"},
        EntryCase{"18/12/26", "Title", "  typed text ", "18/12/26: Title\r\n  typed text "}),
    tamlo::test::RowNamedBy<&EntryCase::title>());

}  // namespace
