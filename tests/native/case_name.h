// Names for the cases of a parameterised test, made from each case's `what`.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

// The words of `what` run together, each begun with a capital letter;
// apostrophes are dropped and other characters than letters and digits only
// part the words ("disk still missing" gives "DiskStillMissing", "2^31
// bytes" "231Bytes").
inline std::string CaseName(const std::string& what) {
  std::string name;
  bool wordStart = true;
  for (const char c : what) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\'') continue;  // "run's" gives "Runs"
    if (!std::isalnum(u)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(u)) : c;
    wordStart = false;
  }
  return name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P over cases with a `what`.
struct NamedByWhat {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};
