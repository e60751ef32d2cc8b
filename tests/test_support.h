// Runs of the engine in tests: a model's values from texts, as a parameter
// file or the command line gives them, the message a call ends with, and the
// built system of a run.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/bordered.h"
#include "engine/errors.h"
#include "engine/model.h"

namespace testing_support {

// Keys and their texts: {{"FINC", "0"}, {"RT", "1e-3"}}.
using KeyTexts = std::vector<std::pair<std::string, std::string>>;

// `values` with each key set from its text through the conversion of a first
// run, a file or the command line: no near-zero rule.
inline engine::ParameterSet With(engine::ParameterSet values, const KeyTexts& texts) {
  const engine::Model& model = values.GetModel();
  for (const auto& [key, text] : texts) {
    const engine::Parameter* parameter = model.Find(key);
    if (parameter == nullptr) throw std::logic_error(std::string(model.Name()) + " has no key " + std::string(key));
    values.Set(key, engine::ValueOfText(*parameter, text));
  }
  return values;
}

// The model's default values with some keys set from texts, observing as
// `observe` says ("default", "P11,P22", "SPIN2", "none").
inline engine::ParameterSet Values(const engine::Model& model, const KeyTexts& texts = {},
                                   std::string_view observe = "default") {
  engine::ParameterSet values = With(engine::ParameterSet(model), texts);
  values.observation = engine::ParseObservation(observe);
  return values;
}

inline engine::ParameterSet Observing(engine::ParameterSet values, std::string_view observe) {
  values.observation = engine::ParseObservation(observe);
  return values;
}

// The message of the engine error that `call` ends with, or "no error".
template <class Call>
std::string ErrorOf(Call&& call) {
  try {
    call();
  } catch (const engine::Error& error) {
    return error.what();
  }
  return "no error";
}

// The built system of a two- or three-spin run of these values (the model's
// checks of a run first), for checks that solve its points by other means.
template <class Physics>
std::unique_ptr<engine::BorderedSolution<Physics>> BuiltSolution(const engine::ParameterSet& values) {
  values.GetModel().Check(values);
  std::unique_ptr<engine::Solution> solution = values.GetModel().Build(values, nullptr);
  auto* bordered = dynamic_cast<engine::BorderedSolution<Physics>*>(solution.get());
  if (bordered == nullptr) throw std::logic_error(std::string(values.GetModel().Name()) + " is another model");
  solution.release();
  return std::unique_ptr<engine::BorderedSolution<Physics>>(bordered);
}

}  // namespace testing_support
