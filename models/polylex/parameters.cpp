#include "models/polylex/parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "engine/conversions.h"

namespace polylex {
namespace {

using engine::ParameterTab;
using Kind = ParameterField::Kind;
using P = RunParameters;

constexpr std::string_view kField = "rad -1/2 sec -1/2";

std::string SpinName(int spin) { return std::to_string(spin); }
std::string PairName(int index) {
  const SpinPair pair = PairSpins(index);
  return std::to_string(pair.x) + std::to_string(pair.y);
}

ParameterField Scalar(std::string key, ParameterTab tab, std::string caption, std::string_view unit,
                      std::string defaultText, std::string_view hint, bool nearZero, double P::*value) {
  ParameterField field{key,  key + "t", tab,         std::move(caption), unit, std::move(defaultText),
                       hint, nearZero,  Kind::Scalar};
  field.scalar = value;
  return field;
}

ParameterField PerSpin(std::string_view prefix, int spin, ParameterTab tab, std::string caption, std::string_view unit,
                       std::string defaultText, std::string_view hint, double (P::*array)[kMaxSpins]) {
  const std::string key = std::string(prefix) + SpinName(spin);
  ParameterField field{key, key + "t", tab, std::move(caption), unit, std::move(defaultText), hint, true, Kind::Spin};
  field.spinArray = array;
  field.index = spin - 1;
  return field;
}

ParameterField PerPair(std::string_view prefix, int index, ParameterTab tab, std::string caption, std::string_view unit,
                       std::string defaultText, double (P::*array)[kMaxPairs]) {
  const std::string key = std::string(prefix) + PairName(index);
  ParameterField field{key, key + "t", tab, std::move(caption), unit, std::move(defaultText), "", true, Kind::Pair};
  field.pairArray = array;
  field.index = index;
  return field;
}

// Couplings, shifts and relaxation parameters follow the near-zero rule; N,
// the normalisation, the sweep and the field do not.
std::vector<ParameterField> MakeFields() {
  std::vector<ParameterField> fields;
  fields.push_back({"N", "Nt", ParameterTab::H0, "Number of Spins", "", "4", "2 to 5", false, Kind::SpinCount});
  fields.push_back(Scalar("FNORM", ParameterTab::H0, "Normalisation Factor", "", "1.0",
                          "Set > 1.0 for absolute values on spectrum plot", false, &P::FNORM));
  for (int s = 1; s <= kMaxSpins; ++s) {
    fields.push_back(PerSpin("V", s, ParameterTab::H0, "Chemical Shift " + SpinName(s) + " Hz", "Hz",
                             kShiftDefaults[s - 1], "", &P::V));
  }
  for (int k = 0; k < kMaxPairs; ++k) {
    fields.push_back(PerPair("J", k, ParameterTab::H0, "Scalar Coupling J" + PairName(k) + " Hz", "Hz",
                             CouplingDefault(PairSpins(k).x, PairSpins(k).y), &P::J));
  }
  for (int s = 1; s <= kMaxSpins; ++s) {
    fields.push_back(PerSpin("F", s, ParameterTab::HR, "Random Field at " + SpinName(s), kField, "0.5", "", &P::F));
  }
  for (int s = 1; s <= kMaxSpins; ++s) {
    fields.push_back(PerSpin("Q", s, ParameterTab::HR, "Scalar 2 Field at " + SpinName(s), kField, "0.1",
                             "Scalar coupling to rapidly relaxing quadrupolar nucleus", &P::Q));
  }
  for (int s = 1; s <= kMaxSpins; ++s) {
    fields.push_back(
        PerSpin("DN", s, ParameterTab::HR, "Dipolar Correlation at " + SpinName(s), "", "0.05", "", &P::DN));
  }
  for (int k = 0; k < kMaxPairs; ++k) {
    fields.push_back(
        PerPair("C", k, ParameterTab::HR, "Correlation C" + PairName(k) + " ( 0 to 1 )", "", "0.0", &P::C));
  }
  for (int k = 0; k < kMaxPairs; ++k) {
    fields.push_back(
        PerPair("DP", k, ParameterTab::HR, "Dipolar Field Modulation DP" + PairName(k), kField, "0.01", &P::DP));
  }
  fields.push_back(Scalar("RFF", ParameterTab::H1, "Radio Frequency Field nT", "nT", "0.1",
                          "Typical range 0.1 to 100.0", false, &P::RFF));
  fields.push_back(Scalar("DV", ParameterTab::H1, "Spectrometer Window Hz", "Hz", "0.01", "", true, &P::DV));
  fields.push_back(Scalar("FMIN", ParameterTab::H0, "Frequency Min. Hz", "Hz", "595.0", "", false, &P::FMIN));
  fields.push_back(Scalar("FMAX", ParameterTab::H0, "Frequency Max. Hz", "Hz", "675.0", "", false, &P::FMAX));
  fields.push_back(Scalar("FINC", ParameterTab::H0, "Frequency Increment Hz", "Hz", "0.1", "", false, &P::FINC));
  return fields;
}

std::string SpinCountMessage(std::string_view text) {
  std::string counts;
  for (int n = kMinSpins; n <= kMaxSpins; ++n) counts += (n == kMinSpins ? "" : n == kMaxSpins ? " or " : ", ") + std::to_string(n);
  return "N must be " + counts + ": \"" + std::string(text) + "\"";
}

// "N = 4 or 5", "N = 3, 4 or 5", "N = 5".
std::string AllowedCounts(int from) {
  std::string text = "N = " + std::to_string(from);
  for (int n = from + 1; n <= kMaxSpins; ++n) text += (n == kMaxSpins ? " or " : ", ") + std::to_string(n);
  return text;
}

// Why a key that is in no table is none: a spin beyond 5, a pair written
// backwards or with one spin twice, or no parameter name at all.
std::string UnknownKeyMessage(std::string_view key) {
  for (std::string_view prefix : {"DN", "DP", "V", "J", "F", "Q", "C"}) {
    if (!key.starts_with(prefix)) continue;
    const std::string_view digits = key.substr(prefix.size());
    const bool perPair = prefix == "J" || prefix == "C" || prefix == "DP";
    if (digits.size() != (perPair ? 2u : 1u) || digits.find_first_not_of("0123456789") != std::string_view::npos) break;
    const int x = digits[0] - '0', y = perPair ? digits[1] - '0' : 0;
    if (x < 1 || x > kMaxSpins || (perPair && (y < 1 || y > kMaxSpins))) {
      return std::string(key) + " names a spin that no N has: spins are numbered 1 to N, and N is at most " + std::to_string(kMaxSpins);
    }
    if (x == y) return std::string(key) + " names one spin twice: a pair is two different spins";
    return std::string(key) + ": write the pair with the lower spin first, " + std::string(prefix) + digits[1] +
           digits[0];
  }
  return "\"" + std::string(key) + "\" is no parameter";
}

}  // namespace

int ParameterField::SpinsNeeded() const {
  if (kind == Kind::Spin) return std::max(index + 1, kMinSpins);
  if (kind == Kind::Pair) return PairSpins(index).y;
  return kMinSpins;
}

double& ParameterField::Value(RunParameters& p) const {
  switch (kind) {
    case Kind::Spin:
      return (p.*spinArray)[index];
    case Kind::Pair:
      return (p.*pairArray)[index];
    default:
      return p.*scalar;
  }
}

double ParameterField::Value(const RunParameters& p) const { return Value(const_cast<RunParameters&>(p)); }

std::span<const ParameterField> Fields() {
  static const std::vector<ParameterField> fields = MakeFields();
  return fields;
}

const ParameterField* FindField(std::string_view key) {
  for (const auto& field : Fields()) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

RunParameters DefaultParameters() {
  RunParameters p;
  for (const auto& field : Fields()) ReadText(field, p, field.defaultText);
  return p;
}

bool KeyExists(std::string_view key, int N) {
  const ParameterField* field = FindField(key);
  return field != nullptr && field->SpinsNeeded() <= N;
}

std::vector<std::string_view> KeysFor(int N) {
  CheckSpinCount(N);
  std::vector<std::string_view> keys;
  for (const auto& field : Fields()) {
    if (field.SpinsNeeded() <= N) keys.push_back(field.key);
  }
  return keys;
}

void CheckSpinCount(int N) {
  if (N < kMinSpins || N > kMaxSpins) throw InputError(SpinCountMessage(std::to_string(N)));
}

int SpinCountFromText(std::string_view text) {
  std::int32_t N = 0;
  try {
    N = engine::TextToInt32(text);
  } catch (const engine::ConversionError&) {
    throw InputError(SpinCountMessage(text));
  }
  if (N < kMinSpins || N > kMaxSpins) throw InputError(SpinCountMessage(text));
  return N;
}

void CheckKey(std::string_view key, int N) {
  CheckSpinCount(N);
  const ParameterField* field = FindField(key);
  if (field == nullptr) throw InputError(UnknownKeyMessage(key));
  if (field->SpinsNeeded() > N) {
    throw InputError(std::string(key) + " needs " + AllowedCounts(field->SpinsNeeded()) + "; N is " +
                     std::to_string(N));
  }
}

void ReadText(const ParameterField& field, RunParameters& p, std::string_view text) {
  if (field.kind == Kind::SpinCount) {
    p.N = SpinCountFromText(text);
  } else {
    field.Value(p) = engine::TextToFloat(text);
  }
}

void ApplyEditText(const ParameterField& field, RunParameters& p, std::string_view text) {
  if (text.empty()) return;
  if (field.kind == Kind::SpinCount) {
    p.N = SpinCountFromText(text);
    return;
  }
  double value = engine::TextToFloat(text);
  if (field.nearZero && value > -1e-6 && value < 1e-6) value = 1e-5;
  field.Value(p) = value;
}

std::int32_t CountPoints(const RunParameters& p) {
  if (p.FINC == 0) throw InputError("FINC is 0: the sweep has no step");
  engine::ClearArithmeticFlags(&p);
  const double quotient = (p.FMAX - p.FMIN) / p.FINC;
  engine::CheckArithmetic(&quotient);
  const double count = std::trunc(quotient) + 1;
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, count, std::chars_format::fixed, 0).ptr;
  const std::string countText(text, end);
  if (count > engine::MaxPointCount) {
    throw InputError("Too many data points " + countText +
                     " \r\nMax 25001 - increase frequency increment or reduce range");
  }
  if (count < 1) {
    throw InputError("The sweep has " + countText +
                     " points: FMAX lies a whole step or more from FMIN against the direction of FINC");
  }
  return static_cast<std::int32_t>(count);
}

std::vector<double> SweepFrequencies(const RunParameters& p) {
  const std::int32_t count = CountPoints(p);
  std::vector<double> frequencies(count + 1);
  engine::ClearArithmeticFlags(frequencies.data());
  for (std::int32_t j = 1; j <= count + 1; ++j) frequencies[j - 1] = (p.FMIN - p.FINC) + j * p.FINC;
  engine::CheckArithmetic(frequencies.data());
  return frequencies;
}

}  // namespace polylex
