// Any bytes as a parameter file of each program. Every input must end in a
// FormatError whose message names the file and a line, or in a set that
// formats without error and parses back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/format_error.h"
#include "formats/parameter_file.h"
#include "models/polylex/description.h"
#include "models/three_spin.h"
#include "models/two_spin.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "property violated: %s\n", what.c_str());
  std::abort();
}

void Check(std::string_view content, const formats::ParameterSchema& schema) {
  formats::ParameterSet set;
  try {
    set = formats::ParseParameterFile(content, "fuzz.par", schema);
  } catch (const formats::FormatError& error) {
    if (!std::string_view(error.what()).starts_with("fuzz.par, line ")) {
      Fail(std::string("message without the file and line: ") + error.what());
    }
    return;
  }
  std::string text;
  try {
    text = formats::FormatParameterFile(schema, set);
  } catch (const std::exception& error) {
    Fail(std::string("a parsed set does not format: ") + error.what());
  }
  try {
    if (formats::ParseParameterFile(text, "again.par", schema) != set) Fail("a formatted set parses to another set");
  } catch (const formats::FormatError& error) {
    Fail(std::string("a formatted set does not parse: ") + error.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto duolexSchema = formats::SchemaOf(duolex::TwoSpin());
  static const auto trilexSchema = formats::SchemaOf(trilex::ThreeSpin());
  static const auto polylexSchema = formats::SchemaOf(polylex::NSpin());
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  Check(content, duolexSchema);
  Check(content, trilexSchema);
  Check(content, polylexSchema);
  return 0;
}
