// One reader for the spectra people have: comma-, semicolon-, tab- or
// blank-separated columns, and JCAMP-DX. The result is in Hz, in file order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/limits.h"
#include "formats/read_file.h"

namespace formats {

// The bytes of a spectrum file the reader takes (formats/limits.h).
inline constexpr ReadLimit kSpectrumFileLimit{kMaxSpectrumFileBytes, "a spectrum file"};

// What the reader made of a file: x in Hz and y, in file order, x rising or
// falling strictly throughout, at least two points, every value finite.
struct MeasuredSpectrum {
  std::vector<double> x, y;
  double sf = 0;     // spectrometer frequency (MHz) of ##.OBSERVE FREQUENCY; 0 when the file gives none
  std::string note;  // e.g. "file holds 3 spectra; the first is used"; empty when nothing to say
};

struct ReadOptions {
  std::optional<int> column;  // 1-based Y column of a CSV or text file with more than two columns
};

// Reads `content`, a CSV/text file or a JCAMP-DX file (told apart by its first
// non-blank line: JCAMP-DX starts with "##"). Every fault throws FormatError
// naming `fileName`, the line and what is wrong; nothing partial is returned.
MeasuredSpectrum ReadSpectrum(std::string_view content, std::string_view fileName, const ReadOptions& options = {});

// Reads the file with kSpectrumFileLimit (engine::InputOutputError "Cannot
// read PATH: reason" when it cannot be read whole), then ReadSpectrum.
MeasuredSpectrum ReadSpectrumFile(const std::string& path, const ReadOptions& options = {});

// By extension, case-insensitive: .csv -> Csv; .jdx, .dx, .jcamp -> Jcamp; nullopt otherwise.
enum class SpectrumFileType { Csv, Jcamp };
std::optional<SpectrumFileType> SpectrumFileTypeOf(std::string_view path);

}  // namespace formats
