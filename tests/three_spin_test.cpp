// The three-spin model: coherent cells, whole runs, observations and an
// independent check of the line positions against the eigenvalues of the
// static Hamiltonian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/bordered.h"
#include "engine/constants.h"
#include "engine/run.h"
#include "models/three_spin.h"
#include "tests/test_support.h"

namespace {

using testing_support::KeyTexts;
using testing_support::Values;
using trilex::ThreeSpinModel;

engine::RunResult Computed(const KeyTexts& texts = {}, std::string_view observe = "default") {
  const engine::RunResult result = engine::Run(Values(trilex::ThreeSpin(), texts, observe));
  EXPECT_TRUE(result.Completed());
  return result;
}

// The unknown of an element: "P22" a population, "P12Re" and "P12Im" the
// parts of a coherence.
int Unknown(std::string_view name) {
  const int a = name[1] - '0', b = name[2] - '0';
  if (name.size() == 3) return trilex::PopulationUnknown(a);
  return name.ends_with("Re") ? trilex::ReUnknown(a, b) : trilex::ImUnknown(a, b);
}

// The system of the default values as built, before any point's cells.
struct Built {
  std::unique_ptr<engine::BorderedSolution<ThreeSpinModel>> solution =
      testing_support::BuiltSolution<ThreeSpinModel>(engine::ParameterSet(trilex::ThreeSpin()));
  const engine::BorderedMatrix<65>& Cells() const { return solution->System().Coefficients; }
  double Cell(std::string_view row, std::string_view column) const { return Cells()(Unknown(row), Unknown(column)); }
};

TEST(ThreeSpinRun, DefaultSweepAndDerivedValues) {
  const engine::RunResult t = Computed();
  ASSERT_EQ(t.pointCount, 801);
  EXPECT_EQ(t.frequency[0], 600.0);
  EXPECT_NEAR(t.frequency[801], 640.05, 1e-9);
  // Point j is computed from j, not summed: no drift along the sweep.
  for (int k = 0; k <= 801; k += 100) EXPECT_NEAR(t.frequency[k], 600 + k * 0.05, 1e-11);
  const Built built;
  EXPECT_EQ(built.solution->Physics().Run().QB, 0.1);
  EXPECT_EQ(built.solution->Physics().Run().B1Tesla, 0.1 * 1e-9);
  // Equal spacing of the shifts and equal couplings make the spectrum
  // symmetric about the centre shift.
  for (int k = 0; k <= 800; ++k) EXPECT_NEAR(t.intensity[k], t.intensity[800 - k], 1e-9 * t.intensity[k]) << k;
}

TEST(ThreeSpinRun, CoherentCellsFollowTheProjectionRule) {
  const Built run;
  const double g = engine::Gamma * (0.1 * 1e-9) / 4;
  const double piJ = engine::Pi * 5.0;  // JAB = JAC = JBC = 5
  const struct {
    const char* row;
    const char* column;
    double value;
  } cells[] = {
      {"P22", "P12Im", -2 * g},    {"P22", "P23Im", -2 * piJ},  {"P22", "P24Im", -2 * piJ},
      {"P22", "P26Im", 2 * g},     {"P22", "P27Im", 2 * g},     {"P12Re", "P11", g},
      {"P12Re", "P22", -g},        {"P12Re", "P13Re", -piJ},    {"P12Re", "P14Re", -piJ},
      {"P12Re", "P23Re", -g},      {"P12Re", "P24Re", -g},      {"P12Re", "P16Re", g},
      {"P12Re", "P17Re", g},       {"P12Im", "P13Im", -piJ},    {"P12Im", "P14Im", -piJ},
      {"P12Im", "P23Im", g},       {"P12Im", "P24Im", g},       {"P12Im", "P16Im", g},
      {"P12Im", "P17Im", g},       {"P23Re", "P22", -piJ},      {"P23Re", "P33", piJ},
      {"P23Re", "P24Re", -piJ},    {"P23Re", "P34Re", piJ},     {"P23Re", "P12Re", g},
      {"P23Re", "P13Re", -g},      {"P23Re", "P25Re", g},       {"P23Re", "P27Re", g},
      {"P23Re", "P36Re", -g},      {"P23Re", "P37Re", -g},      {"P18Re", "P15Re", g},
      {"P18Re", "P16Re", g},       {"P18Re", "P17Re", g},       {"P18Re", "P28Re", -g},
      {"P18Re", "P38Re", -g},      {"P18Re", "P48Re", -g},
      // The zero-quantum diagonal: 2 Pi (VB - VC) + Pi (JAB - JAC).
      {"P23Re", "P23Re", 2 * engine::Pi * (620.0 - 630.0)},
  };
  for (const auto& c : cells) EXPECT_DOUBLE_EQ(run.Cell(c.row, c.column), c.value) << c.row << " " << c.column;

  // The worked rows have no other coherent cell: count the non-zero cells of
  // the coherent kind (population rows against imaginary columns, real rows
  // against real columns and populations, imaginary against imaginary).
  for (const char* row : {"P22", "P12Re", "P12Im", "P23Re", "P18Re"}) {
    const int k = Unknown(row);
    const auto rowKind = trilex::DescribeUnknown(k).kind;
    int listed = 0, found = 0;
    for (const auto& c : cells) listed += std::string_view(c.row) == row && std::string_view(c.column) != row;
    for (int j = 1; j <= 64; ++j) {
      const auto columnKind = trilex::DescribeUnknown(j).kind;
      const bool coherentKind = rowKind == trilex::Unknown::Population ? columnKind == trilex::Unknown::Imaginary
                                : rowKind == trilex::Unknown::Real     ? columnKind != trilex::Unknown::Imaginary
                                                                       : columnKind == trilex::Unknown::Imaginary;
      if (j != k && coherentKind && run.Cells()(k, j) != 0) ++found;
    }
    EXPECT_EQ(found, listed) << row;
  }

  // The 44 per-point cells of a point f: 2 Pi (nu - q f).
  const double f = 640.05;
  auto point = std::make_unique<engine::LiouvilleSystem<65>>(run.solution->System());
  run.solution->Physics().SetPointCells(point->Coefficients, ThreeSpinModel::PointAt(f));
  const auto cell = [&](std::string_view name) { return point->Coefficients(Unknown(name), Unknown(name)); };
  EXPECT_DOUBLE_EQ(cell("P12Re"), 2 * engine::Pi * (630 + 2.5 + 2.5 - f));
  EXPECT_EQ(cell("P12Re"), cell("P12Im"));
  EXPECT_DOUBLE_EQ(cell("P18Im"), 2 * engine::Pi * (1860 - 3 * f));
}

// Without the field nothing couples the triple-quantum element to the rest, so
// its diagonal alone would be the pivot of its real row and vanish at
// 3 f = VA + VB + VC: the sweep avoids that point.
TEST(ThreeSpinRun, WithoutFieldAndDipolarCorrelationThePopulationsRelaxToEquilibrium) {
  const double expected[9] = {0, -149.875, -49.875, -49.875, -49.875, 50.125, 50.125, 50.125, 150.125};
  const KeyTexts uncoupled = {{"RFF", "0"},     {"DA", "0"},      {"DB", "0"},     {"DC", "0"},
                              {"FMIN", "619.3"}, {"FMAX", "621.3"}, {"FINC", "1"}};
  KeyTexts correlated = uncoupled;
  correlated.insert(correlated.end(), {{"CAB", "0.3"}, {"CBC", "-0.2"}});
  for (int level = 1; level <= 8; ++level) {
    const std::string name = "P" + std::to_string(level) + std::to_string(level);
    const engine::RunResult t = Computed(correlated, name);
    for (double y : t.intensity) EXPECT_NEAR(y, expected[level], 1e-9) << level;
  }
  // Every coherence is zero.
  for (const auto& c : trilex::Coherences()) {
    for (const char* part : {"Re", "Im"}) {
      const engine::RunResult t = Computed(uncoupled, std::string(c.name) + part);
      EXPECT_NEAR(t.intensity[1], 0, 1e-9) << c.name << part;
    }
  }
}

TEST(ThreeSpinRun, PopulationsSumToOneForAnyParameters) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 8; ++trial) {
    KeyTexts texts;
    for (const char* key : {"FA", "FB", "FC", "CAB", "CAC", "CBC", "QA", "RJQAB", "RJQAC", "DA", "DB", "DC", "DAB",
                            "DAC", "DBC"}) {
      texts.emplace_back(key, std::to_string(0.05 + u(rng)));
    }
    texts.insert(texts.end(), {{"RFF", std::to_string(50 * u(rng))},
                               {"JAB", std::to_string(20 * u(rng))},
                               {"VB", std::to_string(610 + 20 * u(rng))},
                               {"FINC", "2"}});
    const engine::RunResult t = Computed(texts, "P11,P22,P33,P44,P55,P66,P77,P88");
    EXPECT_EQ(t.allPopulationsObserved, true);
    for (double y : t.intensity) EXPECT_NEAR(y, 1.0, 1e-9) << trial;
  }
}

