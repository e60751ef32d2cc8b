// A scan: one run of a program for each of a series of values of one
// parameter, every run exactly the run that a user typing that value would
// get, all of them at once on the cores of the machine.
#pragma once

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/program.h"
#include "engine/run.h"
#include "engine/run_io.h"
#include "engine/sweep.h"

namespace engine {

// A window's controls with one edit holding another text.
class InputsWith final : public RunInputs {
 public:
  InputsWith(const RunInputs& inputs, std::string_view edit, std::string text)
      : inputs_(inputs), edit_(edit), text_(std::move(text)) {}
  std::string EditText(std::string_view edit) const override {
    return edit == edit_ ? text_ : inputs_.EditText(edit);
  }
  bool IsChecked(std::string_view box) const override { return inputs_.IsChecked(box); }

 private:
  const RunInputs& inputs_;
  std::string edit_, text_;
};

template <class Model>
struct ProgramScanRun {
  double value = 0;
  std::string valueText;                      // the value as the edit held it
  std::unique_ptr<Program<Model>> program;    // after a completed run; none when it failed
  std::string failure;                        // the refusal or the error of a run that did not complete
};

// Runs the program once for each value in the edit `edit`, the other edits
// and boxes as `inputs` has them (every run reads all its edits, as a first
// Calculate does). `prepare` sets up each program before its run (plot
// texts). The runs share `threads` threads (0: every core), each run's
// sweep on the thread of its run. Runs not yet started when `cancel` is set
// are left out (their failure reads "Cancelled"); `done` is told each
// finished run.
template <class Model>
std::vector<ProgramScanRun<Model>> RunScan(const RunInputs& inputs, std::string_view edit, std::span<const double> values,
                                    const std::function<void(Program<Model>&)>& prepare, int threads = 0,
                                    const std::atomic<bool>* cancel = nullptr,
                                    const std::function<void(std::size_t)>& done = {}) {
  class Silent final : public MessageSink {
   public:
    void ShowMessage(const std::string& text) override { last = text; }
    std::string last;
  };
  std::vector<ProgramScanRun<Model>> runs(values.size());
  std::atomic<std::size_t> finished{0};
  RunChunks(static_cast<std::int32_t>(values.size()), threads, [&](std::int32_t i) {
    ProgramScanRun<Model>& run = runs[static_cast<std::size_t>(i)];
    run.value = values[static_cast<std::size_t>(i)];
    run.valueText = ShortestValueText(run.value);
    if (cancel != nullptr && cancel->load()) {
      run.failure = "Cancelled";
      return;
    }
    auto program = std::make_unique<Program<Model>>();
    if (prepare) prepare(*program);
    Silent messages;
    try {
      if (program->CalculateClick(InputsWith(inputs, edit, run.valueText), messages) == RunOutcome::Completed) {
        run.program = std::move(program);
      } else {
        run.failure = messages.last;
      }
    } catch (const Error& error) {
      run.failure = error.what();
    }
    const std::size_t count = ++finished;
    if (done) done(count);
  });
  return runs;
}

}  // namespace engine
