/*
 * Converts parameter texts to the doubles a ParameterSet holds and back, and checks those values
 * against the model. A ParameterSet keeps one value per entry of its model's Parameters(), in that
 * order, so a key is found through its index there; the starting values come from each parameter's
 * default text. Groups of equivalent spins and permutations of spins are packed into the decimal
 * digits of one double, one digit per spin, so they are stored like any other value; ValueText and
 * ValueOfText convert either way. Check applies the per-parameter rules before the model's
 * CheckValues and CheckObservation.
 */
#include "engine/model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/arithmetic.h"
#include "engine/broadening.h"
#include "engine/conversions.h"

namespace engine {
namespace {

constexpr std::string_view kSpin = "SPIN";

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "SPIN3" -> 3; 0 for a name that does not start with SPIN.
int SpinOf(std::string_view name) {
  // A name without the SPIN prefix is an element name. One with the prefix must be SPIN plus a
  // single digit 1 to 9, so SPIN10 or SPINX throw rather than count as elements.
  if (!name.starts_with(kSpin)) return 0;
  const std::string_view digits = name.substr(kSpin.size());
  if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') {
    throw InputError("\"" + std::string(name) + "\": the spin observed is SPIN1 to SPIN9");
  }
  return digits[0] - '0';
}

// "N must be 2, 3, 4 or 5".
std::string CountRule(const Parameter& parameter) {
  std::string rule = parameter.key + " must be ";
  const int low = static_cast<int>(parameter.lower), high = static_cast<int>(parameter.upper);
  // For lower 2 and upper 5 the loop gives "2, 3, 4 or 5": a comma follows every number but the
  // last two, and " or " follows the one before the last. Equal bounds give one number.
  for (int n = low; n <= high; ++n) {
    rule += std::to_string(n);
    if (n + 1 < high) rule += ", ";
    if (n + 1 == high) rule += " or ";
  }
  return rule;
}

}  // namespace

std::string ObservationText(const Observation& observation) {
  switch (observation.kind) {
    case Observation::Kind::Spin:
      return std::string(kSpin) + std::to_string(observation.spin);
    case Observation::Kind::Elements: {
      // An element observation with no names is written "none", which ParseObservation reads back
      // as the same empty list.
      if (observation.elements.empty()) return "none";
      std::string text;
      for (const std::string& name : observation.elements) text += (text.empty() ? "" : ",") + name;
      return text;
    }
    default:
      return "default";
  }
}

Observation ParseObservation(std::string_view text) {
  text = Trimmed(text);
  Observation observation;
  // "default" is the kind a new Observation already has; "none" is an element observation with no
  // elements.
  if (text == "default") return observation;
  observation.kind = Observation::Kind::Elements;
  if (text == "none") return observation;
  if (text.empty()) {
    throw InputError("The observation is empty: write default, SPIN1 to SPIN5, none, or elements such as P12Im,P11");
  }
  std::vector<std::string> names;
  // Each comma-separated name is trimmed; an empty one, from ",," or a comma at either end,
  // throws.
  while (true) {
    const auto comma = text.find(',');
    const std::string_view name = Trimmed(text.substr(0, comma));
    if (name.empty()) throw InputError("An empty element name in the observation list \"" + std::string(text) + "\"");
    names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  for (const std::string& name : names) {
    // A SPINn name turns the whole observation into a spin observation, so it must stand alone; an
    // element list thus never holds a SPIN name.
    if (const int spin = SpinOf(name); spin != 0) {
      if (names.size() > 1) {
        throw InputError(name + " observes a spin's magnetisation and stands alone, without elements beside it");
      }
      observation.kind = Observation::Kind::Spin;
      observation.spin = spin;
      return observation;
    }
  }
  observation.elements = std::move(names);
  return observation;
}

ParameterSet::ParameterSet(const Model& model) : model_(&model) {
  // values_ is filled in the order of Parameters(), which the index lookups of operator[], Set and
  // Structure rely on.
  for (const Parameter& parameter : model.Parameters()) values_.push_back(ValueOfText(parameter, parameter.defaultText));
}

double ParameterSet::operator[](std::string_view key) const {
  const int index = model_->IndexOf(key);
  if (index < 0) throw std::logic_error(std::string(model_->Name()) + " has no parameter " + std::string(key));
  return values_[static_cast<std::size_t>(index)];
}

void ParameterSet::Set(std::string_view key, double value) {
  const int index = model_->IndexOf(key);
  if (index < 0) throw std::logic_error(std::string(model_->Name()) + " has no parameter " + std::string(key));
  values_[static_cast<std::size_t>(index)] = value;
}

int ParameterSet::Structure() const {
  const auto parameters = model_->Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // Only the first Structure parameter counts; a model without one has structure 0.
    if (parameters[i].role == Role::Structure) return static_cast<int>(values_[i]);
  }
  return 0;
}

