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

namespace engine {

inline constexpr std::string_view kSpecDumpCheckBox = "SpecDumpCheckBox";

struct SpectrumTable {
  std::int32_t PointCount = 0;  // the sweep stores points 0 .. PointCount
  std::array<double, MaxPointCount + 1> Frequency{};
  std::array<double, MaxPointCount + 1> Intensity{};
};

// The frequency of one sweep point: f in Hz and Omega in rad/s, with the
// model's own sign convention.
struct SweepPoint {
  double f;
  double Omega;
};

enum class RunOutcome { Completed, Refused };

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
  // raises ConversionError: the fields read before it keep their new values and
  // the intake stays pending, so the next Calculate reads everything again.
  void FirstRunIntake(const RunInputs& inputs) {
    for (std::string_view key : Model::IntakeOrder()) {
      const auto* field = FindByKey(Model::Fields(), key);
      RunParameters.*field->value = TextToFloat(inputs.EditText(field->edit));
    }
    for (const auto& field : Model::PlotNumberFields()) {
      Plot.*field.value = TextToInt32(inputs.EditText(field.edit));
    }
    IntakePending = false;
  }

  // One Calculate. Errors (conversion, arithmetic, input/output) propagate to
  // the caller after the dump files are closed; points stored before an error
  // stay in the table. Messages go to `messages`.
  RunOutcome CalculateClick(const RunInputs& inputs, MessageSink& messages) {
    Calculated = true;
    std::optional<DumpFiles> dump;
    if (inputs.IsChecked(kSpecDumpCheckBox)) dump.emplace(DumpDirectory);

    if (IntakePending) FirstRunIntake(inputs);

    System.Order = Order;
    ClearArithmeticFlags(&model);
    model.Prepare(RunParameters);
    CheckArithmetic(&model);
    if (dump) model.WriteParameterLines(dump->Log, RunParameters);

    System.Clear();
    ClearArithmeticFlags(&System);
    model.Build(System.Coefficients);
    if (inputs.IsChecked(kDensityMatrixSelect)) {
      AllPopulationsObserved = WriteBoxObservation(System.Coefficients, Model::ObservationBoxes(), inputs);
    } else {
      model.WriteDefaultObservation(System.Coefficients);
    }
    CheckArithmetic(&System);
    System.Coefficients.PositiveZeros();

    const auto count = CountPoints();
    if (!count) {
      if (dump) dump->Close();
      messages.ShowMessage(refusal_);
      return RunOutcome::Refused;
    }
    Spectrum.PointCount = *count;

    const auto start = std::chrono::steady_clock::now();
    model.StartSweep();
    for (std::int32_t j = 1; j <= Spectrum.PointCount + 1; ++j) {
      ClearArithmeticFlags(&System);
      const SweepPoint point = model.Point(j);
      model.SetPointCells(System.Coefficients, point);
      if (j == 1 && dump) {
        CheckArithmetic(&System);  // no infinity is ever logged
        WriteMatrixLines(dump->Log);
      }

      result_.intensity = model.Solve(System);
      result_.frequency = model.TableFrequency(point);
      CheckArithmetic(&result_);
      if (!std::isfinite(result_.intensity) || !std::isfinite(result_.frequency)) {
        throw ArithmeticError(kInvalidOperation);
      }
      Spectrum.Frequency[j - 1] = result_.frequency;
      Spectrum.Intensity[j - 1] = result_.intensity;

      if (dump) {
        char line[2 * kNumberTextCapacity + 1];
        int length = WriteExponentNumberText(result_.frequency, line);
        line[length++] = ',';
        length += WriteExponentNumberText(result_.intensity, line + length);
        dump->Csv.WriteLine(std::string_view(line, length));
        if (Model::kSpectrumLinesInLog) dump->Log.WriteLine(std::string_view(line, length));
      }
    }
    if (dump) dump->Close();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    messages.ShowMessage(model.FinishMessage(Spectrum.PointCount, static_cast<std::int64_t>(elapsed)));
    return RunOutcome::Completed;
  }

 private:
  // N = trunc((FMAX - FMIN) / FINC) + 1. More than MaxPointCount points are
  // refused with a message (the previous count stays, so Plot and Print keep
  // showing the table as it is); a count below the 32-bit range is an error.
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
    if (count < static_cast<double>(INT32_MIN)) {
      throw ArithmeticError("Integer overflow: " + WholeNumberText(count) + " data points");
    }
    return static_cast<std::int32_t>(count);
  }

  static std::string WholeNumberText(double wholeNumber) {
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, wholeNumber, std::chars_format::fixed, 0).ptr;
    return std::string(buffer, end);
  }

  void WriteMatrixLines(TextFile& log) {
    for (int r = 1; r <= Order; ++r) {
      for (int c = 1; c <= Order; ++c) {
        log.WriteLine("C[" + std::to_string(r) + "," + std::to_string(c) +
                      "] = " + GeneralNumberText(System.Coefficients(r, c)));
      }
    }
  }

  struct PointResult {
    double frequency;
    double intensity;
  };
  PointResult result_{};
  double quotient_ = 0;
  std::string refusal_;
};

}  // namespace engine
