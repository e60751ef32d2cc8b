/*
 * Classifies number-edit text in one left-to-right pass: leading blanks, an optional sign, the
 * mantissa (digits for integers; digits and at most one point for floats), an optional exponent
 * for floats, then only blanks. Running out of text inside a piece means more typing can finish
 * it, so the text is Incomplete; stopping on any other character is Invalid.
 */
#include "engine/partial_number.h"

#include <cstddef>

#include "engine/conversions.h"

namespace engine {
namespace {

bool IsSign(char c) { return c == '+' || c == '-'; }

// Trailing blanks end a number; anything after them cannot be mended.
NumberSyntax AfterNumber(std::string_view text, std::size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i == text.size() ? NumberSyntax::Complete : NumberSyntax::Invalid;
}

}  // namespace

NumberSyntax FloatSyntax(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && IsBlank(text[i])) ++i;
  if (i < n && IsSign(text[i])) ++i;

  bool digits = false;
  bool point = false;
  for (; i < n; ++i) {
    if (IsDigit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Ending after the mantissa: "-" and "." are Incomplete, and "-3." is Complete.
  if (i == n) return digits ? NumberSyntax::Complete : NumberSyntax::Incomplete;
  if (!digits) return NumberSyntax::Invalid;  // "-x", ".e", "+ 1": the mantissa needs its digit first

  if (text[i] == 'e' || text[i] == 'E') {
    ++i;
    if (i < n && IsSign(text[i])) ++i;
    bool exponentDigits = false;
    for (; i < n && IsDigit(text[i]); ++i) exponentDigits = true;
    // "1e" and "1e-" end before an exponent digit and stay Incomplete.
    if (i == n) return exponentDigits ? NumberSyntax::Complete : NumberSyntax::Incomplete;
    if (!exponentDigits) return NumberSyntax::Invalid;
  }
  return AfterNumber(text, i);
}

NumberSyntax IntegerSyntax(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && IsBlank(text[i])) ++i;
  if (i < n && IsSign(text[i])) ++i;
  bool digits = false;
  for (; i < n && IsDigit(text[i]); ++i) digits = true;
  if (i == n) return digits ? NumberSyntax::Complete : NumberSyntax::Incomplete;
  if (!digits) return NumberSyntax::Invalid;
  return AfterNumber(text, i);
}

}  // namespace engine
