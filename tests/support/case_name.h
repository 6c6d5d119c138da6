// Readable names for the rows of parameterised tests, so that a failing row names itself
// ("Table/GoTrimming.RemovesCodes.../3_http_a_test_") instead of a byte dump.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace tamlo::test {

// Letters and digits kept, every other byte an underscore; empty text reads "empty".
inline std::string CaseName(std::string_view text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name.empty() ? "empty" : name;
}

// A name generator for a table whose rows describe themselves in one member: the row's number,
// then that member's text (the number keeps rows unique whose texts differ only in blanks).
template <auto Member>
struct RowNamedBy {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return std::to_string(info.index) + "_" + CaseName(info.param.*Member);
  }
};

}  // namespace tamlo::test
