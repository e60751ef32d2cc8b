// Activation parameters from a temperature series: transition-state theory
// on the one fit of several spectra.
#include "fitting/series_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "fitting/points.h"
#include "fitting/spectrum_fit.h"

namespace fitting {

namespace {

constexpr double kJoulesPerKilojoule = 1000;

// ln(k_B / h), ln(1/(s K)).
double LogBoltzmannOverPlanck() { return std::log(kBoltzmann / kPlanck); }

// DH and DS as the fit steps them: amounts of any sign, their derivative
// steps and the size beyond which an error says nothing set by their
// typical sizes (tens of kJ/mol, tens of J/(mol K)).
FitParameter Enthalpy(double start) {
  return {kEnthalpyKey, "activation enthalpy, kJ/mol",
          ParameterRule{kEnthalpyKey, Quantity::Amount, -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::infinity(), 10},
          start};
}
FitParameter Entropy(double start) {
  return {kEntropyKey, "activation entropy, J/(mol K)",
          ParameterRule{kEntropyKey, Quantity::Amount, -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::infinity(), 10},
          start};
}

// The rate key of the model: a rate or a mean life it can vary.
const engine::Parameter& RateParameter(const engine::ParameterSet& start, const std::string& key,
                                       std::span<const std::string> vary) {
  const engine::Parameter* parameter = start.GetModel().Find(key);
  if (parameter == nullptr || !parameter->Varies() ||
      (parameter->quantity != engine::Quantity::Rate && parameter->quantity != engine::Quantity::Lifetime)) {
    std::string keys;
    for (const engine::Parameter& p : start.GetModel().Parameters()) {
      if (p.Varies() && start.Exists(p) &&
          (p.quantity == engine::Quantity::Rate || p.quantity == engine::Quantity::Lifetime)) {
        keys += (keys.empty() ? "" : ", ") + p.key;
      }
    }
    throw VaryError("\"" + key + "\" is not a rate or a mean life of the model" +
                    (keys.empty() ? std::string("; it has none") : "; its rate keys are " + keys));
  }
  if (!start.Exists(*parameter)) {
    throw VaryError(engine::MissingKeyMessage(start, *parameter) + ": it cannot be the rate of the series");
  }
  if (std::find(vary.begin(), vary.end(), key) != vary.end()) {
    throw VaryError(key + " follows from DH and DS at each temperature: it cannot be varied as well");
  }
  for (const std::string& other : vary) {
    if (other == kEnthalpyKey || other == kEntropyKey) {
      throw VaryError(other + " is always fitted in a series: leave it out of the keys to vary");
    }
  }
  return *parameter;
}

void CheckSpectra(std::span<const SeriesSpectrum> spectra) {
  if (spectra.size() < 2) {
    throw FitError("A temperature series needs at least two spectra; it has " + std::to_string(spectra.size()));
  }
  for (const SeriesSpectrum& spectrum : spectra) {
    if (!(spectrum.kelvin > 0) || !std::isfinite(spectrum.kelvin)) {
      throw FitError(spectrum.name + ": the temperature must be a positive number of kelvin; it is " +
                     RoundTripText(spectrum.kelvin));
    }
  }
  const double first = spectra.front().kelvin;
  if (std::all_of(spectra.begin(), spectra.end(), [&](const SeriesSpectrum& s) { return s.kelvin == first; })) {
    throw FitError("Every spectrum of the series is at " + RoundTripText(first) +
                   " K: DH and DS need at least two temperatures");
  }
}

// The standard error of a + b * DH + c * DS from the covariance of DH and
// DS in `fit` (none where either is not determined).
std::optional<double> LinearError(const FitResult& fit, double b, double c) {
  const FittedValue& h = fit.parameters[0];
  const FittedValue& s = fit.parameters[1];
  const double r = fit.correlation[0][1];
  if (!h.error || !s.error || std::isnan(r)) return std::nullopt;
  const double variance = b * b * *h.error * *h.error + c * c * *s.error * *s.error + 2 * b * c * r * *h.error * *s.error;
  return std::sqrt(std::max(variance, 0.0));
}

// The sum of squares that spectrum `simulated` leaves on the measured `y`
// once its scale (and baseline) are fitted linearly; infinity where it has
// no signal to scale.
double ScaledSquares(std::span<const double> simulated, std::span<const double> y, bool baseline) {
  double sii = 0, siy = 0, si = 0, sy = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    sii += simulated[i] * simulated[i];
    siy += simulated[i] * y[i];
    si += simulated[i];
    sy += y[i];
  }
  const double n = static_cast<double>(y.size());
  double scale = 0, offset = 0;
  if (baseline) {
    const double det = sii * n - si * si;
    if (!(det > 0)) return std::numeric_limits<double>::infinity();
    scale = (siy * n - si * sy) / det;
    offset = (sii * sy - si * siy) / det;
  } else {
    if (!(sii > 0)) return std::numeric_limits<double>::infinity();
    scale = siy / sii;
  }
  double squares = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double r = y[i] - scale * simulated[i] - offset;
    squares += r * r;
  }
  return squares;
}

