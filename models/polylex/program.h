// The N-spin program without its window: what the main window keeps for the
// life of the program (the parameters in force, the plot settings, the last
// spectrum and the values and solver that made it, the flags) and the
// Calculate run itself. The window, cwnmr, scans and the tests drive it alike
// through engine::RunInputs, by the names of the window's edits: "Nt",
// "FNORMt", "V3t", "J12t", ... (each key with t appended), the plot-option
// edits of the three-spin window, and "OBSERVEt" for the observation.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/plot_settings.h"
#include "engine/program.h"
#include "engine/run_io.h"
#include "engine/sweep.h"
#include "models/polylex/description.h"
#include "models/polylex/observation.h"
#include "models/polylex/parameters.h"
#include "models/polylex/solver.h"

namespace polylex {

// The observation as text, the same in the window, in files and in cwnmr:
// "default" (every spin's single-quantum absorption), "SPIN2" (the
// transverse magnetisation of spin 2), "none" (nothing: a zero spectrum), or
// element names "P12Im,P13Im,P11" weighed with 1 each.
inline constexpr std::string_view kObserveEdit = "OBSERVEt";
inline constexpr std::string_view kDefaultObservation = "default";

// Throws InputError for a text that is none of these (a spin other than 1
// to 5, SPIN together with elements, an empty name in a list). Element
// names are checked against N when a run uses them.
ObservationChoice ParseObservation(std::string_view text);
std::string ObservationText(const ObservationChoice& observation);

// The numeric plot options, with the edit names of the three-spin window
// ("Xoffsett", "Yoffsett").
std::span<const engine::PlotNumberField> PlotNumberFields();

// The edits of a window that has none: every parameter and plot option at
// its designed default text, the default observation. cwnmr, scans and the
// tests set texts into it.
class TextInputs : public engine::RunInputs {
 public:
  TextInputs();
  std::string EditText(std::string_view edit) const override;
  bool IsChecked(std::string_view) const override { return false; }
  // The text of a parameter or plot-option key ("V3", "PENSIZE"); false for
  // a key that is neither.
  bool SetKey(std::string_view key, std::string text);

  std::map<std::string, std::string, std::less<>> edits;
};

// The edit of a parameter or plot-option key: "V3" -> "V3t"; "" for none.
std::string EditOfKey(std::string_view key);


// The message at the end of a completed run.
std::string FinishMessage(int N, std::int32_t pointCount, std::int64_t milliseconds, const SolverReport& report);

class Program {
 public:
  Program();

  // The values in force: the update handlers and the first run's intake
  // store into them; the next Calculate runs with them.
  RunParameters Parameters;
  engine::PlotSettings Plot;
  bool Calculated = false;     // set by every Calculate
  bool IntakePending = true;   // the next Calculate reads every edit first
  bool AllPopulationsObserved = false;  // of the last completed run: the plot's top is then 2.0
  engine::SweepOptions Sweep;  // threads of the sweep (0: every core)
  SolverOptions Solver;        // Method::Dense for the exact solve at every point

  // Update handler of a parameter edit ("V3t"): the text into its field,
  // with the near-zero rule where the field has it; an empty text changes
  // nothing. Throws ConversionError (InputError for N) and leaves the field.
  // False for an edit that is no parameter edit.
  bool ParameterEditChanged(std::string_view edit, std::string_view text);

  // Reads N, then every parameter edit of the spins and pairs that exist for
  // it, then the plot options: a text that is not a number raises its
  // conversion error, naming its edit; the fields read before it keep their
  // new values and the intake stays pending. The edits of spins and pairs beyond N are read
  // too, for a later N, but a text there that is not a number keeps the
  // value in force: those cells are not in use.
  void FirstRunIntake(const engine::RunInputs& inputs);

  // One Calculate: the intake when pending, the observation, the sweep, the
  // system and its solver, every point on the cores, the finish message.
  // A sweep without points or with more than 25000 is refused with its
  // message (RunOutcome::Refused); N outside 2 ... 5, an observation that
  // does not exist for N, a conversion or an arithmetic fault raise their
  // error. A run that does not complete leaves the spectrum, its values and
  // its report as they were. A run that returns shows one message in
  // `messages`: its finish message when it completed, its refusal when it
  // was refused; the outcome tells which.
  engine::RunOutcome CalculateClick(const engine::RunInputs& inputs, engine::MessageSink& messages);

  // Of the last completed run; whether a run has completed.
  bool HasSpectrum() const { return hasSpectrum_; }
  const engine::SpectrumTable& Spectrum() const { return *table_; }
  const RunParameters& Run() const { return run_; }
  const SolverReport& Report() const { return report_; }
  const ObservationChoice& RunObservation() const { return runObservation_; }

 private:
  std::unique_ptr<engine::SpectrumTable> table_;
  bool hasSpectrum_ = false;
  RunParameters run_{};
  SolverReport report_;
  ObservationChoice runObservation_;
};

// A scan: one run for each of a series of values of one parameter, every run
// exactly the run that a user typing that value would get (every edit read
// as a first Calculate reads it), all of them at once on the cores.
struct ScanRun {
  double value = 0;
  std::string valueText;                     // the value as the edit held it
  std::vector<double> frequency, intensity;  // of a completed run
  std::string failure;                       // the refusal or error of a run that did not complete
  bool Completed() const { return failure.empty(); }
};

// Runs the program once for each value in the edit `edit`, the other edits
// as `inputs` has them; `prepare` sets up each program before its run. The
// runs share `threads` threads (0: every core), each run's sweep spread over
// them too. Runs not yet started when `cancel` is set are left out (their
// failure reads "Cancelled"); `done` is told the number of runs finished.
std::vector<ScanRun> RunScan(const engine::RunInputs& inputs, std::string_view edit, std::span<const double> values,
                             const std::function<void(Program&)>& prepare, int threads = 0,
                             const std::atomic<bool>* cancel = nullptr,
                             const std::function<void(std::size_t)>& done = {});

}  // namespace polylex
