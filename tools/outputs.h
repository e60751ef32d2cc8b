// What cwnmr writes: texts to files (whole or not at all) or to standard
// output, messages on standard error, and the measured spectrum laid over a
// run's pictures.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "formats/measured_spectrum.h"
#include "tools/command_line.h"
#include "tools/run_values.h"

namespace cwnmr {

// The text to standard output; a write error (a full disk, a closed file)
// raises engine::InputOutputError "Cannot write standard output: reason".
void WriteStandardOutput(std::string_view content);

// The text to the file whole or not at all (formats::WriteFileAtomically), or
// to standard output for "" and "-".
void WriteOutput(const std::string& path, std::string_view content);

// A message of a run (its finish message, a refusal) on standard error, the
// CR LF of the window's boxes as LF.
void ShowMessage(std::string_view text);

// What an error of a run says: its message, and for an arithmetic fault the
// keys whose values make it likely ("Floating point division by zero\nLikely
// cause: RT = 0").
std::string ErrorMessage(const std::exception_ptr& error);

// The message of a picture that could not be written (empty when it was),
// raised as an engine::Error.
void CheckDrawing(const std::string& error);

// A run of a scan that failed, on one line of standard error:
// "cwnmr: KEY=VALUE: message".
void ReportFailedRun(const std::string& key, const std::string& valueText, std::string message);

// A measured spectrum that the command reads (a fit's, --overlay's): read
// whole on first need and once, its note on standard error then. A text in
// ppm may need its spectrometer frequency before the rest of the command
// uses it.
class MeasuredFile {
 public:
  // `shown` names it in messages ("--overlay m.jdx"); an empty path is none.
  MeasuredFile(std::string path, std::optional<int> column, std::string shown);
  MeasuredFile(const MeasuredFile&) = delete;  // its Fallback refers to it
  MeasuredFile& operator=(const MeasuredFile&) = delete;
  bool Given() const { return !path_.empty(); }
  formats::MeasuredSpectrum& Spectrum();
  // Its spectrometer frequency for GatherTexts; none without a file.
  FallbackFrequency Fallback();

 private:
  std::string path_, shown_;
  std::optional<int> column_;
  std::optional<formats::MeasuredSpectrum> spectrum_;
};

// Raises UsageError for a --report paper the printing service does not know.
void CheckPageSize(const CommandLine& line);

}  // namespace cwnmr
