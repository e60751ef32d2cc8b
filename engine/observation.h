// Which unknowns a run observes. With DensityMatrixSelect unchecked each model
// writes its fixed observation (the absorption of its single-quantum lines);
// with it checked, every box of the "Density Matrix" tab gives its unknown a
// weight. Either way the weights end up negated in the last row of the
// bordered system, so the solver returns the weighted sum directly.
#pragma once

#include <span>
#include <string_view>

#include "engine/liouville.h"
#include "engine/run_io.h"

namespace engine {

inline constexpr std::string_view kDensityMatrixSelect = "DensityMatrixSelect";

struct ObservationBox {
  std::string_view control;  // "P12ImCheckBox"
  std::string_view caption;  // "P12 Im"
  int column;                // unknown observed
  double weight;             // weight when checked
  bool population;
  Colour colour;
  bool checkedAtStart;
  int left, top, width, height;  // place on the tab

  // The name cwnmr uses: the control name without "CheckBox" ("P12Im").
  std::string_view Name() const { return control.substr(0, control.size() - 8); }
};

const ObservationBox* FindBox(std::span<const ObservationBox> boxes, std::string_view name);

// Box mode: every box writes -weight (checked) or 0 into the observation row.
// Returns whether every population box is checked.
template <int N>
bool WriteBoxObservation(BorderedMatrix<N>& system, std::span<const ObservationBox> boxes,
                         const RunInputs& inputs) {
  bool allPopulations = true;
  for (const auto& box : boxes) {
    const bool checked = inputs.IsChecked(box.control);
    system(N, box.column) = checked ? -box.weight : 0.0;
    if (box.population && !checked) allPopulations = false;
  }
  return allPopulations;
}

}  // namespace engine
