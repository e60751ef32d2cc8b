// What `cwnmr fit` reads and writes, for every program: the measured
// spectrum and the options of the fit; the report on standard output, the
// fitted points as CSV, and the plot of the fit.
#pragma once

#include "display/draw_plot.h"
#include "engine/plot_settings.h"
#include "fitting/fit.h"
#include "formats/measured_spectrum.h"
#include "tools/command_line.h"

namespace cwnmr {

// The measured spectrum (its note on standard error).
formats::MeasuredSpectrum ReadMeasured(const CommonOptions& line);
// --baseline, --range and --threads.
fitting::FitOptions FitOptionsOf(const CommonOptions& line);

// The values with their errors, the correlation matrix and the rms, on
// standard output (a write error raises engine::InputOutputError).
void PrintFitReport(const fitting::FitResult& result);

// The exit status of a fit that ran: 0, or 3 when it does not explain the
// data (its report says so).
int FitExitStatus(const fitting::FitResult& result);

// --csv: "frequency,measured,fitted" at the points fitted; --plot: the fitted,
// the measured (named after its file) and the residual spectra, drawn with
// the plot settings and inputs of the start. Nothing for an output not asked.
void WriteFitOutputs(const CommonOptions& line, const fitting::FitResult& result, const engine::PlotSettings& plot,
                     const display::PlotInputs& inputs);

}  // namespace cwnmr
