// The text-to-number conversions of the edits on arbitrary bytes. Every text
// is either refused with the conversion message naming it, or converted to a
// finite number that the C library reads the same way.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/conversions.h"
#include "engine/errors.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

// The accepted grammar is a subset of strtod's (no hexadecimal, inf or nan),
// so strtod must read the whole text to the same value, apart from underflow,
// which the conversion turns into zero.
void CheckFloat(std::string_view text) {
  double value;
  try {
    value = engine::TextToFloat(text);
  } catch (const engine::ConversionError& error) {
    if (error.what() != "\"" + std::string(text) + "\" is an invalid float") Fail("float message", text);
    return;
  }
  if (!std::isfinite(value)) Fail("non-finite float", text);
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double expected = std::strtod(copy.c_str(), &end);
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') Fail("float accepted that strtod stops in", text);
  if (value != expected && !(errno == ERANGE && value == 0)) Fail("float differs from strtod", text);
  if (value == expected && std::signbit(value) != std::signbit(expected)) Fail("float sign of zero", text);
}

void CheckInteger(std::string_view text) {
  std::int32_t value;
  try {
    value = engine::TextToInt32(text);
  } catch (const engine::ConversionError& error) {
    if (error.what() != "\"" + std::string(text) + "\" is an invalid integer") Fail("integer message", text);
    return;
  }
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const long long expected = std::strtoll(copy.c_str(), &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0' || errno == ERANGE || expected != value) Fail("integer differs from strtoll", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // strtod and strtoll stop at a NUL; the edits never hold one.
  if (text.find('\0') != std::string_view::npos) return -1;
  CheckFloat(text);
  CheckInteger(text);
  return 0;
}
