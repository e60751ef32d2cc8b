/*
 * Writes command output either whole to a file or to standard output, formats errors and run
 * failures as messages on standard error, and reads a measured spectrum lazily for MeasuredFile.
 * Writes to standard output check both the flush and the stream's error flag, so a failed write
 * surfaces as engine::InputOutputError.
 */
#include "tools/outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include "engine/errors.h"
#include "engine/number_text.h"
#include "engine/run.h"
#include "formats/atomic_file.h"
#include "tools/drawing.h"
#include "tools/plugins.h"

namespace cwnmr {

void WriteStandardOutput(std::string_view content) {
  // errno is cleared first so the message carries only this write's reason; when errno stays 0 the
  // message has no reason.
  errno = 0;
  std::fwrite(content.data(), 1, content.size(), stdout);
  // Checking the error flag as well catches an fwrite that failed even if the flush then
  // succeeded.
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

void ShowMessage(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain += text[i];
  }
  std::cerr << plain << '\n';
}

std::string ErrorMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const engine::RunFault& fault) {
    std::string message = fault.what();
    std::string_view separator = "\nLikely cause: ";
    // The first suspect follows "\nLikely cause: " and each later one follows ", ".
    for (const auto& [key, value] : fault.Suspects()) {
      (message += separator) += key + " = " + engine::GeneralNumberText(value);
      separator = ", ";
    }
    return message;
  } catch (...) {
    return ExceptionMessage(std::current_exception());
  }
}

void CheckDrawing(const std::string& error) {
  if (!error.empty()) throw engine::Error(error);
}

void ReportFailedRun(const std::string& key, const std::string& valueText, std::string message) {
  // Line breaks become spaces and CRs are removed, so the report fits on one line of standard
  // error.
  std::replace(message.begin(), message.end(), '\n', ' ');
  message.erase(std::remove(message.begin(), message.end(), '\r'), message.end());
  std::cerr << "cwnmr: " << key << "=" << valueText << ": " << message << '\n';
}

MeasuredFile::MeasuredFile(std::string path, std::optional<int> column, std::string shown)
    : path_(std::move(path)), shown_(std::move(shown)), column_(column) {}

formats::MeasuredSpectrum& MeasuredFile::Spectrum() {
  // The file is read once; if reading throws, `spectrum_` stays empty and the next call tries
  // again. The note is printed only on the successful read.
  if (!spectrum_) {
    spectrum_ = formats::ReadSpectrumFile(path_, {column_});
    if (!spectrum_->note.empty()) std::cerr << "cwnmr: " << path_ << ": " << spectrum_->note << '\n';
  }
  return *spectrum_;
}

FallbackFrequency MeasuredFile::Fallback() {
  if (!Given()) return {};
  // The lambda captures `this` and reads the file only when the frequency is asked for; this is
  // why MeasuredFile cannot be copied.
  return {[this] { return Spectrum().spectrometerFrequency; }, shown_};
}

void CheckPageSize(const CommandLine& line) {
  const PictureOptions& pictures = line.pictures;
  // The page size is checked only when --report is given.
  if (!pictures.reportPath.empty() && !Drawings().knowsPageSize(pictures.pageSize)) {
    throw UsageError{"unknown page size \"" + pictures.pageSize + "\" (A4, Letter, Legal, A3, A5, B5, Executive, ...)"};
  }
}

}  // namespace cwnmr
