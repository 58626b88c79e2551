// Readable names for parameterised tests, made from each case's description, so that a failing
// case can be read and picked with `ctest -R`.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace varnoke::testing {

// The description with every run of characters other than letters and digits turned into one
// '_' (none at either end): "cancel, OK, chosen" gives "cancel_OK_chosen".
inline std::string TestName(std::string_view description) {
  std::string name;
  bool gap = false;
  for (char c : description) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !name.empty()) name.push_back('_');
      name.push_back(c);
      gap = false;
    } else {
      gap = true;
    }
  }
  return name.empty() ? std::string("empty") : name;
}

// A name generator for suites whose parameter has a Name field.
struct NameField {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return TestName(info.param.Name);
  }
};

// A name generator for tables whose rows may read alike once reduced to letters and digits
// ("a\\b" and "a/b"): the row's number, then what text(param) says of it.
template <typename Text>
struct RowName {
  explicit RowName(Text row_text) : text(std::move(row_text)) {}
  Text text;
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string number = std::to_string(info.index);
    if (number.size() < 2) number.insert(0, 1, '0');
    return "row" + number + "_" + TestName(text(info.param));
  }
};
template <typename Text>
RowName(Text) -> RowName<Text>;

}  // namespace varnoke::testing
