// A real measured multiplet fitted as a spectroscopist would: the ethyl group
// of ethylbenzene at 400 MHz (an A3X2 of two groups of equivalent spins),
// the start read off the picked peaks of the measured spectrum, the two
// windows of the multiplets fitted together. The fit must end at couplings
// and shifts that such a group has, better than it started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/peaks.h"
#include "engine/model.h"
#include "fitting/spectrum_fit.h"
#include "formats/measured_spectrum.h"
#include "models/polylex/description.h"

namespace {

constexpr double kSpectrometer = 400.022470287248;  // MHz, the file's ##.OBSERVE FREQUENCY

struct Multiplet {
  std::vector<double> lines;  // Hz, rising
  double Centre() const { return std::accumulate(lines.begin(), lines.end(), 0.0) / lines.size(); }
  double Spacing() const { return (lines.back() - lines.front()) / (lines.size() - 1); }
};

// The lines of the picked peaks between lo and hi ppm that stand above a
// tenth of the tallest there.
Multiplet Picked(const std::vector<analysis::Peak>& peaks, double lo, double hi) {
  double tallest = 0;
  for (const auto& peak : peaks) {
    const double ppm = peak.position / kSpectrometer;
    if (ppm >= lo && ppm <= hi) tallest = std::max(tallest, peak.height);
  }
  Multiplet multiplet;
  for (const auto& peak : peaks) {
    const double ppm = peak.position / kSpectrometer;
    if (ppm >= lo && ppm <= hi && peak.height > 0.1 * tallest) multiplet.lines.push_back(peak.position);
  }
  std::sort(multiplet.lines.begin(), multiplet.lines.end());
  return multiplet;
}

TEST(RealSpectrum, AnEthylGroupFittedFromItsPickedPeaks) {
  const formats::MeasuredSpectrum measured = formats::ReadSpectrumFile(REAL_SPECTRA_DIR "/ethylbenzene-ethyl.csv");
  const std::vector<analysis::Peak> peaks = analysis::FindPeaks(measured.x, measured.y);
  const Multiplet methyl = Picked(peaks, 1.25, 1.52), methylene = Picked(peaks, 2.65, 2.92);
  ASSERT_EQ(methyl.lines.size(), 3u);      // a triplet
  ASSERT_EQ(methylene.lines.size(), 4u);   // a quartet

  engine::ParameterSet start(polylex::NSpin());
  const auto set = [&](const char* key, const std::string& text) {
    start.Set(key, engine::ValueOfText(*start.GetModel().Find(key), text));
  };
  set("N", "5");
  set("EQ", "123,45");
  set("SF", std::to_string(kSpectrometer));
  set("V1", std::to_string(methyl.Centre()));
  set("V4", std::to_string(methylene.Centre()));
  set("J14", std::to_string((methyl.Spacing() + methylene.Spacing()) / 2));
  set("DV", "0.3");
  set("GB", "0.3");
  engine::FollowLeaders(start);

  fitting::FitOptions options;
  options.baseline = true;
  options.threads = 0;
  const fitting::FitResult result = fitting::FitSpectrum(start, {measured.x, measured.y},
                                                         std::vector<std::string>{"V1", "V4", "J14", "DV", "GB"}, options);
  const auto value = [&](const char* key) {
    for (const auto& fitted : result.parameters) {
      if (fitted.key == key) return fitted.value;
    }
    ADD_FAILURE() << key << " not fitted";
    return 0.0;
  };
  // A vicinal coupling of a freely rotating ethyl group, and the shifts on
  // the file's own ppm scale.
  EXPECT_NEAR(std::fabs(value("J14")), 7.6, 0.2);
  EXPECT_NEAR(value("V1") / kSpectrometer, 1.3806, 0.005);
  EXPECT_NEAR(value("V4") / kSpectrometer, 2.7877, 0.005);
  EXPECT_LT(result.rms, result.startRms);
  // What is left is the lines' own shape, a few per cent of the tallest line.
  const double tallest = *std::max_element(measured.y.begin(), measured.y.end());
  EXPECT_LT(result.rms, 0.02 * tallest);
}

}  // namespace
