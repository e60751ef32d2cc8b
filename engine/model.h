// A model: a spin system that describes its own parameters and observables
// and builds its steady-state equations. The engine runs any model through
// the same steps (engine/run.h), so that the windows of every program, cwnmr,
// scans and fits share one run, one scan and one fit.
//
// A model's description is data: each parameter once, with its key, unit,
// meaning, default text, bounds and role. Everything the front ends offer
// (the keys cwnmr takes and lists in its help, the keys a fit may vary and
// within which bounds, the keys of a parameter file) follows from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/errors.h"
#include "engine/sweep.h"

namespace engine {

class TextFile;

// A bad input that is not a number: a structural value out of range (N = 7),
// a key that does not exist for the structure, an observation the system does
// not have.
class InputError : public Error {
 public:
  using Error::Error;
};

// What a parameter is to a run.
enum class Role {
  Physics,    // an input of the spin system: a fit may vary it, a scan run through it
  Scale,      // FNORM: scales the observed signal; a fit fits a scale of its own
  Sweep,      // FMIN, FMAX, FINC: a run's frequencies; a fit's are the measured points
  Structure,  // N: the size of the system; keys of spins and pairs depend on it
  Axis,       // SF: how the frequency axis reads in ppm; no input of the spin system
};

// What kind of quantity a parameter is: it sets how a fit steps it and when
// an error is too large to mean anything.
enum class Quantity {
  Frequency,  // Hz: shifts, couplings, widths
  Lifetime,   // a positive time, fitted as its logarithm
  Rate,       // a first-order rate (s^-1, >= 0), fitted as its logarithm
  Fraction,   // bounded on both sides: correlations, an asymmetry
  Amount,     // anything else: fields, ratios, a scale
  Count,      // a whole number (N)
  Groups,     // groups of spins, written "123,45" (spins 1-3 one group, 4 and 5 another; "" none)
  Permutation,  // a permutation of the spins, written "2143" (spin 1 becomes spin 2, ...); "" none
};

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

struct Parameter {
  std::string key;          // "VA", "J12", "N": files, command lines, logs
  std::string unit;         // "Hz", "nT", "s", "%", "rad -1/2 sec -1/2"; "" for a pure number
  std::string meaning;      // "chemical shift of spin A"
  std::string defaultText;  // the text a run starts from: "610.0"
  Role role = Role::Physics;
  Quantity quantity = Quantity::Amount;
  // A typed value strictly between -1e-6 and 1e-6 is taken as +1e-5: these
  // relaxation and coupling terms must not vanish exactly, or the system may
  // become singular. Applies to values typed into an edit after the first
  // run; the first run reads the texts as they are.
  bool nearZero = false;
  // The values the physics allows, inclusive where finite: a fit keeps
  // inside them, a count outside them is refused.
  double lower = -kUnbounded, upper = kUnbounded;
  double typical = 1;    // the size below which values count as small (a fit's step)
  bool trySign = false;  // a coupling among several: its sign may be ambiguous
  // For a model with a Structure parameter: the smallest structure (N) for
  // which the key exists; 0 for a key of every structure.
  int structureNeeded = 0;
  // A place on the frequency axis (a shift, a centre, an end of the sweep),
  // which in ppm is delta * SF. Other frequencies (couplings, widths, the
  // step) are differences, which no ppm reading fits.
  bool onAxis = false;
  // The key whose value this one takes while it has none of its own (site
  // B's shift V1B takes V1's): its empty text, kNoOwnValue among the values.
  // "" for a key that always has a value of its own.
  std::string follows = {};

  bool Varies() const { return role == Role::Physics; }
};

// The value of a key that follows another (Parameter::follows) and has no
// value of its own, as its empty text reads. It marks the input only: the
// model takes the followed key's value in its place (ValueInUse) before any
// arithmetic, and no text of a number reads as it.
inline constexpr double kNoOwnValue = std::numeric_limits<double>::infinity();

// The parameter as a place on the frequency axis.
inline Parameter OnAxis(Parameter parameter) {
  parameter.onAxis = true;
  return parameter;
}

// What a run observes: the model's default observation (the absorption of
// its single-quantum lines), the transverse magnetisation of one spin (where
// the model offers it), or named density-matrix elements ("P11", "P12Im"),
// each with the model's weight for it.
struct Observation {
  enum class Kind { Default, Spin, Elements };
  Kind kind = Kind::Default;
  int spin = 0;                       // Kind::Spin, 1-based
  std::vector<std::string> elements;  // Kind::Elements; none: nothing observed
  friend bool operator==(const Observation&, const Observation&) = default;
};

// "default", "SPIN2", "none", "P11,P12Im": the text of files, command lines
// and the polylex window.
std::string ObservationText(const Observation& observation);
// Throws InputError for a text that is none of these (an empty element
// name, SPIN together with elements, a spin that is not 1 to 9). Element
// names are checked against the model when a run uses them.
Observation ParseObservation(std::string_view text);

class Model;

// A run's input: a value for every parameter of a model, in the order of
// its description, and the observation.
class ParameterSet {
 public:
  // Every parameter at its default text.
  explicit ParameterSet(const Model& model);

