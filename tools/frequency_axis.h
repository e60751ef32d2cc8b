// How cwnmr reads and writes the frequency axis: Hz, or ppm of a
// spectrometer frequency SF (delta = f / SF, f in Hz and SF in MHz). The
// engine computes in Hz throughout; ppm is a reading of the axis.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/plot_types.h"
#include "engine/conversions.h"
#include "formats/jcamp.h"
#include "formats/scan_files.h"
#include "tools/command_line.h"

namespace cwnmr {

// A range of a measured spectrum as Hz limits, in the order given, at the
// spectrometer frequency `sf` (MHz; 0 unknown). A bare number is Hz; when a
// range of bare numbers holds no point of the spectrum `x` while its reading
// in ppm would, engine::InputError says so: "--range 6.7:7.6 holds no point
// of m.jdx (2010.7 to 2281.9 Hz); in ppm at SF 300.13 it would: write
// 6.7ppm:7.6ppm"; when both readings hold points, the note says which one
// is taken. A range in ppm with SF unknown raises engine::ConversionError
// naming it.
struct HertzRange {
  double low = 0, high = 0;
  std::string note;  // empty when nothing to say
};
HertzRange RangeInHertz(const engine::FrequencyRangeText& range, std::span<const double> x, std::string_view fileName,
                        double sf);

// The scan's range with its ends in ppm read in Hz at the spectrometer
// frequency `sf` (MHz): the values its runs take. With sf unknown,
// engine::ConversionError names the end ("V1 FROM: \"7.2ppm\" is in ppm,
// which needs the spectrometer frequency: SF is unknown (0); give SF in MHz").
ScanRange ScanInHertz(ScanRange range, double sf);

// Raises UsageError when --axis asks for ppm and the spectrometer frequency
// `sf` (MHz) is unknown; `source` says where it would have come from ("SF is
// unknown (0); give SF=MHz").
void CheckAxis(const CommandLine& line, double sf, std::string_view source);

// The X column of a file that --axis asks for: the frequencies (Hz) as they
// are, or in ppm at `sf` (MHz); its name in a header, "frequency" or "ppm".
std::vector<double> XColumn(const CommandLine& line, std::span<const double> hertz, double sf);
std::string XColumnName(const CommandLine& line);
// The same as the writers of run and scan files take it.
formats::ScanAxis FileAxis(const CommandLine& line, double sf);
// The JCAMP-DX writer's X units for --axis (it divides by SF itself).
formats::JcampXUnits JcampUnits(const CommandLine& line);

// The frequency axis of the pictures that --axis asks for.
display::FrequencyAxis PlotAxis(const CommandLine& line, double sf);

}  // namespace cwnmr
