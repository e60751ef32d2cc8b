#include "engine/conversions.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "engine/errors.h"

namespace engine {
namespace {

[[noreturn]] void Invalid(std::string_view text, const char* what) {
  throw ConversionError("\"" + std::string(text) + "\" is an invalid " + what);
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

ParsedNumber ParseDecimal(std::string_view text) {
  constexpr ParsedNumber kMalformed{NumberStatus::Malformed, 0.0};
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t unsignedStart = i;

  // Mantissa, noting the decimal place of its first non-zero digit so that an
  // out-of-range result can be told apart: too large or too small.
  bool digits = false;
  bool point = false;
  bool nonZero = false;
  std::int64_t place = 0;  // integer digits from the first non-zero one, or minus the zeros after the point
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      digits = true;
      if (!nonZero && c != '0') nonZero = true;
      if (nonZero && !point) ++place;
      if (!nonZero && point) --place;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return kMalformed;
  // The exponent's digits beyond a quadrillion no longer change which side of
  // the range a result falls on: |place| is at most the length of the text.
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    const std::size_t exponentStart = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (exponent < 1'000'000'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == exponentStart) return kMalformed;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return kMalformed;

  // from_chars takes no leading '+', and the sign is applied after.
  double value = 0;
  const char* begin = text.data() + unsignedStart;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ptr != end) return kMalformed;
  if (result.ec == std::errc::result_out_of_range) {
    // Too large is out of range, too small is zero: the magnitude is 10 to
    // the power place + exponent, give or take one.
    if (place + exponent > 0) return {NumberStatus::OutOfRange, 0.0};
    value = 0;
  } else if (result.ec != std::errc()) {
    return kMalformed;
  }
  return {NumberStatus::Ok, negative ? -value : value};
}

double TextToFloat(std::string_view text) {
  const ParsedNumber number = ParseDecimal(TrimBlanks(text));
  if (number.status != NumberStatus::Ok) Invalid(text, "float");
  return number.value;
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

namespace {

// The unit at the end of a frequency text, ignoring case: "ppm", "hz".
bool EndsWithUnit(std::string_view text, std::string_view unit) {
  if (text.size() < unit.size()) return false;
  const std::string_view tail = text.substr(text.size() - unit.size());
  for (std::size_t i = 0; i < unit.size(); ++i) {
    const char c = tail[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != unit[i]) return false;
  }
  return true;
}

std::string ShortestText(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

FrequencyText ParseFrequencyText(std::string_view text) {
  FrequencyText frequency;
  std::string_view number = TrimBlanks(text);
  if (EndsWithUnit(number, "ppm")) {
    frequency.unit = FrequencyUnit::Ppm;
    frequency.unitGiven = true;
    number.remove_suffix(3);
  } else if (EndsWithUnit(number, "hz")) {
    frequency.unitGiven = true;
    number.remove_suffix(2);
  }
  const ParsedNumber parsed = ParseDecimal(TrimBlanks(number));
  if (parsed.status != NumberStatus::Ok) {
    throw ConversionError("\"" + std::string(text) + "\" is not a frequency: a number, in Hz or followed by Hz or ppm");
  }
  frequency.value = parsed.value;
  return frequency;
}

double FrequencyInHertz(const FrequencyText& frequency, std::string_view text, double sfMegahertz) {
  if (frequency.unit == FrequencyUnit::Hz) return frequency.value;
  if (!(sfMegahertz > 0)) {
    throw ConversionError("\"" + std::string(text) + "\" is in ppm, which needs the spectrometer frequency: SF is " +
                          (sfMegahertz == 0 ? "unknown (0); give SF in MHz" : ShortestText(sfMegahertz)));
  }
  // ppm times MHz is Hz.
  const double hertz = frequency.value * sfMegahertz;
  if (!std::isfinite(hertz)) {
    throw ConversionError("\"" + std::string(text) + "\" at SF " + ShortestText(sfMegahertz) +
                          " MHz is beyond the range of a double");
  }
  return hertz;
}

FrequencyRangeText ParseFrequencyRange(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
    throw ConversionError("\"" + std::string(text) + "\" is not a range LO:HI, e.g. 6.7ppm:7.6ppm or 2700:3020 (Hz)");
  }
  return {ParseFrequencyText(text.substr(0, colon)), ParseFrequencyText(text.substr(colon + 1)), std::string(text)};
}

}  // namespace engine
