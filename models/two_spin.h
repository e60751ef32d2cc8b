// The two-spin AB system with exchange: four levels, 16 real unknowns.
//
// Levels 1..4: levels 1 and 2 differ in spin B, 1 and 3 in spin A, 1 and 4 in
// both. Unknowns (columns) 1-4 are the imaginary parts of P12, P13, P24, P34,
// 5-8 their real parts, 9-12 the populations, 13-14 P14 Re/Im (double
// quantum) and 15-16 P23 Re/Im (zero quantum). Row k is the equation of
// unknown k; all cells are in rad/s.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dump.h"
#include "engine/liouville.h"
#include "engine/model.h"
#include "engine/bordered.h"
#include "engine/constants.h"
#include "engine/simulation.h"

namespace duolex {

struct RunParameters {
  double FNORM = 0;   // scale of the observed signal
  double WO = 0;      // centre of the AB pair, Hz
  double AJB = 0;     // scalar coupling, Hz
  double DELTA = 0;   // shift difference A - B, Hz
  double FMIN = 0;    // sweep, Hz
  double FMAX = 0;
  double FINC = 0;
  double RFF = 0;     // radio-frequency field, nT
  double PHASE = 0;   // dispersion admixture, %
  double DV = 0;      // spectrometer window, Hz
  double FA = 0;      // random field at A, rad^-1/2 s^-1/2
  double COREL = 0;   // correlation of the random fields at A and B
  double ASYM = 0;    // asymmetry of the random fields at A and B
  double RT = 0;      // mean life of the A-B exchange, s
  double QA = 0;      // scalar (second kind) field at A
  double RJQ = 0;     // coupling ratio B/A to the quadrupolar nucleus
  double DIPOLE = 0;  // dipolar field between A and B
};

class TwoSpinModel {
 public:
  static constexpr int Order = 17;
  static constexpr bool kSpectrumLinesInLog = false;
  using Parameters = RunParameters;
  using Matrix = engine::BorderedMatrix<Order>;

  // Every key with its field, in the order the run log lists them.
  static std::span<const engine::BorderedKey<RunParameters>> Keys();


  // Values that the run copies from the parameters; the plot reads FMIN.
  struct RunValues {
    double FMIN, FMAX, FINC, AJB, DIPOLE;
  };
  // Derived quantities of one run.
  struct Derived {
    double VA, VB;      // line centres of A and B, Hz
    double WDISP, WABS; // observation weights of the real and imaginary parts
    double FA2, FB2, FB, FAB;
    double QA2, QB, QB2, QAB;
    double B1, RF1, RF2;
    double KX;          // exchange rate
    double PIDV;        // spectrometer window term
  };

  void Prepare(const RunParameters& p);
  void WriteParameterLines(engine::TextFile& log, const RunParameters& p) const;
  void Build(Matrix& c) const;
  void WriteDefaultObservation(Matrix& c) const;

  double FMIN() const { return run_.FMIN; }
  double FMAX() const { return run_.FMAX; }
  double FINC() const { return run_.FINC; }
  const RunValues& Run() const { return run_; }

  // The frequency runs as a sum, f := f + FINC, from FMIN - FINC.
  void StartSweep() { f_ = run_.FMIN - run_.FINC; }
  engine::SweepPoint Point(std::int32_t) {
    f_ = f_ + run_.FINC;
    return PointAt(f_);
  }
  // Any frequency, in Hz, as the sweep places its points.
  static engine::SweepPoint PointAt(double f) { return {f, 2 * engine::Pi * f}; }
  double TableFrequency(const engine::SweepPoint& point) const { return point.Omega / (2 * engine::Pi); }
  void SetPointCells(Matrix& c, const engine::SweepPoint& point) const;
  double Solve(engine::LiouvilleSystem<Order>& system) const { return engine::SolvePoint(system); }
  // What a point's solve needs besides its system: nothing here.
  struct PointSolver {
    double Solve(engine::LiouvilleSystem<Order>& system) const { return engine::SolvePoint(system); }
  };
  PointSolver PrepareSolver(engine::LiouvilleSystem<Order>&) const { return {}; }


 private:
  RunValues run_{};
  Derived derived_{};
  double f_ = 0;
};

// The system as the engine runs it: its keys, elements and run.
const engine::Model& TwoSpin();

}  // namespace duolex
