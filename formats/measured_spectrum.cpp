/*
 * Reads a spectrum from text, or from a whole file read under kSpectrumFileLimit, by handing the
 * content to the JCAMP-DX reader or the delimited-column reader. It also maps a path's extension
 * to a file type.
 */
#include "formats/measured_spectrum.h"

#include "formats/readers.h"
#include "formats/text.h"

namespace formats {

MeasuredSpectrum ReadSpectrum(std::string_view content, std::string_view fileName, const ReadOptions& options) {
  // A binary file is said to be one before either reader takes its bytes for
  // columns or labels.
  detail::RequireText(content, fileName);
  for (const auto& line : detail::SplitLines(content)) {
    const std::string_view text = detail::TrimBlanks(line.text);
    if (text.empty()) continue;
    // Only the first non-blank line decides: "##" there means JCAMP-DX, and any other text breaks
    // out to the delimited reader, so a "##" further down does not count. Content of blank lines
    // only also goes to the delimited reader.
    if (text.starts_with("##")) return detail::ReadJcamp(content, fileName, options);
    break;
  }
  return detail::ReadDelimited(content, fileName, options);
}

MeasuredSpectrum ReadSpectrumFile(const std::string& path, const ReadOptions& options) {
  return ReadSpectrum(ReadFileWhole(path, kSpectrumFileLimit), path, options);
}

std::optional<SpectrumFileType> SpectrumFileTypeOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  // A name with no dot, or a leading dot only (".csv"), has no extension; "a/b.CSV" yields "CSV".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension;
  // Lowercases ASCII letters only, so ".JDX" and ".Jdx" both match "jdx".
  for (const char c : name.substr(dot + 1)) extension += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (extension == "csv") return SpectrumFileType::Csv;
  if (extension == "jdx" || extension == "dx" || extension == "jcamp") return SpectrumFileType::Jcamp;
  return std::nullopt;
}

}  // namespace formats
