// Spectra as comma-separated text, every number in its shortest exact text,
// so that a spectrum read back is the same bit for bit.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace formats {

// One line "frequency,intensity" per point, no header, LF line ends.
// Throws FormatError for a value that is not finite or more points or bytes
// than the reader takes (kMaxSpectrumPoints, kMaxSpectrumFileBytes), and
// std::invalid_argument when the two columns differ in length.
std::string SpectrumCsv(std::span<const double> frequency, std::span<const double> intensity);

// A header line, then one line per row of several columns of equal length
// (scans and fits). A header field holding a comma, a double quote or a line
// break is quoted as in RFC 4180. Throws as SpectrumCsv, and
// std::invalid_argument when the header and the columns differ in number.
std::string CsvTable(std::span<const std::string> header, std::span<const std::span<const double>> columns);

// The same with cells that may be empty: a value that is not known (a peak's
// ppm without a spectrometer frequency) is an empty field.
std::string CsvTable(std::span<const std::string> header,
                     std::span<const std::vector<std::optional<double>>> columns);

}  // namespace formats
