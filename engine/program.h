// The state of one program's main window and its Calculate run.
//
// Program<Model> holds what the window's unit keeps for the life of the
// program: the run parameters, the plot settings, the bordered system, the
// spectrum table and the flags. CalculateClick runs one whole simulation:
// intake on the first run, derived values, the system, the observation row,
// the point count, the sweep with one solve per point, the dump files and the
// finish message. The Model supplies what differs between the two- and the
// three-spin program.
#pragma once

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "engine/dump.h"
#include "engine/errors.h"
#include "engine/liouville.h"
#include "engine/number_text.h"
#include "engine/observation.h"
#include "engine/parameters.h"
#include "engine/plot_settings.h"
#include "engine/run_io.h"
#include "engine/simulation.h"
#include "engine/spectrum_table.h"
#include "engine/sweep.h"
#include "engine/zeroed_array.h"

namespace engine {

inline constexpr std::string_view kSpecDumpCheckBox = "SpecDumpCheckBox";


enum class RunOutcome { Completed, Refused };

// Reads one edit of a run's inputs with `convert`; a conversion error names
// the edit, so that a front end can tell which text stopped the run.
template <class Convert>
auto ReadEdit(const RunInputs& inputs, std::string_view edit, Convert convert) {
  const std::string text = inputs.EditText(edit);
  try {
    return convert(text);
  } catch (const ConversionError& error) {
    throw ConversionError(error.what(), std::string(edit));
  }
}

template <class Model>
class Program {
 public:
  static constexpr int Order = Model::Order;
  using Parameters = typename Model::Parameters;

  Parameters RunParameters{};
  PlotSettings Plot;
  LiouvilleSystem<Order> System;
  SpectrumTable Spectrum;
  Model model;  // run values and derived values of the last run
  using RunValues = std::remove_cvref_t<decltype(std::declval<const Model&>().Run())>;
  // What the spectrum in the table was computed with: the values, the
  // model's run values and the observation of the run that swept it. Empty
  // until a run has swept; a run refused or stopped before its sweep leaves
  // it as it was, with the table.
  struct TableSource {
    Parameters values;
    RunValues run;
    BoxObservation observation;
  };
  std::optional<TableSource> TableRun;
  bool Calculated = false;
  bool AllPopulationsObserved = false;
  bool IntakePending = true;
  std::string DumpDirectory = kDumpDirectory;

  // Update handler of a parameter edit ("VAt"). Returns false for an edit that
  // is not a parameter edit.
  bool ParameterEditChanged(std::string_view edit, std::string_view text) {
    const auto* field = FindByEdit(Model::Fields(), edit);
    if (field == nullptr) return false;
    ApplyEditText(*field, RunParameters, text);
    return true;
  }

  // Reads every parameter edit and the six numeric plot options. A bad text
  // raises ConversionError naming its edit: the fields read before it keep
  // their new values and the intake stays pending, so the next Calculate
  // reads everything again.
  void FirstRunIntake(const RunInputs& inputs) {
    for (std::string_view key : Model::IntakeOrder()) {
      const auto* field = FindByKey(Model::Fields(), key);
      RunParameters.*field->value = ReadEdit(inputs, field->edit, TextToFloat);
    }
    for (const auto& field : Model::PlotNumberFields()) {
      Plot.*field.value = ReadEdit(inputs, field.edit, TextToInt32);
    }
    IntakePending = false;
  }

  // One Calculate. Errors (conversion, arithmetic, input/output) propagate to
  // the caller after the dump files are closed; points stored before an error
  // stay in the table. An arithmetic fault names its likeliest cause where one
  // is known. A run that returns shows one message in `messages`: its finish
  // message when it completed, its refusal when it was refused; the outcome
  // tells which.
  RunOutcome CalculateClick(const RunInputs& inputs, MessageSink& messages) {
    Calculated = true;
    std::optional<DumpFiles> dump;
    if (inputs.IsChecked(kSpecDumpCheckBox)) dump.emplace(DumpDirectory);

    if (IntakePending) FirstRunIntake(inputs);
    try {
      return Run(ObservationOf(Model::ObservationBoxes(), inputs), dump, messages);
    } catch (const ArithmeticError& error) {
      throw WithFaultHint<Model>(error, RunParameters);
    }
  }

  // How many threads a sweep uses (0: every core).
  SweepOptions Sweep;