TEST(ThreeSpinRun, ObservationModes) {
  // The default observation weighs the twelve lines that flip one spin with
  // FNORM; observed elements weigh +1 each: the imaginary parts of all
  // fifteen single-quantum coherences add the combination lines P25, P36
  // and P47.
  std::string singleQuantum;
  for (const auto& c : trilex::Coherences()) {
    if (c.q == 1) singleQuantum += (singleQuantum.empty() ? "" : ",") + std::string(c.name) + "Im";
  }
  const engine::RunResult fixed = Computed(), elements = Computed({}, singleQuantum),
                          combinations = Computed({}, "P25Im,P36Im,P47Im"), twice = Computed({{"FNORM", "2"}});
  for (int k = 0; k <= 801; k += 13) {
    const double a = fixed.intensity[k];
    EXPECT_NEAR(elements.intensity[k], a + combinations.intensity[k], 1e-12 * (1 + std::fabs(a)));
    EXPECT_NEAR(twice.intensity[k], 2 * a, 1e-12 * (1 + std::fabs(a)));
  }
  const Built built;
  for (int column = 1; column <= 64; ++column) {
    const bool observed = column >= 36 && column <= 50 && column != 39 && column != 43 && column != 47;
    EXPECT_EQ(built.Cells()(65, column), observed ? -1.0 : 0.0) << column;
  }
  EXPECT_EQ(elements.allPopulationsObserved, false);
}