  const Model& GetModel() const { return *model_; }
  // The value of a key; std::logic_error for a key the model does not have.
  double operator[](std::string_view key) const;
  void Set(std::string_view key, double value);
  double At(std::size_t index) const { return values_[index]; }
  double& At(std::size_t index) { return values_[index]; }
  std::span<const double> Values() const { return values_; }
  // The structure (N) of a model that has one, else 0.
  int Structure() const;
  // Whether the key exists for this structure (always, without one).
  bool Exists(const Parameter& parameter) const;

  Observation observation;

  friend bool operator==(const ParameterSet& a, const ParameterSet& b) {
    return a.model_ == b.model_ && a.values_ == b.values_ && a.observation == b.observation;
  }

 private:
  const Model* model_;
  std::vector<double> values_;
};

// How a model's solver works; the automatic choice unless asked otherwise.
struct SolveOptions {
  bool exact = false;   // solve the whole system densely at every point
  bool confirm = true;  // confirm an automatic choice by dense solves at a few points
};

// A run's system, built: derived values, the frequency-independent cells, the
// right-hand side and the observation row. Its solver is made for the points
// a run will ask for, then gives the signal at any frequencies.
class Solution {
 public:
  virtual ~Solution() = default;
  // Makes the solver; its choice of method may look at the frequencies the
  // run will ask for (their range, a few of them to check). Throws
  // ArithmeticError.
  virtual void PrepareSolver(std::span<const double> frequencies, const SolveOptions& options) = 0;
  // The frequency that the table holds for each of `frequencies` (Hz, in the
  // model's own arithmetic) and the observed signal there, points in order
  // on `threads` threads (0: every core; 1: the calling thread). The points
  // before the first one that faults are written; the outcome says how many
  // and holds the fault.
  virtual SweepOutcome Evaluate(std::span<const double> frequencies, double* tableFrequency, double* intensity,
                                int threads) = 0;
  // How the points were solved, for the log and the finish message; "" for
  // the one way of the model.
  virtual std::string Method() const { return {}; }
  // The solver's full report: its choice, error estimate, condition and
  // checks; "" for the model's one way.
  virtual std::string Report() const { return {}; }
  // Whether the observation holds every population (the plot's top is then
  // 2.0); nothing for the model's default observation, which leaves the
  // window's flag as it was.
  virtual std::optional<bool> AllPopulationsObserved() const { return std::nullopt; }
  // Real unknowns of the equations (16, 64, 4^N).
  virtual std::int64_t Unknowns() const = 0;
};

class Model {
 public:
  virtual ~Model() = default;

  virtual std::string_view Name() const = 0;  // "duolex"
  virtual std::span<const Parameter> Parameters() const = 0;

  // The parameter of a key and its index, or nullptr and -1.
  const Parameter* Find(std::string_view key) const;
  int IndexOf(std::string_view key) const;

  // The density-matrix elements a run of these values can observe, by name.
  virtual std::vector<std::string> Elements(const ParameterSet& values) const = 0;
  // Whether one spin's magnetisation can be observed (Observation::Kind::Spin).
  virtual bool ObservesOneSpin() const { return false; }

  // The key of the spectrometer window and how much it widens every line:
  // the change of its value per Hz of Lorentzian half width.
  struct LineWidth {
    std::string key;
    double perHalfWidth;
  };
  virtual LineWidth Width() const = 0;

  // The points of the sweep FMIN, FMIN + FINC, ... (count + 1 of them) in the
  // model's own arithmetic.
  virtual std::vector<double> SweepFrequencies(const ParameterSet& values, std::int32_t count) const;

  // Keys whose values make an arithmetic fault of a run likely (a zero mean
  // life), beside a zero FINC, which the engine names itself.
  virtual std::vector<std::string> FaultSuspects(const ParameterSet&) const { return {}; }