bool ParameterSet::Exists(const Parameter& parameter) const {
  // With structureNeeded 4, the parameter exists for a structure of 4 or more and not at 3; a need
  // of 0 means it always exists.
  return parameter.structureNeeded == 0 || parameter.structureNeeded <= Structure();
}

const Parameter* Model::Find(std::string_view key) const {
  const int index = IndexOf(key);
  return index < 0 ? nullptr : &Parameters()[static_cast<std::size_t>(index)];
}

int Model::IndexOf(std::string_view key) const {
  const auto parameters = Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

std::vector<double> Model::SweepFrequencies(const ParameterSet& values, std::int32_t count) const {
  const double FMIN = values["FMIN"], FINC = values["FINC"];
  std::vector<double> frequencies(static_cast<std::size_t>(count) + 1);
  // Point j lies at (FMIN - FINC) + j FINC: one multiplication, no running sum.
  ClearArithmeticFlags(frequencies.data());
  // Point 1 is FMIN and point count+1 is FMIN + count FINC: FMIN 100, FINC 0.5 and count 4 give
  // 100, 100.5, 101, 101.5, 102. Each point comes from j alone, so rounding does not pile up along
  // the sweep.
  for (std::int32_t j = 1; j <= count + 1; ++j) frequencies[static_cast<std::size_t>(j - 1)] = (FMIN - FINC) + j * FINC;
  CheckArithmetic(frequencies.data());
  return frequencies;
}

namespace {

std::string RoundTrip(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

void Model::Check(const ParameterSet& values) const {
  const auto parameters = Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& parameter = parameters[i];
    // The packed groups or permutation are decoded here only for the InputError the decoding
    // throws on a value that encodes none.
    if (parameter.quantity == Quantity::Groups) GroupsOfValue(parameter, values.At(i));
    if (parameter.quantity == Quantity::Permutation) PermutationOfValue(parameter, values.At(i));
    const double value = values.At(i);
    // A spectrometer frequency is a size, or 0 for none.
    if (parameter.role == Role::Axis && !(value >= parameter.lower && value <= parameter.upper && std::isfinite(value))) {
      throw InputError(parameter.key + " must be 0 (unknown) or a spectrometer frequency in " + parameter.unit +
                       ": \"" + RoundTrip(value) + "\"");
    }
    if (parameter.key == kGaussianBroadeningKey && !(value >= 0 && std::isfinite(value))) {
      throw InputError(parameter.key + " must be 0 (none) or a full width at half height in " + parameter.unit +
                       ": \"" + RoundTrip(value) + "\"");
    }
    if (parameter.quantity != Quantity::Count) continue;
    // A count must be whole as well as within its bounds, so a fractional value from a scan is
    // refused.
    if (!(value >= parameter.lower && value <= parameter.upper) || value != std::trunc(value)) {
      // The value as a text that reads back to it: a scan's 2.5 is not "2".
      char text[32];
      const auto end = std::to_chars(text, text + sizeof text, value).ptr;
      throw InputError(CountRule(parameter) + ": \"" + std::string(text, end) + "\"");
    }
  }
  CheckValues(values);
  CheckObservation(values);
}

void Model::CheckObservation(const ParameterSet& values) const {
  const Observation& observation = values.observation;
  if (observation.kind == Observation::Kind::Spin) {
    if (!ObservesOneSpin()) {
      throw InputError("SPIN" + std::to_string(observation.spin) + ": " + std::string(Name()) +
                       " observes density-matrix elements, not one spin's magnetisation");
    }
    const int spins = values.Structure();
    // Spins are numbered 1 to the structure value, so SPIN4 with a structure of 3 throws.
    if (observation.spin < 1 || observation.spin > spins) {
      throw InputError("Spin " + std::to_string(observation.spin) + " does not exist: the spins are 1 to " +
                       std::to_string(spins));
    }
  }
  if (observation.kind == Observation::Kind::Elements) {
    const std::vector<std::string> elements = Elements(values);
    for (const std::string& name : observation.elements) {
      if (std::find(elements.begin(), elements.end(), name) == elements.end()) {
        throw InputError("\"" + name + "\" is no density-matrix element of " + std::string(Name()));
      }
    }
  }
}

void FollowLeaders(ParameterSet& values) {
  const Model& model = values.GetModel();
  const auto parameters = model.Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // Each parameter for which the model names a leader takes the leader's current value;
    // parameters are visited in list order.
    if (const Parameter* leader = model.Leader(values, parameters[i])) values.At(i) = values[leader->key];
  }
}

double ValueInUse(const ParameterSet& values, const Parameter& parameter) {
  const double value = values[parameter.key];
  // kNoOwnValue marks a parameter with no value of its own, which then uses the value of the
  // parameter named in follows; only that one step is taken.
  if (value == kNoOwnValue && !parameter.follows.empty()) return values[parameter.follows];
  return value;
}

std::string MissingKeyMessage(const ParameterSet& values, const Parameter& parameter) {
  const Model& model = values.GetModel();
  for (const Parameter& structure : model.Parameters()) {
    if (structure.role != Role::Structure) continue;
    // With structureNeeded 4 and a structure upper bound of 5, this reads "X needs N = 4 or 5; N
    // is 3"; a need of 3 lists "3, 4 or 5".
    std::string text = parameter.key + " needs " + structure.key + " = " + std::to_string(parameter.structureNeeded);
    const int most = static_cast<int>(structure.upper);
    for (int n = parameter.structureNeeded + 1; n <= most; ++n) text += (n == most ? " or " : ", ") + std::to_string(n);
    return text + "; " + structure.key + " is " + std::to_string(values.Structure());
  }
  return parameter.key + " does not exist";
}

namespace {

constexpr int kGroupDigits = 9;

double GroupsValue(const SpinGroups& groups) {
  double value = 0;
  for (const std::vector<int>& group : groups) {
    // Spin s sets the decimal digit worth 10^(9 - s) to its group's first spin. The groups 123,45
    // give 111440000; a spin in no group keeps digit 0.
    for (int spin : group) value += group.front() * std::pow(10.0, kGroupDigits - spin);
  }
  return value;
}

double ValueOfGroupsText(const Parameter& parameter, std::string_view text) {
  const std::string quoted = parameter.key + " = \"" + std::string(text) + "\"";
  // Spins are single digits, so there are at most nine of them, fewer when the parameter's upper
  // bound is lower.
  const int most = std::min(kGroupDigits, static_cast<int>(parameter.upper));
  text = Trimmed(text);
  SpinGroups groups;
  // seen is shared by all groups, so a spin may stand in only one group; a blank text gives no
  // groups and the value 0.
  std::vector<bool> seen(kGroupDigits + 1, false);
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view group = Trimmed(text.substr(0, comma));
    if (group.empty()) throw InputError(quoted + ": an empty group; write the spins of each group as digits, groups separated by commas (123,45)");
    std::vector<int> spins;
    for (const char c : group) {
      if (c < '0' || c > '9') {
        throw InputError(quoted + ": \"" + std::string(group) +
                         "\" is not a group of spins; write the spins of each group as digits, groups separated by "
                         "commas (123,45)");
      }
      const int spin = c - '0';
      if (spin == 0) throw InputError(quoted + ": spin 0 does not exist; the spins are numbered from 1");
      if (spin > most) {
        throw InputError(quoted + ": spin " + std::to_string(spin) + " does not exist; there are at most " +
                         std::to_string(most) + " spins");
      }
      if (seen[static_cast<std::size_t>(spin)]) {
        throw InputError(quoted + ": spin " + std::to_string(spin) + " stands in the groups twice");
      }
      seen[static_cast<std::size_t>(spin)] = true;
      spins.push_back(spin);
    }
    if (spins.size() < 2) {
      throw InputError(quoted + ": the group \"" + std::string(group) +
                       "\" has one spin; a group of equivalent spins has two or more");
    }
    // Sorting puts the lowest spin first, which GroupsValue writes as the group's digit and
    // GroupsOfValue requires.
    std::sort(spins.begin(), spins.end());
    groups.push_back(std::move(spins));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    if (Trimmed(text).empty()) throw InputError(quoted + ": an empty group after the last comma");
  }
  return GroupsValue(groups);
}

// Spin i's digit of a permutation's value: the spin it becomes, 0 beyond
// the text.
double PermutationValue(const SpinPermutation& permutation) {
  double value = 0;
  for (std::size_t i = 0; i < permutation.size(); ++i) {
    // Spin i+1's new number lands on 10^(8 - i), so "2143" gives 214300000.
    value += permutation[i] * std::pow(10.0, kGroupDigits - 1 - static_cast<int>(i));
  }
  return value;
}

// Why the spins, in turn, are no permutation of 1 ... their count; "" for
// one that is.
std::string NoPermutation(const SpinPermutation& spins, int most) {
  const int count = static_cast<int>(spins.size());
  if (count > most) return "there are at most " + std::to_string(most) + " spins";
  std::vector<bool> seen(static_cast<std::size_t>(count) + 1, false);
  for (const int spin : spins) {
    if (spin < 1 || spin > count) {
      return "spin " + std::to_string(spin) + " is not one of the " + std::to_string(count) + " spins 1 to " +
             std::to_string(count);
    }
    if (seen[static_cast<std::size_t>(spin)]) return "spin " + std::to_string(spin) + " stands in it twice";
    seen[static_cast<std::size_t>(spin)] = true;
  }
  // An empty sequence passes, so a blank permutation text has the value 0.
  return {};
}

double ValueOfPermutationText(const Parameter& parameter, std::string_view text) {
  const std::string quoted = parameter.key + " = \"" + std::string(text) + "\"";
  constexpr const char* kHow = "; write the new number of each spin in turn, such as 2143 (spins 1 and 2 exchange, and 3 and 4)";
  text = Trimmed(text);
  SpinPermutation spins;
  // Only the ends were trimmed, so a blank inside the text is refused like any other character but
  // 1 to 9.
  for (const char c : text) {
    if (c < '1' || c > '9') {
      throw InputError(quoted + " is no permutation of the spins: \"" + std::string(1, c) + "\" is no spin" + kHow);
    }
    spins.push_back(c - '0');
  }
  const int most = std::min(kGroupDigits, static_cast<int>(parameter.upper));
  if (const std::string why = NoPermutation(spins, most); !why.empty()) {
    throw InputError(quoted + " is no permutation of the spins 1 to " + std::to_string(spins.size()) + ": " + why + kHow);
  }
  return PermutationValue(spins);
}

}  // namespace

