#include "richtext/small_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = richtext::SmallVector<std::string, 1>;

// Strings too long for the string's own buffer, so that a lost or doubled element shows under
// the sanitizers.
std::vector<std::string> Items(std::size_t count) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < count; ++i)
    items.push_back(std::string(40, static_cast<char>('a' + i)) + "!");
  return items;
}

Strings Filled(const std::vector<std::string>& items) {
  Strings v;
  for (const std::string& item : items) v.push_back(item);
  return v;
}

void ExpectHolds(const Strings& v, const std::vector<std::string>& expected) {
  ASSERT_EQ(v.size(), expected.size());
  EXPECT_EQ(v.empty(), expected.empty());
  EXPECT_GE(v.capacity(), v.size());
  EXPECT_TRUE(std::equal(v.begin(), v.end(), expected.begin(), expected.end()));
}

// Sizes on both sides of the inline capacity: copies and moves of the inline element and of
// heap storage must each keep every element once.
class SmallVectorSizes : public testing::TestWithParam<std::size_t> {};

TEST_P(SmallVectorSizes, CopiesAndMovesKeepTheElements) {
  const std::vector<std::string> items = Items(GetParam());
  Strings original = Filled(items);
  ExpectHolds(original, items);

  Strings copy(original);
  ExpectHolds(copy, items);
  EXPECT_EQ(copy, original);

  Strings moved(std::move(copy));
  ExpectHolds(moved, items);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from vector is empty
  copy.push_back("reused");
  EXPECT_EQ(copy.back(), "reused");

  Strings assigned = Filled(Items(3));
  assigned = std::move(moved);
  ExpectHolds(assigned, items);
  Strings copyAssigned = Filled(Items(2));
  copyAssigned = assigned;
  ExpectHolds(copyAssigned, items);
  copyAssigned = copyAssigned;
  ExpectHolds(copyAssigned, items);
}

TEST_P(SmallVectorSizes, EraseAtEveryPositionMatchesVector) {
  const std::vector<std::string> items = Items(GetParam());
  for (std::size_t at = 0; at < items.size(); ++at) {
    Strings v = Filled(items);
    std::vector<std::string> expected = items;
    v.erase(v.begin() + at);
    expected.erase(expected.begin() + at);
    ExpectHolds(v, expected);
  }
  Strings v = Filled(items);
  v.erase(v.begin(), v.end());
  ExpectHolds(v, {});
}

INSTANTIATE_TEST_SUITE_P(InlineAndHeap, SmallVectorSizes, testing::Values(0, 1, 2, 3, 9));

TEST(SmallVector, EmplaceBackFromItsOwnElementWhileGrowing) {
  Strings v = Filled(Items(1));
  v.emplace_back(v.front());  // the argument lives in the storage being replaced
  v.emplace_back(v.back());
  ExpectHolds(v, {Items(1)[0], Items(1)[0], Items(1)[0]});
}

TEST(SmallVector, ListsAndIndexing) {
  Strings v{"a", "b", "c"};
  EXPECT_EQ(v[1], "b");
  EXPECT_EQ(v.at(2), "c");
  EXPECT_THROW(v.at(3), std::out_of_range);
  v = {"x"};
  ExpectHolds(v, {"x"});
  v.clear();
  EXPECT_TRUE(v.empty());
  v.reserve(10);
  EXPECT_GE(v.capacity(), 10u);
}

}  // namespace