 private:
  RunOutcome Run(const BoxObservation& observation, std::optional<DumpFiles>& dump, MessageSink& messages) {
    PrepareRun(model, RunParameters);
    if (dump) model.WriteParameterLines(dump->Log, RunParameters);
    if (const bool all = BuildSystem(model, System, observation); observation.densityMatrix) {
      AllPopulationsObserved = all;
    }

    const auto count = CountPoints();
    if (!count) {
      if (dump) dump->Close();
      messages.ShowMessage(refusal_);
      return RunOutcome::Refused;
    }
    Spectrum.PointCount = *count;
    TableRun = TableSource{RunParameters, model.Run(), observation};

    const auto start = std::chrono::steady_clock::now();
    const std::int32_t points = Spectrum.PointCount + 1;
    model.StartSweep();
    // The buffers grow to the largest sweep so far, before the sweep starts.
    const auto size = static_cast<std::size_t>(points);
    if (points_.size() < size) {
      points_.resize(size);
      sweptFrequency_.resize(size);
      sweptIntensity_.resize(size);
    }
    for (std::int32_t j = 1; j <= points; ++j) points_[j - 1] = model.Point(j);
    const SweepOutcome outcome = SweepSystem(
        model, System, std::span(points_.data(), static_cast<std::size_t>(points)), sweptFrequency_.data(),
        sweptIntensity_.data(), Sweep, [&](LiouvilleSystem<Order>& system) {
          if (!dump) return;
          CheckArithmetic(&system);  // no infinity is ever logged
          WriteMatrixLines(dump->Log, system);
        });

    // The table takes the points in sweep order, each with its dump line, up
    // to the first one that faulted.
    for (std::int32_t k = 0; k < outcome.completed; ++k) {
      if (dump) WriteSpectrumLine(*dump, sweptFrequency_[k], sweptIntensity_[k]);
      Spectrum.Frequency[k] = sweptFrequency_[k];
      Spectrum.Intensity[k] = sweptIntensity_[k];
    }
    // The system keeps the cells of the last point the sweep reached, as a
    // plain loop leaves it.
    if (outcome.completed > 1) model.SetPointCells(System.Coefficients, points_[std::min(outcome.completed, points - 1)]);
    if (outcome.fault) std::rethrow_exception(outcome.fault);
    if (dump) dump->Close();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    messages.ShowMessage(model.FinishMessage(Spectrum.PointCount, static_cast<std::int64_t>(elapsed)));
    return RunOutcome::Completed;
  }

  // N = trunc((FMAX - FMIN) / FINC) + 1. More than MaxPointCount points are
  // refused with a message, and so is a count below 1, where the sweep runs
  // away from FMAX and no point of the range would be stored. Either way the
  // previous count and table stay, so Plot and Print keep showing them.
  std::optional<std::int32_t> CountPoints() {
    ClearArithmeticFlags(&quotient_);
    quotient_ = (model.FMAX() - model.FMIN()) / model.FINC();
    CheckArithmetic(&quotient_);
    const double count = std::trunc(quotient_) + 1;
    if (count > MaxPointCount) {
      refusal_ = "Too many data points " + WholeNumberText(count) +
                 " \r\nMax 25001 - increase frequency increment or reduce range";
      return std::nullopt;
    }
    if (count < 1) {
      refusal_ = model.FMAX() < model.FMIN()
                     ? "No data points: Frequency Max. is below Frequency Min."
                     : "No data points: Frequency Increment is negative while Frequency Max. is above Frequency Min.";
      return std::nullopt;
    }
    return static_cast<std::int32_t>(count);
  }

  static std::string WholeNumberText(double wholeNumber) {
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, wholeNumber, std::chars_format::fixed, 0).ptr;
    return std::string(buffer, end);
  }

  void WriteMatrixLines(TextFile& log, const LiouvilleSystem<Order>& system) {
    for (int r = 1; r <= Order; ++r) {
      for (int c = 1; c <= Order; ++c) {
        log.WriteLine("C[" + std::to_string(r) + "," + std::to_string(c) +
                      "] = " + GeneralNumberText(system.Coefficients(r, c)));
      }
    }
  }

  static void WriteSpectrumLine(DumpFiles& dump, double frequency, double intensity) {
    char line[2 * kNumberTextCapacity + 1];
    int length = WriteExponentNumberText(frequency, line);
    line[length++] = ',';
    length += WriteExponentNumberText(intensity, line + length);
    dump.Csv.WriteLine(std::string_view(line, length));
    if (Model::kSpectrumLinesInLog) dump.Log.WriteLine(std::string_view(line, length));
  }

  // The sweep's points and what it computed, before the table takes them.
  std::vector<SweepPoint> points_;
  std::vector<double> sweptFrequency_;
  std::vector<double> sweptIntensity_;
  double quotient_ = 0;
  std::string refusal_;
};

}  // namespace engine
