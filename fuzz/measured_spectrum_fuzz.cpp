// Any bytes as a measured spectrum file. Every input must end in a
// FormatError whose message names the file, or in at least two points, all
// finite, with x strictly rising or falling. What was read must then survive
// our own CSV bit for bit and our own JCAMP-DX within its stated precision,
// with its spectrometer frequency and nucleus.
// A first byte 0x01-0x04 chooses a Y column (1-4) for the rest of the input.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/csv.h"
#include "formats/format_error.h"
#include "formats/jcamp.h"
#include "formats/measured_spectrum.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "property violated: %s\n", what.c_str());
  std::abort();
}

formats::MeasuredSpectrum Read(std::string_view content, const char* name, const formats::ReadOptions& options = {}) {
  try {
    return formats::ReadSpectrum(content, name, options);
  } catch (const formats::FormatError& error) {
    Fail(std::string("our own output refused: ") + error.what());
  }
}

void CheckSpectrum(const formats::MeasuredSpectrum& spectrum) {
  const auto& x = spectrum.x;
  const auto& y = spectrum.y;
  if (x.size() != y.size() || x.size() < 2) Fail("fewer than 2 points or unequal columns");
  const bool rising = x[1] > x[0];
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) Fail("a value that is not finite");
    if (i > 0 && !(rising ? x[i] > x[i - 1] : x[i] < x[i - 1])) Fail("x neither rising nor falling throughout");
  }
}

void CheckRoundTrips(const formats::MeasuredSpectrum& spectrum) {
  const auto& x = spectrum.x;
  const auto& y = spectrum.y;
  const auto csv = Read(formats::SpectrumCsv(x, y), "round.csv");
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(csv.x[i]) != std::bit_cast<std::uint64_t>(x[i]) ||
        std::bit_cast<std::uint64_t>(csv.y[i]) != std::bit_cast<std::uint64_t>(y[i])) {
      Fail("CSV round trip changed point " + std::to_string(i));
    }
  }

  formats::JcampSpectrum jcamp;
  jcamp.title = "fuzz";
  jcamp.x = x;
  jcamp.y = y;
  jcamp.spectrometerFrequency = spectrum.spectrometerFrequency;
  jcamp.nucleus = spectrum.nucleus;
  const std::string text = formats::WriteJcamp(jcamp);
  const auto read = Read(text, "round.jdx");
  if (read.x.size() != x.size()) Fail("JCAMP-DX round trip changed the point count");
  if (read.spectrometerFrequency != spectrum.spectrometerFrequency || read.nucleus != spectrum.nucleus) {
    Fail("JCAMP-DX round trip changed the spectrometer frequency or the nucleus");
  }
  const bool even = text.find("##XYDATA=") != std::string::npos;
  double largest = 0;
  for (const double value : y) largest = std::max(largest, std::abs(value));
  const double step = std::abs((x.back() - x.front()) / static_cast<double>(x.size() - 1));
  for (std::size_t i = 0; i < x.size(); ++i) {
    const bool close = even ? std::abs(read.y[i] - y[i]) <= std::max(1e-7 * largest, 1e-300) &&
                                  std::abs(read.x[i] - x[i]) <= 1e-3 * step
                            : read.x[i] == x[i] && read.y[i] == y[i];
    if (!close) Fail("JCAMP-DX round trip moved point " + std::to_string(i) + (even ? " (XYDATA)" : " (XYPOINTS)"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  formats::ReadOptions options;
  if (!content.empty() && content[0] >= 1 && content[0] <= 4) {
    options.column = content[0];
    content.remove_prefix(1);
  }
  formats::MeasuredSpectrum spectrum;
  try {
    spectrum = formats::ReadSpectrum(content, "fuzz.jdx", options);
  } catch (const formats::FormatError& error) {
    if (!std::string_view(error.what()).starts_with("fuzz.jdx")) {
      Fail(std::string("message without the file: ") + error.what());
    }
    return 0;
  }
  CheckSpectrum(spectrum);
  CheckRoundTrips(spectrum);
  return 0;
}
