#pragma once
// Tables of cases as GoogleTest value-parameterised tests, so that a failure names its row.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quelbrin::test {

// A row's description as a test name: letters and digits kept, every other run of
// characters one underscore.
inline std::string RowName(std::string_view description) {
  std::string name;
  for (const char c : description) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (word) {
      name.push_back(c);
    } else if (!name.empty() && name.back() != '_') {
      name.push_back('_');
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// Names the rows of INSTANTIATE_TEST_SUITE_P by their `name` member.
struct ByRowName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return RowName(row.param.name);
  }
};

}  // namespace quelbrin::test
