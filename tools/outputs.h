// What cwnmr writes, for every program: texts to files (whole or not at all)
// or to standard output, messages on standard error, the points of a run's
// table, and the measured spectrum laid over a run's pictures.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/program.h"
#include "engine/run_io.h"
#include "formats/measured_spectrum.h"
#include "tools/command_line.h"

namespace cwnmr {

// The text to standard output; a write error (a full disk, a closed file)
// raises engine::InputOutputError "Cannot write standard output: reason".
void WriteStandardOutput(std::string_view content);

// The text to the file whole or not at all (formats::WriteFileAtomically), or
// to standard output for "" and "-".
void WriteOutput(const std::string& path, std::string_view content);

// Messages of a run on standard error, the CR LF of the window's boxes as LF.
class StderrMessages : public engine::MessageSink {
 public:
  void ShowMessage(const std::string& text) override;
};

// The message of a picture that could not be written (empty when it was),
// raised as an engine::Error.
void CheckDrawing(const std::string& error);

// The swept points of a run's table.
std::span<const double> Frequencies(const engine::SpectrumTable& table);
std::span<const double> Intensities(const engine::SpectrumTable& table);

// A run of a scan that failed, on one line of standard error:
// "cwnmr: KEY=VALUE: message".
void ReportFailedRun(const std::string& key, const std::string& valueText, std::string message);

// What a run's pictures need before the run: the measured spectrum of
// --overlay (its note on standard error), and a paper the printing service
// knows for --report (a UsageError otherwise).
std::optional<formats::MeasuredSpectrum> PrepareRunPictures(const CommonOptions& line);

}  // namespace cwnmr
