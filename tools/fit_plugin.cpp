// The plug-in "cwnmr-fit.so": `cwnmr fit` for any program, with Ceres
// Solver. It lives apart from cwnmr so that a run that only computes a
// spectrum does not load Ceres and its libraries.
#include "tools/fit_plugin.h"

#include <cmath>

#include "fitting/series_fit.h"
#include "fitting/spectrum_fit.h"

// No exception leaves the entry: what stops the fit comes back in the answer.
extern "C" void cwnmr_fit(const cwnmr::FitCall& call, cwnmr::FitAnswer& answer) noexcept {
  try {
    const fitting::QuietSolverLog quiet;
    // Keys that cannot be varied are a mistake of the command, told before
    // the measured spectrum is read.
    fitting::ResolveVary(*call.start, call.vary);
    fitting::FitOptions options = call.options;
    const fitting::MeasuredData data = call.measured(options);
    answer.result = fitting::FitSpectrum(*call.start, data, call.vary, options);
    answer.report = fitting::FormatFitReport(*answer.result);
  } catch (...) {
    answer.error = std::current_exception();
  }
}

namespace {

// ln(k/T) against 1/T: each separate fit's rate with its error (that of
// ln k), and the line of the global DH and DS across the temperatures.
display::EyringPlot EyringPlotOf(const fitting::SeriesResult& result) {
  display::EyringPlot plot;
  const fitting::EyringLine line =
      fitting::EyringLineOf(result.fit.parameters[0].value, result.fit.parameters[1].value);
  plot.intercept = line.intercept;
  plot.slope = line.slope;
  plot.lineFrom = plot.lineTo = 1 / result.spectra.front().kelvin;
  for (const fitting::SeriesSpectrumResult& part : result.spectra) {
    const double inverse = 1 / part.kelvin;
    plot.lineFrom = std::min(plot.lineFrom, inverse);
    plot.lineTo = std::max(plot.lineTo, inverse);
    // A point where the spectrum alone determines its rate.
    if (!part.separateRate || !part.separateRateError) continue;
    plot.points.push_back({inverse, std::log(*part.separateRate / part.kelvin),
                           *part.separateRateError / *part.separateRate});
  }
  return plot;
}

}  // namespace

extern "C" void cwnmr_fit_series(const cwnmr::SeriesCall& call, cwnmr::SeriesAnswer& answer) noexcept {
  try {
    const fitting::QuietSolverLog quiet;
    fitting::CheckSeriesKeys(*call.start, call.rateKey, call.vary);
    fitting::FitOptions options = call.options;
    fitting::SeriesInput input(*call.start);
    input.spectra = call.spectra(options);
    input.rateKey = call.rateKey;
    input.vary.assign(call.vary.begin(), call.vary.end());
    input.enthalpyStart = call.enthalpyStart;
    input.entropyStart = call.entropyStart;
    fitting::SeriesOptions series;
    series.cancel = options.cancel;
    if (options.progress) {
      series.progress = [progress = options.progress](const fitting::SeriesProgress& p) { progress(p.progress); };
    }
    options.progress = nullptr;
    series.fit = options;
    answer.result = fitting::FitSeries(input, series);
    answer.report = fitting::FormatSeriesReport(*answer.result);
    answer.eyring = EyringPlotOf(*answer.result);
    const fitting::FitResult& fit = answer.result->fit;
    answer.eyringTitle = "Eyring plot: DH = " + fitting::ValueWithError(fit.parameters[0], fit) + " kJ/mol, DS = " +
                         fitting::ValueWithError(fit.parameters[1], fit) + " J/(mol K)";
  } catch (...) {
    answer.error = std::current_exception();
  }
}
