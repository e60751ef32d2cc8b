// A run's or a scan's spectra as files: CSV, for a scan one table with a
// column per run, or JCAMP-DX, for a scan a block per run. cwnmr and the
// windows write spectra through these, on the X axis they show.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace formats {

// One completed run, for a scan through KEY with its value.
struct ScanSpectrum {
  std::string valueText;          // KEY's value as the scan gave it: "2.5"
  std::span<const double> x, y;   // the run's sweep, Hz, and its spectrum
  std::vector<std::pair<std::string, std::string>> labels;  // RunLabels of its values
};

// How a scan's X axis is written: in Hz, or in ppm at the spectrometer
// frequency sf (MHz), which JCAMP-DX blocks also name when known.
struct ScanAxis {
  double sf = 0;
  bool ppm = false;
};

// The X column on `axis`: the frequencies (Hz) as they are, or in ppm.
// Throws FormatError for a ppm axis without a spectrometer frequency.
std::vector<double> AxisValues(std::span<const double> hertz, ScanAxis axis);

// One run's spectrum: CSV, one line "x,intensity" per point and no header,
// or a JCAMP-DX block titled `title` with the run's labels, `origin` as its
// ##ORIGIN, XUNITS on `axis` and ##.OBSERVE FREQUENCY where known. Throw as
// SpectrumCsv and WriteJcamp throw.
std::string RunCsv(const ScanSpectrum& run, ScanAxis axis);
std::string RunJcamp(std::string_view title, std::string_view origin, const ScanSpectrum& run, ScanAxis axis);

// Whether every run sweeps the same frequencies, so that one CSV table holds
// them all (a scan through FMIN, FMAX or FINC gives each run its own).
bool SharesOneSweep(std::span<const ScanSpectrum> runs);

// "the runs of the scan of KEY sweep different frequencies, which one CSV
// table cannot hold": why a scan is refused as CSV; each front end says
// what to write instead.
std::string SweepsDifferMessage(std::string_view key);

// The header "frequency,KEY=v1,KEY=v2,..." ("ppm,..." on a ppm axis) and a
// row per frequency. Throws
// FormatError with SweepsDifferMessage when the runs do not share one sweep
// (and as CsvTable throws).
std::string ScanCsv(std::string_view key, std::span<const ScanSpectrum> runs, ScanAxis axis = {});

// A compound JCAMP-DX file titled `title`, a block per run titled
// "title (KEY=v)" with the run's labels, `origin` as each block's ##ORIGIN.
std::string ScanJcamp(std::string_view title, std::string_view key, std::string_view origin,
                      std::span<const ScanSpectrum> runs, ScanAxis axis = {});

}  // namespace formats
