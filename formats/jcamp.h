// JCAMP-DX 5.01 output of a spectrum, for other programs to read.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model.h"

namespace formats {

// One JCAMP-DX spectrum block.
struct JcampSpectrum {
  std::string title;         // ##TITLE
  std::vector<double> x, y;  // x in Hz (in ppm when `ppm`), same length as y
  std::vector<std::pair<std::string, std::string>>
      userLabels;      // ##$KEY=VALUE, e.g. {"PROGRAM", "trilex"}, {"VA", "610.0"}
  std::string origin;  // ##ORIGIN; "unknown" when empty
  std::string owner;   // ##OWNER; "unknown" when empty
  double sf = 0;       // ##.OBSERVE FREQUENCY (MHz) when above 0
  bool ppm = false;    // ##XUNITS=PPM; needs sf
};

// The labels of a run: PROGRAM (the model's name), each key that exists for
// the run's structure with its value in the shortest text that reads back to
// the same double, then OBSERVE.
std::vector<std::pair<std::string, std::string>> RunLabels(const engine::ParameterSet& values);

// One file, one block. An evenly spaced x (a sweep) is written as
// ##XYDATA=(X++(Y..Y)) in DIFDUP form: integer ordinates with YFACTOR chosen
// so that the largest |y| is below 2^31 units (every y within 1e-7 of the
// largest |y|, in practice a few 1e-9), an X check value at the start of every
// line, the Y check of the DIF form, and a final line holding the last point's
// X and Y check; a reader puts x on the even grid, within 1e-3 of a step of
// the given x. Otherwise (x uneven by more than that, or a single point) it is ##XYPOINTS=(XY..XY) with every number in
// its shortest exact text. Lines of the table are at most 80 characters. Throws FormatError for no points, more
// points or bytes than the reader takes (kMaxSpectrumPoints, kMaxSpectrumFileBytes), a value that is not finite or a
// text holding a control byte (CheckWrittenText), and std::invalid_argument when x and y differ in length or a user
// label's key is empty or holds '=' or a control character. Line breaks in texts become blanks.
std::string WriteJcamp(const JcampSpectrum& spectrum);

// A compound file: a ##DATA TYPE=LINK block with ##BLOCKS= and then each
// spectrum as its own block with ##BLOCK_ID= 1, 2, ...
std::string WriteJcampBlocks(std::string_view title, std::span<const JcampSpectrum> blocks);

}  // namespace formats
