/*
 * Carries a run's observation between the window's check boxes and the engine's Observation.
 * ObservationOf reads the ticked boxes only while the density-matrix select is ticked,
 * ObservationText writes the result as "default", "none" or box names joined by commas, and the
 * two conversions map it to and from Observation.
 */
#include "engine/observation.h"

namespace engine {

// A box matches by its own name or by its control's; the first match in order wins, nullptr when
// none does.
const ObservationBox* FindBox(std::span<const ObservationBox> boxes, std::string_view name) {
  for (const auto& box : boxes) {
    if (box.Name() == name || box.control == name) return &box;
  }
  return nullptr;
}

BoxObservation ObservationOf(std::span<const ObservationBox> boxes, const RunInputs& inputs) {
  BoxObservation observation;
  observation.densityMatrix = inputs.IsChecked(kDensityMatrixSelect);
  if (!observation.densityMatrix) return observation;
  for (const auto& box : boxes) {
    if (inputs.IsChecked(box.control)) observation.boxes.emplace_back(box.Name());
  }
  return observation;
}

std::string ObservationText(const BoxObservation& observation) {
  if (!observation.densityMatrix) return "default";
  if (observation.boxes.empty()) return "none";
  std::string text;
  for (const std::string& box : observation.boxes) text += (text.empty() ? "" : ",") + box;
  return text;
}

Observation ToObservation(const BoxObservation& boxes) {
  Observation observation;
  if (!boxes.densityMatrix) return observation;
  // A lone box named like "SPIN2" is parsed into Kind::Spin with spin 2; ParseObservation throws
  // InputError for a text it refuses.
  if (boxes.boxes.size() == 1 && boxes.boxes[0].starts_with("SPIN")) return ParseObservation(boxes.boxes[0]);
  observation.kind = Observation::Kind::Elements;
  observation.elements = boxes.boxes;
  return observation;
}

BoxObservation ToBoxObservation(const Observation& observation) {
  switch (observation.kind) {
    case Observation::Kind::Spin:
      return {true, {ObservationText(observation)}};
    case Observation::Kind::Elements:
      return {true, observation.elements};
    // Kind::Default gives a default-built BoxObservation.
    default:
      return {};
  }
}

}  // namespace engine