// Where the start puts every spectrum in fast exchange while they show slow
// exchange (or the other way round), the spectra hardly change with DH and
// DS there, and least squares has nothing to follow. So the rate's level is
// searched first: DS kept at its start, DH is stepped so that the rate at
// the series' middle temperature runs from 1e-2 to 1e7 1/s by factors of
// three (a line's exchange broadening goes from far below to far beyond any
// shift difference of a spectrum), every spectrum simulated at its fitted
// points with the other keys at their start and its scale (and baseline)
// fitted linearly. The DH whose spectra leave the smallest sum of squares
// starts the fit where it beats the given start's; values the run refuses
// are passed over.
double SearchedEnthalpy(const std::vector<FitParameter>& parameters, const SpectraFunction& spectra,
                        std::span<const MeasuredData> data, std::span<const std::string> names,
                        std::span<const double> kelvin, const FitOptions& options) {
  const detail::Points points =
      detail::PreparePoints(data, options, static_cast<int>(parameters.size() + data.size()), names);
  std::vector<double> values;
  for (const FitParameter& p : parameters) values.push_back(p.start);
  const auto squaresAt = [&](double enthalpy) {
    values[0] = enthalpy;
    double squares = 0;
    for (std::size_t j = 0; j < data.size(); ++j) {
      if (options.cancel != nullptr && options.cancel->load()) throw FitCancelled();
      const std::size_t begin = points.Begin(j), end = points.ends[j];
      const std::span<const double> x(points.frequency.data() + begin, end - begin);
      try {
        const std::vector<double> simulated = spectra(values, j, x, 0);
        squares += ScaledSquares(simulated, std::span<const double>(points.y.data() + begin, end - begin),
                                 options.baseline);
      } catch (const engine::Error&) {
        return std::numeric_limits<double>::infinity();
      }
    }
    return squares;
  };
  const double given = parameters[0].start;
  double best = given, bestSquares = squaresAt(given);
  const double middle = (*std::min_element(kelvin.begin(), kelvin.end()) +
                         *std::max_element(kelvin.begin(), kelvin.end())) / 2;
  const double entropy = parameters[1].start;
  for (double rate = 1e-2; rate <= 1e7 * 1.0001; rate *= 3) {
    // k = (k_B T/h) exp(DS/R) exp(-DH/(R T)) solved for DH at T = middle.
    const double enthalpy =
        kGasConstant * middle * (LogBoltzmannOverPlanck() + std::log(middle) + entropy / kGasConstant - std::log(rate)) /
        kJoulesPerKilojoule;
    const double squares = squaresAt(enthalpy);
    if (squares < bestSquares) best = enthalpy, bestSquares = squares;
  }
  return best;
}

}  // namespace

double EyringRate(double enthalpy, double entropy, double kelvin) {
  const double exponent = LogBoltzmannOverPlanck() + std::log(kelvin) + entropy / kGasConstant -
                          enthalpy * kJoulesPerKilojoule / (kGasConstant * kelvin);
  if (!std::isfinite(exponent) || exponent > 700 || exponent < -700) {
    throw engine::ArithmeticError("The Eyring rate at " + RoundTripText(kelvin) + " K of DH = " +
                                  RoundTripText(enthalpy) + " kJ/mol, DS = " + RoundTripText(entropy) +
                                  " J/(mol K) is beyond double precision (ln k = " + RoundTripText(exponent) + ")");
  }
  return std::exp(exponent);
}

