// Parameter files: the texts of a program's edits, plot options and
// observation as lines "KEY = VALUE", the same shape as the run log's
// parameter lines, between a first line naming the program and a closing
// line:
//
//   # trilex parameters, version 2
//   FNORM = 1.0
//   ...
//   PENSIZE = 2
//   TITLE = Title for Plot
//   OBSERVE = P11,P22,P58Im
//   # end
//
// Blank lines and lines starting with '#' are skipped. Values are edit texts:
// the reader checks each with the edit's own conversion and keeps the text as
// written, so that it goes into the edit and through the edit's handlers and
// near-zero rules like typed text.
//
// The closing line tells a whole file from one cut short at any byte: a file
// whose first line says "version 2" must end with it. Files written before
// there was a closing line, whose first line is "# trilex parameters", are
// read when they end with a line end (or with the closing line).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model.h"
#include "engine/plot_settings.h"
#include "formats/limits.h"
#include "formats/read_file.h"

namespace formats {

// The bytes of a parameter file the reader takes (formats/limits.h).
inline constexpr ReadLimit kParameterFileLimit{kMaxParameterFileBytes, "a parameter file"};

// The keys of one program: its parameter keys (float edits) in the program's
// order, its plot-number keys (int edits: PENSIZE FONTTITLE FONTAXIS FONTSCALE
// XOFFSET YOFFSET) and the names of its observation boxes ("P12Im").
struct ParameterSchema {
  std::string program;  // "duolex", "trilex"
  std::vector<std::string> floatKeys;
  std::vector<std::string> intKeys;
  // Keys whose texts are no plain number, checked as the model reads them:
  // groups of spins ("123,45", engine::Quantity::Groups), permutations of
  // spins ("2143", engine::Quantity::Permutation), and keys that follow
  // another, whose empty text takes the other's value (V1B = V1's).
  std::vector<engine::Parameter> groupKeys;
  std::vector<std::string> observationNames;
};

// OBSERVE = default: the program's fixed observation. OBSERVE = none:
// observation by density matrix with no element. OBSERVE = P11,P12Im: those
// elements. OBSERVE = SPIN2: the magnetisation of spin 2 (polylex).
using ObservationChoice = engine::Observation;

struct ParameterSet {
  std::vector<std::pair<std::string, std::string>> values;  // KEY -> edit text, float and int keys, in file order
  std::optional<std::string> title, xLabel, yLabel;         // TITLE, XLABEL, YLABEL
  std::optional<ObservationChoice> observe;                 // OBSERVE
  bool operator==(const ParameterSet&) const = default;
};

inline constexpr std::string_view kTitleKey = "TITLE";
inline constexpr std::string_view kXLabelKey = "XLABEL";
inline constexpr std::string_view kYLabelKey = "YLABEL";
inline constexpr std::string_view kObserveKey = "OBSERVE";
// The closing line: the last line of every file the writer writes.
inline constexpr std::string_view kEndLine = "# end";

// Strict. KEY and VALUE are trimmed of blanks around '='; the first '=' of a
// line splits it. A plot text is the rest of the line after "= " (one blank
// after '=' is dropped, everything else kept, '=' and '#' included). Every
// error throws FormatError naming the file, the line number and the line's
// text: a file that is not text (a control byte), a first line that is not
// "# <program> parameters[, version 2]" (one naming another program says
// so), a file cut short (a version 2 file without its closing line, an older
// one without a final line end), text after the closing line, an unknown key
// (another program's key included), a key given twice, a line without '=', a
// value that fails TextToFloat or TextToInt32, an unknown or repeated box
// name, a carriage return inside a line. Nothing partial is returned; keys
// that the file omits are absent.
ParameterSet ParseParameterFile(std::string_view content, std::string_view fileName, const ParameterSchema& schema);

// "# <program> parameters, version 2", then the values in the set's order,
// then TITLE, XLABEL, YLABEL and OBSERVE where present, then the closing line
// "# end"; LF line ends. The result parses
// back to the same set. Throws FormatError for a value that its edit's
// conversion refuses or a plot text holding a line break (a line cannot keep
// it), and std::invalid_argument for a key or box name that the schema does
// not know or that is given twice.
std::string FormatParameterFile(const ParameterSchema& schema, const ParameterSet& set);

// The schema of a model: its keys (N and the plot options as whole numbers,
// groups of spins as their text, every other key as a float), and the names OBSERVE may hold: the
// elements of its largest system and SPIN1 ... SPINn where one spin can be
// observed.
ParameterSchema SchemaOf(const engine::Model& model);

}  // namespace formats
