#include "tools/outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <iostream>

#include "engine/errors.h"
#include "formats/atomic_file.h"
#include "tools/drawing.h"

namespace cwnmr {

void WriteStandardOutput(std::string_view content) {
  errno = 0;
  std::fwrite(content.data(), 1, content.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    throw engine::InputOutputError("Cannot write standard output" +
                                   (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()));
  }
}

void WriteOutput(const std::string& path, std::string_view content) {
  if (path.empty() || path == "-") return WriteStandardOutput(content);
  formats::WriteFileAtomically(path, content);
}

void StderrMessages::ShowMessage(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain += text[i];
  }
  std::cerr << plain << '\n';
}

void CheckDrawing(const std::string& error) {
  if (!error.empty()) throw engine::Error(error);
}

std::span<const double> Frequencies(const engine::SpectrumTable& table) {
  return std::span(table.Frequency).first(static_cast<std::size_t>(table.PointCount + 1));
}

std::span<const double> Intensities(const engine::SpectrumTable& table) {
  return std::span(table.Intensity).first(static_cast<std::size_t>(table.PointCount + 1));
}

void ReportFailedRun(const std::string& key, const std::string& valueText, std::string message) {
  std::replace(message.begin(), message.end(), '\n', ' ');
  message.erase(std::remove(message.begin(), message.end(), '\r'), message.end());
  std::cerr << "cwnmr: " << key << "=" << valueText << ": " << message << '\n';
}

std::optional<formats::MeasuredSpectrum> PrepareRunPictures(const CommonOptions& line) {
  const PictureOptions& pictures = line.pictures;
  std::optional<formats::MeasuredSpectrum> overlay;
  if (!pictures.overlayPath.empty()) {
    overlay = formats::ReadSpectrumFile(pictures.overlayPath, {line.column});
    if (!overlay->note.empty()) std::cerr << "cwnmr: " << pictures.overlayPath << ": " << overlay->note << '\n';
  }
  if (!pictures.reportPath.empty() && !Drawings().knowsPageSize(pictures.pageSize)) {
    throw UsageError{"unknown page size \"" + pictures.pageSize + "\" (A4, Letter, Legal, A3, A5, B5, Executive, ...)"};
  }
  return overlay;
}

}  // namespace cwnmr