double RateKeyValue(engine::Quantity quantity, double rate) {
  return quantity == engine::Quantity::Lifetime ? 1 / rate : rate;
}
double RateOfKeyValue(engine::Quantity quantity, double value) {
  return quantity == engine::Quantity::Lifetime ? 1 / value : value;
}

EyringLine EyringLineOf(double enthalpy, double entropy) {
  return {LogBoltzmannOverPlanck() + entropy / kGasConstant, -enthalpy * kJoulesPerKilojoule / kGasConstant};
}

void CheckSeriesKeys(const engine::ParameterSet& start, const std::string& rateKey,
                     std::span<const std::string> vary) {
  RateParameter(start, rateKey, vary);
  ResolveVary(start, vary);
}

SeriesResult FitSeries(const SeriesInput& input, const SeriesOptions& options) {
  const engine::ParameterSet& start = input.start;
  const engine::Parameter& rate = RateParameter(start, input.rateKey, input.vary);
  CheckSpectra(input.spectra);
  const std::vector<FitParameter> shared = ResolveVary(start, input.vary);
  std::vector<FitParameter> parameters{Enthalpy(input.enthalpyStart), Entropy(input.entropyStart)};
  parameters.insert(parameters.end(), shared.begin(), shared.end());
  const std::size_t count = input.spectra.size();

  // The start at each temperature, its rate from the start's DH and DS,
  // must be one the model takes (CheckStart names a start that is not
  // finite first).
  for (const FitParameter& p : parameters) {
    if (!std::isfinite(p.start)) {
      throw FitError("The start value of " + p.key + " (" + p.meaning + ") is not a finite number");
    }
  }
  for (const SeriesSpectrum& spectrum : input.spectra) {
    engine::ParameterSet at = start;
    at.Set(rate.key, RateKeyValue(rate.quantity, EyringRate(input.enthalpyStart, input.entropyStart, spectrum.kelvin)));
    at.GetModel().Check(at);
  }

  const int fits = static_cast<int>(count) * (input.separateFits ? 1 : 0) + 1;
  FitOptions fitOptions = options.fit;
  if (options.cancel != nullptr) fitOptions.cancel = options.cancel;
  const auto progressOf = [&](int fit, bool global) {
    return [&options, fit, fits, global](const FitProgress& progress) {
      if (options.progress) options.progress({fit, fits, global, progress});
    };
  };

  SeriesResult result;
  result.rateKey = rate.key;
  result.rateQuantity = rate.quantity;
  result.spectra.resize(count);

  // The global fit: DH, DS and the shared keys; the rate key of spectrum j
  // follows from DH and DS at its temperature.
  std::vector<double> kelvin;
  std::vector<MeasuredData> data;
  std::vector<std::string> names;
  for (const SeriesSpectrum& spectrum : input.spectra) {
    kelvin.push_back(spectrum.kelvin);
    data.push_back(spectrum.data);
    names.push_back(spectrum.name);
  }
  const TrialSpectra trial(start, IndicesOf(start, shared), fitOptions.threads);
  const auto rateIndex = static_cast<std::size_t>(start.GetModel().IndexOf(rate.key));
  const engine::Quantity quantity = rate.quantity;
  const SpectraFunction spectra = [trial, kelvin, rateIndex, quantity](std::span<const double> values,
                                                                        std::size_t spectrum,
                                                                        std::span<const double> x, double broadening) {
    engine::ParameterSet run = trial.Start();
    run.At(rateIndex) = RateKeyValue(quantity, EyringRate(values[0], values[1], kelvin[spectrum]));
    return trial(std::move(run), values.subspan(2), x, broadening);
  };
  FitOptions global = fitOptions;
  global.progress = progressOf(1, true);
  if (!global.local) parameters[0].start = SearchedEnthalpy(parameters, spectra, data, names, kelvin, global);
  result.fit = FitParameters(parameters, spectra, data, global, names);

  const FitResult& fit = result.fit;
  const double dh = fit.parameters[0].value, ds = fit.parameters[1].value;
  const double t0 = kStandardTemperature / kJoulesPerKilojoule;
  result.freeEnergy = {"DG", dh - t0 * ds, LinearError(fit, 1, -t0)};
  result.correlation = fit.correlation[0][1];
  for (std::size_t j = 0; j < count; ++j) {
    SeriesSpectrumResult& part = result.spectra[j];
    const SpectrumFit& spectrum = fit.spectra[j];
    part.name = input.spectra[j].name;
    part.kelvin = kelvin[j];
    part.rate = EyringRate(dh, ds, kelvin[j]);
    // ln k = ln(k_B T/h) + DS/R - DH/(R T): its error from the covariance.
    if (const auto log = LinearError(fit, -kJoulesPerKilojoule / (kGasConstant * kelvin[j]), 1 / kGasConstant)) {
      part.rateError = part.rate * *log;
    }
    part.scale = spectrum.scale;
    part.baseline = spectrum.baseline;
    part.rms = spectrum.rms;
    part.points = spectrum.points;
    part.x = spectrum.x;
    part.measured = spectrum.measured;
    part.fitted = spectrum.fitted;
  }

  // The points of the Eyring plot: each spectrum alone, its rate varied and
  // every other value the global fit's. A rate far off, in fast exchange,
  // hardly changes the spectrum, so the rate starts from the global one; and
  // a shift difference varied beside it would trade against the rate where
  // the lines have merged, so the shared keys stay.
  if (input.separateFits) {
    const std::vector<std::string> vary{rate.key};
    for (std::size_t j = 0; j < count; ++j) {
      SeriesSpectrumResult& part = result.spectra[j];
      FitOptions alone = fitOptions;
      alone.progress = progressOf(static_cast<int>(j) + 2, false);
      try {
        engine::ParameterSet at = WithFittedValues(start, result.fit);
        at.Set(rate.key, RateKeyValue(rate.quantity, part.rate));
        const FitResult single = FitSpectrum(at, input.spectra[j].data, vary, alone);
        const FittedValue& fitted = single.parameters.back();
        part.separateRate = RateOfKeyValue(rate.quantity, fitted.value);
        // Fitted on a log scale: the relative error of the rate is that of its key.
        if (fitted.error && single.ExplainsData()) part.separateRateError = *part.separateRate * *fitted.error / fitted.value;
        part.separateExplainsData = single.ExplainsData();
        if (!single.ExplainsData()) part.separateFailure = FitVerdict(single);
      } catch (const FitError& error) {
        part.separateFailure = error.what();
      } catch (const engine::InputError& error) {
        part.separateFailure = error.what();
      }
    }
  }

  return result;
}