SpinPermutation PermutationOfValue(const Parameter& parameter, double value) {
  SpinPermutation spins;
  bool valid = value >= 0 && value < std::pow(10.0, kGroupDigits) && value == std::trunc(value);
  if (valid) {
    int digits[kGroupDigits];
    double rest = value;
    // digits[0] is the most significant place, spin 1's: 214300000 yields 2,1,4,3,0,0,0,0,0.
    for (int i = kGroupDigits - 1; i >= 0; --i) {
      digits[i] = static_cast<int>(std::fmod(rest, 10.0));
      rest = std::trunc(rest / 10);
    }
    int count = 0;
    while (count < kGroupDigits && digits[count] != 0) spins.push_back(digits[count++]);
    // The spins run up to the first 0 digit, and every digit after it must be 0 as well, so
    // 210400000, with a gap, is no permutation.
    for (int i = count; i < kGroupDigits; ++i) valid = valid && digits[i] == 0;
    valid = valid && NoPermutation(spins, std::min(kGroupDigits, static_cast<int>(parameter.upper))).empty();
  }
  if (!valid) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    throw InputError(parameter.key + " = " + std::string(text, end) +
                     " is no permutation of spins: give it as text, such as 2143");
  }
  return spins;
}

std::string PermutationText(const SpinPermutation& permutation) {
  std::string text;
  for (const int spin : permutation) text += std::to_string(spin);
  return text;
}

