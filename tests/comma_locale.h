// A locale that writes numbers with a decimal comma, for the tests that
// every number the programs write keeps the point whatever the locale.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace testing_support {

// The locale the tests use; scripts/setup.sh generates it.
inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

// For its lifetime the C library formats numbers as kCommaLocale does
// ("%.2f" of 0.5 is "0,50"), as it does in a process that Qt's application
// object has set to a German user's settings. A test that cannot have the
// locale fails: passing without it would prove nothing.
class CommaLocale {
 public:
  CommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    if (std::setlocale(LC_NUMERIC, kCommaLocale) == nullptr) {
      ADD_FAILURE() << "The locale " << kCommaLocale << " is not installed: scripts/setup.sh generates it";
    }
  }
  ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

 private:
  std::string saved_;
};

}  // namespace testing_support
