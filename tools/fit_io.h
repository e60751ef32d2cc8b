// What `cwnmr fit` reads and writes, for every program: the measured
// spectrum and the options of the fit; the fitted points as CSV, and the
// plot of the fit.
#pragma once

#include "display/draw_plot.h"
#include "engine/plot_settings.h"
#include "fitting/fit.h"
#include "tools/command_line.h"

namespace cwnmr {

// The measured spectrum (its note on standard error), and --range in Hz in
// `options`, read at the spectrometer frequency `sf` (MHz); an unknown sf (0)
// becomes the file's own.
fitting::MeasuredData ReadMeasured(const CommandLine& line, double& sf, fitting::FitOptions& options);
// --baseline and --threads.
fitting::FitOptions FitOptionsOf(const CommandLine& line);

// The exit status of a fit that ran: 0, or 3 when it does not explain the
// data (its report says so).
inline int FitExitStatus(const fitting::FitResult& result) { return result.ExplainsData() ? 0 : 3; }

// --csv: "frequency,measured,fitted" at the points fitted (the X column in
// ppm, "ppm,...", on a ppm axis of `inputs`); --plot: the fitted,
// the measured (named after its file) and the residual spectra, drawn with
// the plot settings and inputs of the start. Nothing for an output not asked.
void WriteFitOutputs(const CommandLine& line, const fitting::FitResult& result, const engine::PlotSettings& plot,
                     const display::PlotInputs& inputs);

}  // namespace cwnmr
