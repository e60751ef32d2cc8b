// The plug-in "cwnmr-fit.so": `cwnmr fit` for any program, with Ceres
// Solver. It lives apart from cwnmr so that a run that only computes a
// spectrum does not load Ceres and its libraries.
#include "tools/fit_plugin.h"

#include <cmath>

#include "fitting/series_fit.h"
#include "fitting/spectrum_fit.h"
#include "programs/eyring_plot_of.h"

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
    answer.eyring = programs::EyringPlotOf(*answer.result);
    const fitting::FitResult& fit = answer.result->fit;
    answer.eyringTitle = "Eyring plot: DH = " + fitting::ValueWithError(fit.parameters[0], fit) + " kJ/mol, DS = " +
                         fitting::ValueWithError(fit.parameters[1], fit) + " J/(mol K)";
  } catch (...) {
    answer.error = std::current_exception();
  }
}