  // Throws InputError for a structure outside its bounds, groups of spins
  // that no text gives, values the model refuses (CheckValues) or an
  // observation that these values' system does not have. Called before
  // anything is built.
  void Check(const ParameterSet& values) const;
  // The observation's part of Check: a spin the system has, elements it has.
  virtual void CheckObservation(const ParameterSet& values) const;
  // The key whose value this key takes for these values (a member of a
  // group of equivalent spins takes its group's first member's: shift,
  // couplings, relaxation), or nullptr for a key with a value of its own.
  // Where a front end was given no text for a key that follows another, it
  // takes the other's; a text it was given must agree (CheckValues).
  virtual const Parameter* Leader(const ParameterSet&, const Parameter&) const { return nullptr; }
  // The part of Check that belongs to the model: values that contradict
  // each other (a member of a group of equivalent spins whose shift is not
  // its group's), a structure that its solver cannot take.
  virtual void CheckValues(const ParameterSet&) const {}

  // Derives the run's quantities and builds its system with the observation
  // row. With a log, the model writes its parameter lines there first, and
  // the solution writes its system at the first point it solves. Throws
  // InputError, ArithmeticError.
  virtual std::unique_ptr<Solution> Build(const ParameterSet& values, TextFile* log) const = 0;
  // Whether the run log holds the spectrum lines as well as NMR.csv.
  virtual bool SpectrumLinesInLog() const { return false; }
  // Whether the model writes a run log at all (its system is small enough).
  virtual bool WritesLog() const { return true; }
};

// Gives every key that follows another (Model::Leader) the other's value:
// what a fit's trial values or a scan's run need when they change a key
// that others follow.
void FollowLeaders(ParameterSet& values);

// The value a run uses for a key: its own, or for a key that follows another
// and has none (kNoOwnValue), the followed key's. Scans and fits that move
// the followed key move such a key with it; one given a value keeps it.
double ValueInUse(const ParameterSet& values, const Parameter& parameter);

// Why a key does not exist for these values' structure: "J15 needs N = 5;
// N is 4".
std::string MissingKeyMessage(const ParameterSet& values, const Parameter& parameter);

// The spectrometer frequency (MHz) of the values: their Axis key, 0 when
// unknown or when the model has none.
double SpectrometerFrequency(const ParameterSet& values);

// The texts of a key's value: the count of a Quantity::Count parameter must
// be a whole number within its bounds ("N must be 2, 3, 4 or 5: \"7\"",
// InputError); groups and permutations read as below; the empty text of a key
// that follows another is kNoOwnValue; every other value goes through
// TextToFloat (ConversionError).
double ValueOfText(const Parameter& parameter, std::string_view text);
// A text typed into an edit once a first run has read them all: as
// ValueOfText, then the near-zero rule where the key has it.
double ValueOfTypedText(const Parameter& parameter, std::string_view text);

// Groups of spins (Quantity::Groups). The text lists each group as the
// digits of its spins, groups separated by commas: "123,45"; "" for none. A
// value holds one decimal digit per spin 1 ... 9, the most significant for
// spin 1: the lowest spin of its group, or 0 for a spin in no group
// ("123,45" is 111440000), so that equal groups have equal values whatever
// order the text lists them in. ValueOfText throws InputError naming the key
// and the text for anything else: a character that is no spin digit, an
// empty group, a spin twice, a group of one spin, a spin above the
// parameter's upper bound.
using SpinGroups = std::vector<std::vector<int>>;  // each group in increasing order, groups by their first spin
SpinGroups GroupsOfValue(const Parameter& parameter, double value);  // InputError for a value no text gives
std::string GroupsText(const SpinGroups& groups);                   // "123,45"

// Permutations of spins (Quantity::Permutation). The text gives the new
// number of each spin 1, 2, ... in turn: "2143" for N = 4 exchanges spins 1
// and 2 and spins 3 and 4; "" is none. A value holds one decimal digit per
// spin 1 ... 9, the most significant for spin 1: the spin it becomes, 0 for
// a spin beyond the text ("2143" is 214300000), so that a value says the
// same whatever the number of spins it is checked against (a text of
// another length is no permutation of them; the model says so). ValueOfText
// throws InputError naming the key and the text for anything that is no
// permutation of the spins 1 to its length: a character that is no spin
// digit, a spin twice or missing, more spins than the parameter's upper
// bound.
using SpinPermutation = std::vector<int>;  // [i - 1]: the spin that spin i becomes; empty: none given
SpinPermutation PermutationOfValue(const Parameter& parameter, double value);  // InputError for a value no text gives
std::string PermutationText(const SpinPermutation& permutation);             // "2143"

// The text of a value as files and labels write it: the groups' text for
// Quantity::Groups, the permutation's for Quantity::Permutation, "" for a
// key without a value of its own, the shortest text that reads back to the
// value otherwise.
std::string ValueText(const Parameter& parameter, double value);

}  // namespace engine
