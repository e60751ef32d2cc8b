// Spectra held for comparison: with Hold on, the spectrum shown before a
// Calculate is kept when the run replaces it, in a shade of its own, and
// named in its legend by what sets it apart from the run shown now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "display/canvas.h"
#include "display/plot_types.h"

namespace display {

// The values a run was made with: KEY and the text of its value, in the
// program's order of keys.
using ParameterTexts = std::vector<std::pair<std::string, std::string>>;

// At most this many changes are named in the legend of a held run.
inline constexpr std::size_t kMostNamedChanges = 4;

// What sets a held run apart from the current one, for its legend: each key
// whose value differs, with the held run's value ("JAB = 5"), several joined
// by ", " in the program's order, the fifth and further ones as "…". Keys
// that only one of the runs has (the spins beyond N) are not compared.
// Empty when nothing differs.
std::string ChangedParameters(const ParameterTexts& held, const ParameterTexts& current);

// A simulated trace kept for comparison when a Calculate replaced it.
struct HeldTrace {
  std::vector<double> frequency;
  std::vector<double> intensity;
  ParameterTexts parameters;  // of the run that made it
  int number = 0;             // 1, 2, … in the order held, from 1 again after Clear
  Rgb colour{};               // a shade of its own among the held traces
  // What sets it apart from the current run, "JAB = 5" ("held 2" where
  // nothing does; its number added where two would read alike).
  std::string legend{};
};

// At most this many held traces are kept, each in its own shade; a further
// one lets the oldest go.
inline constexpr std::size_t kMostHeldTraces = std::size(kHeldColours);

// The spectrum a plot shows, and the values that the main window has for
// the run that made it.
struct ShownSpectrum {
  std::span<const double> frequency;
  std::span<const double> intensity;
  ParameterTexts parameters;
};

class HeldTraces {
 public:
  // Before a Calculate: `shown` is the spectrum shown now where Hold is on
  // and it is a single spectrum with points, nothing otherwise. It is held
  // if the run replaces it.
  void BeforeCalculate(const ShownSpectrum* shown);
  // After every Calculate, also one that failed and one run while the plot
  // was hidden, with the spectrum shown now (nothing when there is none to
  // show): holds the spectrum kept before the run when the run replaced it
  // with another; takes note of the run's values when the run changed the
  // spectrum (a refused run, or one that failed before its sweep, did not
  // make it: the values noted stay); names every held trace by what differs
  // from them. Returns a note for the user when the oldest held trace had
  // to go.
  std::optional<std::string> AfterCalculate(const ShownSpectrum* shown);
  // Lets every held trace go; the next is numbered 1 again.
  void Clear();
  // Forgets the run noted: the spectrum shown comes from elsewhere now.
  void ForgetRun() { runParameters_.reset(); }

  const std::vector<HeldTrace>& Traces() const { return held_; }
  // Counts the changes of the held traces, their shades and legends.
  std::uint64_t Revision() const { return revision_; }

 private:
  void Hold(HeldTrace trace, std::optional<std::string>& note);
  void Name();

  std::vector<HeldTrace> held_;
  int number_ = 0;
  std::optional<HeldTrace> pending_;  // the spectrum before the Calculate under way
  // The values of the run that made the spectrum shown, noted when it
  // finished (the edits may change before the next run; the spectrum stays
  // theirs), and that spectrum, to tell whether the next run changed it.
  std::optional<ParameterTexts> runParameters_;
  std::vector<double> runFrequency_, runIntensity_;
  std::uint64_t revision_ = 0;
};

}  // namespace display
