/*
 * Turns an observation choice into one weight per unknown and writes it into the last row of a
 * bordered system. Default and spin observations both come from Absorption, which weighs with
 * FNORM the imaginary parts of single-quantum elements that flip one spin. Named elements get
 * weight 1 through FindUnknown. CheckObservation validates a choice against N and the number of
 * sites by building the same observations and discarding them, with SiteNames splitting the names
 * into site A's and site B's.
 */
#include "models/polylex/observation.h"

namespace polylex {
namespace {

// FNORM on the imaginary part of every single-quantum element that flips one
// spin, `spin` or (0) any.
Observation Absorption(const Basis& basis, double FNORM, int spin) {
  // Index 0 stays unused, so weight[k] lines up with unknown k. Elements whose FlippedSpin is 0
  // are never weighted, whatever `spin` is.
  Observation observation{std::vector<double>(basis.Unknowns() + 1, 0.0)};
  for (const Basis::Element& e : basis.Elements()) {
    const int flipped = basis.FlippedSpin(e.a, e.b);
    if (e.q == 1 && flipped != 0 && (spin == 0 || flipped == spin)) observation.weight[e.im] = FNORM;
  }
  return observation;
}

}  // namespace

namespace {

Observation SpinAbsorption(const Basis& basis, double FNORM, int spin) {
  const int N = basis.Spins();
  if (spin < 1 || spin > N) {
    throw InputError("Spin " + std::to_string(spin) + " does not exist: the spins are 1 to " + std::to_string(N));
  }
  return Absorption(basis, FNORM, spin);
}

}  // namespace

Observation DefaultObservation(const Model& model) { return Absorption(model.GetBasis(), model.Parameters().FNORM, 0); }

Observation SpinObservation(const Model& model, int spin) {
  return SpinAbsorption(model.GetBasis(), model.Parameters().FNORM, spin);
}

Observation SelectedObservation(const Basis& basis, const std::vector<std::string>& names) {
  Observation observation{std::vector<double>(basis.Unknowns() + 1, 0.0)};
  for (const std::string& name : names) {
    const int k = basis.FindUnknown(name);
    if (k == 0) {
      // The range in the message uses the level count twice: for N = 2 there are 4 levels, so it
      // reads P11 to P44.
      throw InputError("\"" + name + "\" is no element of the " + std::to_string(basis.Spins()) +
                       "-spin system: populations P11 to P" + std::to_string(basis.Levels()) +
                       std::to_string(basis.Levels()) + ", parts PabRe and PabIm with a < b");
    }
    // Assigning rather than adding means a name given twice still weighs 1, not 2.
    observation.weight[k] = 1;
  }
  return observation;
}

void WriteObservation(LiouvilleSystem& system, const Observation& observation) {
  const int order = system.Order();
  // Only columns 1 ... Order - 1 are written, so the right-hand side column and the corner keep
  // their values. The weights must cover Order - 1 unknowns.
  for (int k = 1; k < order; ++k) system(order, k) = -observation.weight[k];
}

Observation MakeObservation(const Model& model, const ObservationChoice& choice) {
  return MakeObservation(model.GetBasis(), model.Parameters().FNORM, choice);
}

Observation MakeObservation(const Basis& basis, double FNORM, const ObservationChoice& choice) {
  switch (choice.kind) {
    case ObservationChoice::Kind::Spin:
      return SpinAbsorption(basis, FNORM, choice.spin);
    case ObservationChoice::Kind::Selected:
      return SelectedObservation(basis, choice.names);
    // Kind::Default lands here and observes the one-spin flips of every spin.
    default:
      return Absorption(basis, FNORM, 0);
  }
}

std::vector<std::string> SiteNames(const std::vector<std::string>& names, int site) {
  std::vector<std::string> own;
  for (const std::string& name : names) {
    // An empty name goes to site A. "P12ImB" goes to site 1 as "P12Im", and "P12Im" goes to site 0
    // unchanged.
    const bool siteB = !name.empty() && name.back() == kSiteBSuffix;
    if (siteB == (site == 1)) own.push_back(siteB ? name.substr(0, name.size() - 1) : name);
  }
  return own;
}

void CheckObservation(const ObservationChoice& choice, int N, int sites) {
  CheckSpinCount(N);
  if (choice.kind == ObservationChoice::Kind::Spin && (choice.spin < 1 || choice.spin > N)) {
    throw InputError("Spin " + std::to_string(choice.spin) + " does not exist: the spins are 1 to " +
                     std::to_string(N));
  }
  if (choice.kind != ObservationChoice::Kind::Selected) return;
  const Basis basis(N);
  // With one site, a name ending in B whose stripped form is an element is reported as a site-B
  // name rather than as an unknown one. After that, the full list is checked as typed.
  if (sites == 1) {
    for (const std::string& name : SiteNames(choice.names, 1)) {
      if (basis.FindUnknown(name) != 0) {
        throw InputError("\"" + name + kSiteBSuffix + "\" is an element of site B, which needs SITES = 2; SITES is 1");
      }
    }
    SelectedObservation(basis, choice.names);
    return;
  }
  SelectedObservation(basis, SiteNames(choice.names, 0));
  // Site A's names are checked first and throw as they stand. A failure among site B's names is
  // rethrown with the first unknown name given its suffix back, so the message names what was
  // typed. If no such name is found, the original error goes on.
  try {
    SelectedObservation(basis, SiteNames(choice.names, 1));
  } catch (const InputError&) {
    for (const std::string& name : SiteNames(choice.names, 1)) {
      if (basis.FindUnknown(name) == 0) {
        const std::string L = std::to_string(basis.Levels());
        throw InputError("\"" + name + kSiteBSuffix + "\" is no element of site B of the " + std::to_string(N) +
                         "-spin system: populations P11B to P" + L + L + "B, parts PabReB and PabImB with a < b");
      }
    }
    throw;
  }
}

}  // namespace polylex