// Eigenvalues of a real symmetric matrix by cyclic Jacobi rotations, with the
// rotated basis kept.
void Jacobi(double a[8][8], double v[8][8]) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) v[i][j] = i == j;
  }
  for (int sweep = 0; sweep < 50; ++sweep) {
    for (int p = 0; p < 8; ++p) {
      for (int q = p + 1; q < 8; ++q) {
        if (std::fabs(a[p][q]) < 1e-300) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 8; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 8; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 8; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }
}

// The allowed transitions (Delta M = 1, intensity |<i|Fx|j>|^2) of the static
// Hamiltonian in Hz: shifts plus the full scalar coupling I.I.
std::vector<std::pair<double, double>> Transitions(const double shift[3], double jab, double jac, double jbc) {
  double h[8][8] = {};
  const double J[3][3] = {{0, jab, jac}, {jab, 0, jbc}, {jac, jbc, 0}};
  for (int a = 1; a <= 8; ++a) {
    for (int x = 0; x < 3; ++x) {
      h[a - 1][a - 1] += shift[x] * trilex::TwiceM(a, x) / 2.0;
      for (int y = x + 1; y < 3; ++y) h[a - 1][a - 1] += J[x][y] * trilex::TwiceM(a, x) * trilex::TwiceM(a, y) / 4.0;
    }
    for (int b = 1; b <= 8; ++b) {  // flip-flop of spins x and y: J/2
      int differ = 0, x = -1, y = -1;
      for (int s = 0; s < 3; ++s) {
        if (trilex::TwiceM(a, s) != trilex::TwiceM(b, s)) (differ++ == 0 ? x : y) = s;
      }
      if (differ == 2 && trilex::TwiceM(a, x) == -trilex::TwiceM(a, y)) h[a - 1][b - 1] = J[x][y] / 2;
    }
  }
  double vectors[8][8];
  Jacobi(h, vectors);
  auto M = [&](int state) {  // eigenvectors stay inside one M block
    for (int level = 1; level <= 8; ++level) {
      if (std::fabs(vectors[level - 1][state]) > 1e-6) {
        int twiceM = 0;
        for (int s = 0; s < 3; ++s) twiceM += trilex::TwiceM(level, s);
        return twiceM;
      }
    }
    return 0;
  };
  std::vector<std::pair<double, double>> lines;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      if (M(i) - M(j) != 2) continue;
      double fx = 0;  // <i| I+ total |j>
      for (int a = 1; a <= 8; ++a) {
        for (int b = 1; b <= 8; ++b) {
          int differ = 0, up = 0;
          for (int s = 0; s < 3; ++s) {
            if (trilex::TwiceM(a, s) != trilex::TwiceM(b, s)) ++differ, up = trilex::TwiceM(a, s) > 0;
          }
          if (differ == 1 && up) fx += vectors[a - 1][i] * vectors[b - 1][j];
        }
      }
      lines.emplace_back(h[i][i] - h[j][j], fx * fx);
    }
  }
  return lines;
}

