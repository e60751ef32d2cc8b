// The plug-in "cwnmr-fit.so": `cwnmr fit` for any program, with Ceres
// Solver. It lives apart from cwnmr so that a run that only computes a
// spectrum does not load Ceres and its libraries.
#include "tools/fit_plugin.h"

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
