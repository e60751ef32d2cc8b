// Stand-ins for the window in engine tests: edits and check boxes as a map
// (starting from a model's designed defaults) and a message box that records.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/errors.h"
#include "engine/observation.h"
#include "engine/program.h"
#include "engine/run_io.h"

namespace testing_support {

class FakeInputs : public engine::RunInputs {
 public:
  template <class Model>
  static FakeInputs Defaults() {
    FakeInputs inputs;
    for (const auto& field : Model::Fields()) inputs.edits[std::string(field.edit)] = std::string(field.defaultText);
    for (const auto& field : Model::PlotNumberFields()) {
      inputs.edits[std::string(field.edit)] = std::string(field.defaultText);
    }
    for (const auto& box : Model::ObservationBoxes()) inputs.boxes[std::string(box.control)] = box.checkedAtStart;
    return inputs;
  }

  // Sets the edit of a parameter key ("VA") or of a control name ("VAt").
  template <class Model>
  FakeInputs& Set(std::string_view key, std::string text) {
    if (const auto* field = engine::FindByKey(Model::Fields(), key)) {
      edits[std::string(field->edit)] = std::move(text);
    } else {
      edits[std::string(key)] = std::move(text);
    }
    return *this;
  }

  // Observe exactly these boxes ("P11", "P12Im") by density matrix.
  FakeInputs& Observe(const std::vector<std::string>& names) {
    for (auto& [name, checked] : boxes) checked = false;
    boxes[std::string(engine::kDensityMatrixSelect)] = true;
    for (const auto& name : names) boxes[name + "CheckBox"] = true;
    return *this;
  }

  std::string EditText(std::string_view edit) const override {
    const auto it = edits.find(edit);
    return it == edits.end() ? std::string() : it->second;
  }
  bool IsChecked(std::string_view box) const override {
    const auto it = boxes.find(box);
    return it != boxes.end() && it->second;
  }

  std::map<std::string, std::string, std::less<>> edits;
  std::map<std::string, bool, std::less<>> boxes;
};

class RecordedMessages : public engine::MessageSink {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// One program with the window's controls at their designed defaults and a
// message box that records: the tests' stand-in for a main window.
template <class Model>
struct ProgramRun {
  std::unique_ptr<engine::Program<Model>> program = std::make_unique<engine::Program<Model>>();
  FakeInputs inputs = FakeInputs::Defaults<Model>();
  RecordedMessages messages;

  ProgramRun& Set(std::string_view key, std::string text) {
    inputs.template Set<Model>(key, std::move(text));
    return *this;
  }
  engine::RunOutcome Calculate() { return program->CalculateClick(inputs, messages); }
  // The message of the error that ends the run, or "no error".
  std::string CalculateError() {
    try {
      Calculate();
    } catch (const engine::Error& error) {
      return error.what();
    }
    return "no error";
  }
};

}  // namespace testing_support