std::string FormatSeriesReport(const SeriesResult& result) {
  const FitResult& fit = result.fit;
  std::string report;
  for (const FittedValue& value : fit.parameters) report += value.key + " = " + ValueWithError(value, fit) + "\n";
  report += "DG(" + RoundTripText(kStandardTemperature) + " K) = " + ValueWithError(result.freeEnergy, fit) + "\n";
  report += "(DH and DG in kJ/mol, DS in J/(mol K))\n";
  report += "correlation of DH and DS = " + CorrelationText(result.correlation) + "\n";
  report += "k in 1/s (k = " + std::string(result.rateQuantity == engine::Quantity::Lifetime ? "1/" : "") +
            result.rateKey + ") at each temperature from the global fit, and from the spectrum fitted alone:\n";
  for (const SeriesSpectrumResult& part : result.spectra) {
    const FittedValue global{"k", part.rate, part.rateError};
    std::string line = "  " + part.name + " at " + RoundTripText(part.kelvin) + " K: k = " + ValueWithError(global, fit);
    if (part.separateRate) {
      const FittedValue alone{"k", *part.separateRate, part.separateRateError};
      line += ", alone " + (part.separateRateError ? ValueWithError(alone, fit) : SignificantText(*part.separateRate, 4));
    } else if (!part.separateFailure.empty()) {
      line += ", alone: no rate";
    }
    line += "; scale = " + SignificantText(part.scale.value, 5);
    if (part.baseline) line += ", baseline = " + SignificantText(part.baseline->value, 3);
    line += ", rms = " + SignificantText(part.rms, 4) + "\n";
    report += line;
  }
  for (const SeriesSpectrumResult& part : result.spectra) {
    if (!part.separateFailure.empty()) report += "  " + part.name + " alone: " + part.separateFailure + "\n";
  }
  report += FitSummary(fit) + "\n";
  if (const std::string stop = FitStop(fit); !stop.empty()) report += stop + "\n";
  if (const std::string verdict = FitVerdict(fit); !verdict.empty()) report += verdict + "\n";
  return report;
}

}  // namespace fitting
