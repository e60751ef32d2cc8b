// A temperature series: the measured spectra of one sample and the
// temperature each was measured at, one line per spectrum:
//
//   # the amide rotation, 400 MHz
//   m270.csv 270
//   spectra/m 290.csv   290.5
//
// The last field of a line is the temperature in kelvin, a positive number
// (no unit); the text before it, blanks around it trimmed, is the file,
// so a name may hold blanks. A relative name is taken against the folder of
// the series file. Blank lines and lines whose first text is '#' are left
// out. A line without a temperature, a temperature that is not a positive
// number, a file named twice, or a file without a name is an error naming the
// series file, the line and what is wrong; a series needs at least two
// spectra.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace formats {

struct SeriesEntry {
  std::string file;  // as the line names it
  std::string path;  // the file to open: `file` against the series file's folder
  double kelvin = 0;
  int line = 0;      // of the series file, 1-based
};

// Reads the series file at `path` whole (engine::InputOutputError when it
// cannot be read; FormatError for what it holds).
std::vector<SeriesEntry> ReadSeriesFile(const std::string& path);

// The same from the text of a series file named `path` (for messages and
// the folder of relative names).
std::vector<SeriesEntry> ParseSeriesFile(const std::string& content, const std::string& path);

// The text of a series file listing `entries` (their `file` and `kelvin`),
// a comment line first, each temperature in the shortest text that reads
// back to the same number. Throws FormatError, before anything is written,
// for what the reader would refuse or read otherwise: fewer than two
// entries, a file named twice, a name that is empty, begins with '#' or a
// blank, ends with a blank or holds a control byte, a temperature that is
// not a positive finite number.
std::string FormatSeriesFile(std::span<const SeriesEntry> entries);

}  // namespace formats
