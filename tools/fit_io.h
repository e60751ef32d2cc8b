// What `cwnmr fit` reads and writes, for every program: the measured
// spectrum and the options of the fit; the fitted points as CSV, and the
// plot of the fit.
#pragma once

#include <string>
#include <vector>

#include "display/draw_plot.h"
#include "display/eyring_plot.h"
#include "engine/plot_settings.h"
#include "fitting/fit.h"
#include "fitting/series_fit.h"
#include "tools/command_line.h"

namespace cwnmr {

// The measured spectrum (its note on standard error), and each --range in Hz
// in `options`, read at the spectrometer frequency `sf` (MHz); an unknown sf
// (0) becomes the file's own.
fitting::MeasuredData ReadMeasured(const CommandLine& line, double& sf, fitting::FitOptions& options);
// --baseline, --local, --max-time, --max-evaluations and --threads; with
// `progress`, the fit's progress goes to it.
fitting::FitOptions FitOptionsOf(const CommandLine& line, class TerminalProgress* progress = nullptr);
// The progress of a fit on standard error while it is a terminal: one line,
// rewritten a few times a second, with the stage, the start, the spectra
// computed and the rms. Nothing when standard error is a file or a pipe.
class TerminalProgress {
 public:
  TerminalProgress();
  // The line for where the fit stands.
  void Show(const fitting::FitProgress& progress);
  // Ends the line, when one was shown.
  void Finish();

 private:
  bool terminal_;
  bool shown_ = false;
  double last_ = -1;  // seconds since the epoch of the clock, when last shown
};

// The line TerminalProgress shows: "fit: stage 2 of 4, start 1 of 10, 523
// spectra, rms 0.00123".
std::string ProgressLine(const fitting::FitProgress& progress);

// The exit status of a fit that ran: 0, or 3 when it does not explain the
// data or stopped before it converged (its report says so).
inline int FitExitStatus(const fitting::FitResult& result) {
  return result.ExplainsData() && result.Converged() ? 0 : 3;
}

// --csv: "frequency,measured,fitted" at the points fitted (the X column in
// ppm, "ppm,...", on a ppm axis of `inputs`); --plot: the fitted,
// the measured (named after its file) and the residual spectra, drawn with
// the texts and pens of the start's plot settings, over the fitted windows
// (no line across a gap between them) and scaled to those traces. Nothing
// for an output not asked.
void WriteFitOutputs(const CommandLine& line, const fitting::FitResult& result, const engine::PlotSettings& plot,
                     const display::PlotInputs& inputs);

// The spectra of --series LIST with their temperatures (each file's note on
// standard error), each --range in Hz in `options` (read against the first
// spectrum and applied to all), at the spectrometer frequency `sf` (MHz; an
// unknown sf, 0, becomes the first file's own). The files the list names are
// checked against the outputs of the command (CheckFiles) before any is
// read. Throws formats::FormatError naming the list and the line for a
// spectrum that cannot be read.
std::vector<fitting::SeriesSpectrum> ReadSeries(const CommandLine& line, double& sf, fitting::FitOptions& options);

// The outputs of a series fit: --csv the table (one row per spectrum:
// temperature_K, inverse_temperature, ln_k_over_T and the rate with its
// error from the global fit, the rate and error of the spectrum fitted
// alone, its scale and rms), --plot the Eyring plot, --plot-spectra the
// spectra stacked from the coldest up, each with its fit over it.
void WriteSeriesOutputs(const CommandLine& line, const fitting::SeriesResult& result,
                        const display::EyringPlot& eyring, const std::string& eyringTitle,
                        const engine::PlotSettings& plot,
                        const display::PlotInputs& inputs);

}  // namespace cwnmr
