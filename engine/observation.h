// Which unknowns a run observes. With DensityMatrixSelect unchecked each model
// writes its fixed observation (the absorption of its single-quantum lines);
// with it checked, every box of the "Density Matrix" tab gives its unknown a
// weight. Either way the weights end up negated in the last row of the
// bordered system, so the solver returns the weighted sum directly.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/liouville.h"
#include "engine/model.h"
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

// What a run observes: the program's fixed observation, or the boxes of the
// "Density Matrix" tab that are ticked.
struct BoxObservation {
  bool densityMatrix = false;      // DensityMatrixSelect
  std::vector<std::string> boxes;  // names of the ticked boxes ("P12Im"), when densityMatrix
  friend bool operator==(const BoxObservation&, const BoxObservation&) = default;
};

// The same observation as the engine's runs take it, and back.
Observation ToObservation(const BoxObservation& boxes);
BoxObservation ToBoxObservation(const Observation& observation);

// The observation that the window's controls select.
BoxObservation ObservationOf(std::span<const ObservationBox> boxes, const RunInputs& inputs);

// As files and labels write it: "default" (the program's fixed observation),
// "none" (the density matrix with no box ticked) or the ticked boxes'
// names, "P11,P12Im".
std::string ObservationText(const BoxObservation& observation);

// Box mode: every box writes -weight (ticked) or 0 into the observation row.
// Returns whether every population box is ticked.
template <int N>
bool WriteBoxObservation(BorderedMatrix<N>& system, std::span<const ObservationBox> boxes,
                         const BoxObservation& observation) {
  bool allPopulations = true;
  for (const auto& box : boxes) {
    const bool ticked =
        std::find(observation.boxes.begin(), observation.boxes.end(), box.Name()) != observation.boxes.end();
    system(N, box.column) = ticked ? -box.weight : 0.0;
    if (box.population && !ticked) allPopulations = false;
  }
  return allPopulations;
}

}  // namespace engine