SpinGroups GroupsOfValue(const Parameter& parameter, double value) {
  SpinGroups groups;
  double rest = value;
  std::vector<int> leader(kGroupDigits + 1, 0);
  bool valid = value >= 0 && value < std::pow(10.0, kGroupDigits) && value == std::trunc(value);
  // Digits are read from spin 9 (the last place) back to spin 1. A digit larger than its spin, or
  // a non-zero digit for a spin beyond the upper bound, makes the value invalid.
  for (int spin = kGroupDigits; valid && spin >= 1; --spin) {
    const int digit = static_cast<int>(std::fmod(rest, 10.0));
    rest = std::trunc(rest / 10);
    leader[static_cast<std::size_t>(spin)] = digit;
    if (digit > spin || (digit != 0 && spin > parameter.upper)) valid = false;
  }
  // Spins are visited in ascending order. A spin whose digit is itself opens a group, a later spin
  // joins the group its digit names, and that leader must point to itself: 111440000 gives leaders
  // 1,1,1,4,4 and the groups 123,45.
  for (int spin = 1; valid && spin <= kGroupDigits; ++spin) {
    const int first = leader[static_cast<std::size_t>(spin)];
    if (first == 0) continue;
    if (leader[static_cast<std::size_t>(first)] != first) {
      valid = false;
    } else if (first == spin) {
      groups.push_back({spin});
    } else {
      for (std::vector<int>& group : groups) {
        if (group.front() == first) group.push_back(spin);
      }
    }
  }
  // A group of one spin is refused here as in ValueOfGroupsText.
  for (const std::vector<int>& group : groups) valid = valid && group.size() >= 2;
  if (!valid) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    throw InputError(parameter.key + " = " + std::string(text, end) +
                     " is no set of groups of spins: give the groups as text, such as 123,45");
  }
  return groups;
}