TEST(ThreeSpinRun, PeaksLieAtTheTransitionsOfTheStaticHamiltonian) {
  const struct {
    double shift[3], jab, jac, jbc;
  } systems[] = {{{610, 620, 630}, 5, 5, 5}, {{612, 616, 631}, 7, -3, 12}};
  for (const auto& system : systems) {
    const auto text = [](double value) { return std::to_string(value); };
    const engine::RunResult t =
        Computed({{"VA", text(system.shift[0])}, {"VB", text(system.shift[1])}, {"VC", text(system.shift[2])},
             {"JAB", text(system.jab)}, {"JAC", text(system.jac)}, {"JBC", text(system.jbc)}, {"FA", "0.2"},
             {"FB", "0.2"}, {"FC", "0.2"}, {"FINC", "0.01"}, {"FMIN", "595"}, {"FMAX", "650"}});
    std::vector<double> peaks;
    double top = 0;
    for (double y : t.intensity) top = std::max(top, y);
    for (int k = 1; k < t.pointCount; ++k) {
      if (t.intensity[k] > t.intensity[k - 1] && t.intensity[k] >= t.intensity[k + 1] &&
          t.intensity[k] > 0.01 * top) {
        peaks.push_back(t.frequency[k]);
      }
    }
    const auto lines = Transitions(system.shift, system.jab, system.jac, system.jbc);
    ASSERT_EQ(lines.size(), 15u);
    double strongest = 0;
    for (const auto& [nu, intensity] : lines) strongest = std::max(strongest, intensity);
    int strong = 0;
    for (const auto& [nu, intensity] : lines) {
      if (intensity < 0.05 * strongest) continue;
      ++strong;
      const bool found = std::any_of(peaks.begin(), peaks.end(), [&](double f) { return std::fabs(f - nu) <= 0.01; });
      EXPECT_TRUE(found) << "no peak at the transition " << nu;
    }
    for (double f : peaks) {
      const bool explained =
          std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return std::fabs(f - line.first) <= 0.01; });
      EXPECT_TRUE(explained) << "peak at " << f << " is no transition";
    }
    EXPECT_GE(strong, 9);
  }
}

}  // namespace
