// Relaxation of the three-spin system.
//
// Gamma(sigma)(a, b) = sum over c, d of R[a,b][c,d] sigma(c, d): decay rates
// R[a,b][a,b] are positive and a population transfer R[b,b][c,c] is minus the
// transition rate W(b, c). R is the sum of the random-field tensor (fields at
// each nucleus with correlations), the dipolar tensor (modulation of the three
// pairs with cross-correlation between pairs that share a nucleus) and the
// scalar widths (scalar relaxation of the second kind plus the spectrometer
// window) on the diagonal of the coherences.
#pragma once

#include "engine/liouville.h"
#include "models/three_spin_basis.h"

namespace trilex {

struct RelaxationTensor {
  double R[kLevelCount][kLevelCount][kLevelCount][kLevelCount];
  double Dipolar[kLevelCount][kLevelCount][kLevelCount][kLevelCount];
  double ScalarWidth[kLevelCount][kLevelCount];  // filled for a < b

  // 1-based levels.
  double& operator()(int a, int b, int c, int d) { return R[a - 1][b - 1][c - 1][d - 1]; }
  double operator()(int a, int b, int c, int d) const { return R[a - 1][b - 1][c - 1][d - 1]; }
};

// Rebuilds R, the dipolar array and the scalar widths from the run values.
void BuildRelaxationTensor(const RunValues& run, RelaxationTensor& tensor);

// Writes the relaxation cells of rows 1..64 and the right-hand side (column
// 65): the projection of -i Gamma(U_j), with the trace weight subtracted from
// the population block, and relaxation towards the equilibrium populations
// PopulationScale * FlipCount.
void MapRelaxation(const RelaxationTensor& tensor, engine::BorderedMatrix<65>& c);

}  // namespace trilex