std::string GroupsText(const SpinGroups& groups) {
  std::string text;
  for (const std::vector<int>& group : groups) {
    if (!text.empty()) text += ',';
    for (int spin : group) text += std::to_string(spin);
  }
  return text;
}

std::string ValueText(const Parameter& parameter, double value) {
  if (parameter.quantity == Quantity::Groups) return GroupsText(GroupsOfValue(parameter, value));
  if (parameter.quantity == Quantity::Permutation) return PermutationText(PermutationOfValue(parameter, value));
  // A following parameter without a value of its own shows as an empty text, which ValueOfText
  // reads back as kNoOwnValue.
  if (value == kNoOwnValue && !parameter.follows.empty()) return {};
  char text[32];
  // to_chars gives the shortest text that reads back to the same double.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

double ValueOfText(const Parameter& parameter, std::string_view text) {
  if (parameter.quantity == Quantity::Groups) return ValueOfGroupsText(parameter, text);
  if (parameter.quantity == Quantity::Permutation) return ValueOfPermutationText(parameter, text);
  // A blank text stands for no value of its own, but only for a parameter that follows another.
  if (!parameter.follows.empty() && Trimmed(text).empty()) return kNoOwnValue;
  if (parameter.quantity != Quantity::Count) return TextToFloat(text);
  std::int32_t count = 0;
  try {
    count = TextToInt32(text);
  } catch (const ConversionError&) {
    throw InputError(CountRule(parameter) + ": \"" + std::string(text) + "\"");
  }
  if (count < parameter.lower || count > parameter.upper) {
    throw InputError(CountRule(parameter) + ": \"" + std::string(text) + "\"");
  }
  return count;
}

}  // namespace engine

namespace engine {

double ValueOfTypedText(const Parameter& parameter, std::string_view text) {
  double value = ValueOfText(parameter, text);
  // On a nearZero parameter, a typed value within 1e-6 of zero becomes 1e-5, so typing 0 gives
  // 1e-5. The defaults, read with ValueOfText, are left as they are.
  if (parameter.nearZero && value > -1e-6 && value < 1e-6) value = 1e-5;
  return value;
}

double SpectrometerFrequency(const ParameterSet& values) {
  const auto parameters = values.GetModel().Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // The first Axis parameter holds the spectrometer frequency; a model without one gives 0,
    // which FrequencyInHertz treats as unknown.
    if (parameters[i].role == Role::Axis) return values.At(i);
  }
  return 0;
}

}  // namespace engine
