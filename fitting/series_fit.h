// Activation parameters from a temperature series: the spectra of one
// exchanging system measured at several temperatures, fitted together.
//
// Instead of one rate per spectrum the fit varies the activation enthalpy
// DH (kJ/mol) and entropy DS (J/(mol K)) of transition-state theory,
//
//     k(T) = (k_B T / h) exp(DS / R) exp(-DH / (R T)),
//
// with a transmission coefficient of 1, together with the other varied
// parameters, which all spectra share; each spectrum has its own scale (and
// baseline on request). The rate enters the model through its rate key: a
// first-order rate (engine::Quantity::Rate, value k) or a mean life
// (engine::Quantity::Lifetime, value 1/k), so the same fit serves every
// model with exchange. It is the one fit of fitting/fit.h, run on several
// spectra at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/model.h"
#include "fitting/fit.h"

namespace fitting {

// CODATA 2018 values (exact in the SI since 2019).
inline constexpr double kBoltzmann = 1.380649e-23;          // J/K
inline constexpr double kPlanck = 6.62607015e-34;           // J s
inline constexpr double kAvogadro = 6.02214076e23;          // 1/mol
inline constexpr double kGasConstant = kBoltzmann * kAvogadro;  // J/(mol K)

// The temperature at which the free energy of activation is reported, K.
inline constexpr double kStandardTemperature = 298.15;

// The keys of the activation parameters in the fit and its report.
inline constexpr const char* kEnthalpyKey = "DH";  // kJ/mol
inline constexpr const char* kEntropyKey = "DS";   // J/(mol K)

// k(T) in s^-1 for DH in kJ/mol, DS in J/(mol K) and T in K. Throws
// engine::ArithmeticError when the rate overflows or underflows to zero
// (values no exchange process has), never returns an infinity or a zero.
double EyringRate(double enthalpy, double entropy, double kelvin);

// One measured spectrum of the series.
struct SeriesSpectrum {
  std::string name;      // for the report and messages (its file name)
  MeasuredData data;     // x in Hz
  double kelvin = 0;     // the temperature it was measured at, > 0
};

// What a series fit starts from.
struct SeriesInput {
  explicit SeriesInput(engine::ParameterSet start) : start(std::move(start)) {}
  // The model, its observation and the start values of every key (the
  // rate key's value is replaced by k(T) at each temperature).
  engine::ParameterSet start;
  std::vector<SeriesSpectrum> spectra;  // two temperatures at least
  // The rate key: XRATE or KAB (a rate), RT (a mean life).
  std::string rateKey;
  // The keys varied besides DH and DS, shared by all spectra (not the rate
  // key, whose value follows from them).
  std::vector<std::string> vary;
  double enthalpyStart = 50;  // kJ/mol
  double entropyStart = 0;    // J/(mol K)
  // Also fit each spectrum on its own with its rate varied, every other
  // value the global fit's, for the points of the Eyring plot.
  bool separateFits = true;
};

// Where a series fit is: which fit runs (the global one first, then the
// separate fits from its values) and that fit's own progress.
struct SeriesProgress {
  int fit = 1;      // 1 .. fits
  int fits = 1;     // the separate fits and the global one
  bool global = false;
  FitProgress progress;
};

struct SeriesOptions {
  // For every fit of the series: baseline, ranges (the same windows in every
  // spectrum), local, limits (each fit's), threads. Its progress callback is
  // not used: see `progress`.
  FitOptions fit;
  std::function<void(const SeriesProgress&)> progress;  // called on the fitting thread
  const std::atomic<bool>* cancel = nullptr;            // set to stop: the fit then throws FitCancelled
};

// One spectrum of the series as the global fit leaves it.
struct SeriesSpectrumResult {
  std::string name;
  double kelvin = 0;
  // k(T) of the global fit (s^-1) and its standard error, from the
  // covariance of DH and DS; no error where they are not determined.
  double rate = 0;
  std::optional<double> rateError;
  FittedValue scale;                  // "scale"
  std::optional<FittedValue> baseline;  // "baseline", when fitted
  double rms = 0;                     // of this spectrum's residual, in its units
  int points = 0;
  std::vector<double> x, measured, fitted;  // the points fitted (range applied, file order)

  // The fit of this spectrum alone, its rate varied (when asked for and it
  // succeeded): the rate in s^-1 and its error; `separateFailure` says why
  // there is none.
  std::optional<double> separateRate;
  std::optional<double> separateRateError;
  bool separateExplainsData = false;
  std::string separateFailure;
};

struct SeriesResult {
  // The global fit: parameters DH, DS, then the keys of `vary`; its scale
  // and baseline are the first spectrum's (each spectrum's are in
  // `spectra`), its rms, noise, verdict and points those of all spectra
  // together, its correlation over DH, DS, the keys and every spectrum's
  // scale (and baseline).
  FitResult fit;
  std::string rateKey;
  engine::Quantity rateQuantity = engine::Quantity::Rate;
  // The free energy of activation at kStandardTemperature, kJ/mol, with its
  // error from the covariance of DH and DS (key "DG").
  FittedValue freeEnergy;
  // The correlation of DH and DS; NaN where either is not determined.
  double correlation = 0;
  std::vector<SeriesSpectrumResult> spectra;  // in the order given
};

// Throws VaryError, as FitSeries does, for a rate key or keys to vary that
// the series cannot take, before any spectrum is read.
void CheckSeriesKeys(const engine::ParameterSet& start, const std::string& rateKey,
                     std::span<const std::string> vary);

// Fits the series. Throws VaryError (a key that cannot vary, the rate key
// among `vary`, a rate key that is not a rate or mean life of the model),
// FitError (fewer than two spectra or temperatures that are not positive
// finite numbers, fewer points than values fitted, a spectrum that is not
// one), engine::InputError for start values the model refuses,
// FitCancelled.
SeriesResult FitSeries(const SeriesInput& input, const SeriesOptions& options);

// The report: "DH = value ± error" and "DS = value ± error" and the other
// keys as FormatFitReport writes them, "DG(298.15 K) = value ± error kJ/mol",
// the correlation of DH and DS, one line per spectrum with its temperature,
// rate and error from the global fit, scale and rms (and the separate fit's
// rate), then the global fit's rms, noise and verdict. Decimal point
// whatever the locale.
std::string FormatSeriesReport(const SeriesResult& result);

// The value of a model's rate key for the rate k (s^-1): k for a rate,
// 1/k for a mean life (engine::Quantity::Lifetime); and back.
double RateKeyValue(engine::Quantity quantity, double rate);
double RateOfKeyValue(engine::Quantity quantity, double value);

// The Eyring line of DH (kJ/mol) and DS (J/(mol K)): ln(k/T) = intercept +
// slope / T, k in s^-1 and T in K.
struct EyringLine {
  double intercept = 0;
  double slope = 0;
};
EyringLine EyringLineOf(double enthalpy, double entropy);

}  // namespace fitting
