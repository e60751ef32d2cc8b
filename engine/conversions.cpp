#include "engine/conversions.h"

#include <cctype>
#include <charconv>
#include <string>
#include <system_error>

#include "engine/errors.h"

namespace engine {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void Invalid(std::string_view text, const char* what) {
  throw ConversionError("\"" + std::string(text) + "\" is an invalid " + what);
}

}  // namespace

double TextToFloat(std::string_view text) {
  const std::string_view number = TrimBlanks(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
  const std::size_t mantissaStart = i;

  // Mantissa: digits with at most one point, and at least one digit. Note the
  // decimal place of the first non-zero digit (0 for units, -1 for tenths).
  int mantissaDigits = 0;
  int integerDigits = 0;
  int fractionDigits = 0;
  long leadingPlace = 0;
  bool seenNonZero = false;
  bool point = false;
  for (; i < number.size(); ++i) {
    const char c = number[i];
    if (IsDigit(c)) {
      ++mantissaDigits;
      point ? ++fractionDigits : ++integerDigits;
      if (c != '0' && !seenNonZero) {
        seenNonZero = true;
        leadingPlace = point ? -fractionDigits : integerDigits;  // integer case fixed below
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) Invalid(text, "float");
  if (seenNonZero && leadingPlace > 0) leadingPlace = integerDigits - leadingPlace;

  // Exponent: e or E, optional sign, at least one digit.
  long exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negativeExponent = number[i++] == '-';
    const std::size_t exponentStart = i;
    for (; i < number.size() && IsDigit(number[i]); ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (number[i] - '0');
    }
    if (i == exponentStart) Invalid(text, "float");
    if (negativeExponent) exponent = -exponent;
  }
  if (i != number.size()) Invalid(text, "float");

  // from_chars takes no leading '+' and no sign at all here; the sign is applied after.
  double value = 0;
  const char* begin = number.data() + mantissaStart;
  const char* end = number.data() + number.size();
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ptr != end) Invalid(text, "float");
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range either way: too large is an error, too small is zero.
    // The decimal magnitude is the first significant digit's place plus the exponent.
    if (leadingPlace + exponent > 0) Invalid(text, "float");
    value = 0;
  } else if (result.ec != std::errc()) {
    Invalid(text, "float");
  }
  return negative ? -value : value;
}

std::int32_t TextToInt32(std::string_view text) {
  const std::string_view number = TrimBlanks(text);
  std::size_t i = 0;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  if (i == number.size()) Invalid(text, "integer");
  for (std::size_t k = i; k < number.size(); ++k) {
    if (!IsDigit(number[k])) Invalid(text, "integer");
  }
  // from_chars accepts a leading '-' but not '+'.
  const char* begin = number.data() + (number[0] == '+' ? 1 : 0);
  std::int32_t value = 0;
  const auto result = std::from_chars(begin, number.data() + number.size(), value);
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) Invalid(text, "integer");
  return value;
}

}  // namespace engine
