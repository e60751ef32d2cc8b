// cwnmr's help texts. The general text explains the commands and options;
// a program's text is made from its model's description, so that every key
// it lists is one that the command line takes, with its unit, meaning and
// default as the model states them.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formats/parameter_file.h"
#include "programs/program.h"
#include "tools/command_line.h"
#include "tools/command_line_help.h"
#include "tools/command_line_parts.h"

namespace cwnmr {
namespace {

// The widest a wrapped line may grow; Wrapped lets a single word that is longer than this overflow
// rather than break.
constexpr std::size_t kWidth = 79;
// Ends both the general help and every program's help.
constexpr std::string_view kExitStatus =
    "Exit status: 0 done, 1 run or file error, 2 usage, 3 fit that does not explain the data or did not converge.\n";

// Joins words that a line should not break apart ("needs N = 4 or 5").
constexpr char kJoin = '\x1f';

// The words of `text` on lines of at most kWidth characters, the first
// continuing a line that already holds `used` characters, the others
// indented by `indent`. Words joined by kJoin stay on one line.
std::string Wrapped(std::string_view text, std::size_t used, std::size_t indent) {
  std::string out;
  // Starts counting at `used` so that the first line allows for text already on it, such as the
  // padded key and unit columns.
  std::size_t column = used;
  // True at the start, so the first word is always placed on the current line, even when `used`
  // plus its length passes kWidth.
  bool lineStart = true;
  while (!text.empty()) {
    const auto blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    // Runs of blanks give empty words that are skipped, so several blanks come out as one.
    if (word.empty()) continue;
    // A break happens only after a word is already on the line. Example: Wrapped("a bb", 77, 2)
    // puts "a" at column 78, then 78 + 1 + 2 = 81 > 79, so "bb" goes on a new line after two
    // blanks.
    if (!lineStart && column + 1 + word.size() > kWidth) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    if (!lineStart) {
      out += ' ';
      ++column;
    }
    // Each kJoin becomes a blank on output; it already counted as one character in word.size(), so
    // the column stays right.
    for (const char c : word) out += c == kJoin ? ' ' : c;
    column += word.size();
    lineStart = false;
  }
  // The result always ends in a newline; an empty text gives just "\n".
  return out + '\n';
}

// Pads with blanks on the right up to `width`; a longer text is returned whole, not cut.
std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// "needs N = 4 or 5" for a key that exists only from some structure on;
// empty for a key of every structure.
std::string StructureNeed(const engine::Model& model, const engine::Parameter& parameter) {
  const engine::Parameter* structure = StructureOf(model);
  // No structure key, or a key already present at the smallest structure, needs no note.
  if (structure == nullptr || parameter.structureNeeded <= structure->lower) return {};
  // A parameter set at the smallest structure is one where the key is refused, so
  // MissingKeyMessage yields the wording a user would see.
  engine::ParameterSet smallest(model);
  smallest.Set(structure->key, structure->lower);
  // The phrase of the message that refuses the key: "V4 needs N = 4 or 5; N is 2".
  const std::string message = engine::MissingKeyMessage(smallest, parameter);
  // The phrase runs from "needs" up to "; ". In "V4 needs N = 4 or 5; N is 2" it is "needs N = 4
  // or 5". Without "; ", end is npos and substr takes the rest of the message.
  const auto start = message.find(" needs "), end = message.find("; ");
  if (start == std::string::npos) return {};
  std::string need = message.substr(start + 1, end - start - 1);
  // Blanks become kJoin so that Wrapped keeps the phrase on one line.
  std::replace(need.begin(), need.end(), ' ', kJoin);
  return need;
}

}  // namespace

// Lists up to 64 names in full, separated by blanks. For more, it lists the first 12, then " ...
// ", the last name and the count: with 100 names, "N1 ... N12 ... N100 (100 names)". No names give
// an empty text.
std::string NameSummary(std::span<const std::string> names) {
  constexpr std::size_t kListed = 64, kShown = 12;
  std::string text;
  const std::size_t shown = names.size() <= kListed ? names.size() : kShown;
  for (std::size_t k = 0; k < shown; ++k) text += (k == 0 ? "" : " ") + names[k];
  if (shown < names.size()) {
    text += " ... " + names.back() + " (" + std::to_string(names.size()) + " names)";
  }
  return text;
}

// Shown after a usage error; the program names come from kProgramNames, so they match what
// ProgramFinder is said to know.
std::string Usage() {
  return "usage: cwnmr PROGRAM [KEY=VALUE ...] [--params FILE] [--observe LIST | --observe-spin X]\n"
         "             [--exact] [--threads N] [--csv FILE] [--jcamp FILE] [--save-params FILE]\n"
         "             [--dump DIR] [--plot FILE [--size WxH]] [--report FILE.pdf [--page-size NAME]]\n"
         "             [--normalise] [--overlay FILE [--column N]] [--peaks FILE]\n"
         "             [--axis hz|ppm|ppm-ltr]\n"
         "       cwnmr scan PROGRAM KEY=FROM:TO:COUNT[:log] [KEY=VALUE ...] [--params FILE]\n"
         "             [--observe LIST | --observe-spin X] [--exact] [--threads N] [--csv FILE]\n"
         "             [--jcamp FILE] [--peaks FILE] [--plot FILE [--size WxH]] [--normalise]\n"
         "             [--axis hz|ppm|ppm-ltr]\n"
         "       cwnmr fit PROGRAM MEASURED [KEY=VALUE ...] [--params FILE] --vary KEY,KEY,...\n"
         "             [--baseline] [--range LO:HI ...] [--local] [--max-time SECONDS]\n"
         "             [--max-evaluations N] [--observe LIST | --observe-spin X] [--column N]\n"
         "             [--threads N] [--save-params FILE] [--plot FILE [--size WxH]] [--csv FILE]\n"
         "             [--peaks FILE] [--axis hz|ppm|ppm-ltr]\n"
         "       cwnmr fit PROGRAM --series LIST --eyring KEY [DH=VALUE] [DS=VALUE] [KEY=VALUE ...]\n"
         "             [--vary KEY,KEY,...] [fit options] [--csv FILE] [--plot FILE]\n"
         "             [--plot-spectra FILE]\n"
         "       cwnmr convert IN OUT [--column N] [--axis hz|ppm]\n"
         "       cwnmr PROGRAM --help      (PROGRAM: " +
         std::string(kProgramNames) +
         ")\n"
         "       cwnmr --help\n";
}

std::string GeneralHelp() {
  std::string plotOptions;
  // Joins the plot option keys with single blanks; the ten blanks before it and Wrapped's used and
  // indent of 10 line them up with the description column above.
  for (const auto& option : PlotOptions()) (plotOptions += plotOptions.empty() ? "" : " ") += option.key;
  // The leading std::string lets the following literal pieces and the wrapped option line be
  // joined with +.
  return std::string(
             "cwnmr - continuous-wave NMR spectra of coupled spin-1/2 systems, headless\n"
             "\n"
             "usage: cwnmr PROGRAM [KEY=VALUE ...] [options]     one run\n"
             "       cwnmr scan PROGRAM KEY=FROM:TO:COUNT[:log] ...  a run for each value of a parameter\n"
             "       cwnmr fit PROGRAM MEASURED --vary KEY,... ...   fit parameters to a measured spectrum\n"
             "       cwnmr convert IN OUT                         read a spectrum file, write CSV or JCAMP-DX\n"
             "       cwnmr PROGRAM --help                         the keys of a program\n"
             "\n"
             "PROGRAM   duolex (two spins A, B), trilex (three spins A, B, C) or polylex\n"
             "          (two to five spins, N = 2 to 5)\n"
             "KEY=VALUE the text typed into a parameter edit before the first Calculate;\n"
             "          it is converted exactly as the window converts it. cwnmr PROGRAM\n"
             "          --help lists the keys of PROGRAM with their units, meanings and\n"
             "          defaults. A key of a spin or pair beyond polylex's N is a usage\n"
             "          error. A frequency may carry its unit: Hz (JAB=7.5Hz) or, for a\n"
         "          place on the axis (a shift, WO, FMIN, FMAX), ppm of the\n"
         "          spectrometer frequency SF (V1=7.23ppm is 7.23 * SF Hz); a\n"
         "          coupling or width in ppm is refused. Every program takes the plot\n"
         "          options (whole numbers)\n") +
         std::string(10, ' ') + Wrapped(plotOptions, 10, 10) +
         "--params FILE  a parameter file (\"KEY = VALUE\" lines, as --save-params and\n"
         "          the windows' Save Parameters write it), applied before KEY=VALUE\n"
         "          and --observe of the command line\n"
         "--observe LIST  observe by density matrix: a comma-separated list of\n"
         "          elements, e.g. P12Im,P13Im,P11 (cwnmr PROGRAM --help names them),\n"
         "          or none. Without it (or with \"default\") the single-quantum\n"
         "          absorption of every spin is observed.\n"
         "--observe-spin X  observe the transverse magnetisation of spin X where the\n"
         "          program offers it (polylex); the same as --observe SPINX\n"
         "--exact   solve the whole system at every point (LU with partial pivoting)\n"
         "          instead of polylex's automatic choice of pole expansion or Schur\n"
         "          form (duolex and trilex always solve every point in full)\n"
         "--threads N  threads of the sweep (default: every core; 1: one plain loop)\n"
         "--csv FILE  write the spectrum as \"frequency,intensity\" lines, every number\n"
         "          in the shortest text that reads back to the same double\n"
         "--jcamp FILE  write the spectrum as JCAMP-DX 5.01 (DIFDUP, with the run's\n"
         "          values as ##$ labels)\n"
         "--peaks FILE  write the peak list as \"position_hz,position_ppm,height,fwhh_hz\"\n"
         "          lines: every maximum standing more than 1 % of the largest\n"
         "          magnitude above zero and above its valleys, its top and the\n"
         "          full width at half height interpolated on 1/y (exact for a\n"
         "          Lorentzian line; the width empty when the trace does not fall\n"
         "          to half on either side), ppm with SF (empty when SF = 0);\n"
         "          minima below -1 % are listed too, with a negative height. A scan\n"
         "          adds a first column with the value of its key; a fit lists the\n"
         "          fitted spectrum\n"
         "--save-params FILE  write the parameters of a completed run as a parameter file\n"
         "--dump DIR  also write the program's spectrum dump DIR/NMR.csv and run log\n"
         "          DIR/NMR.log, as the window's \"Output Spectrum to csv file\" does in\n"
         "          /tmp (DIR must exist; links and other users' files are refused;\n"
         "          not for polylex, whose run log would be too large)\n"
         "--plot FILE  draw the plot as the plot window shows it into FILE: PNG, SVG\n"
         "          or PDF by its extension (.png, .svg, .pdf)\n"
         "--size WxH  size of that plot in pixels (96 per inch), each 1 to 10000;\n"
         "          default 1200x800\n"
         "--report FILE.pdf  write the printed page: the plot in the printed font\n"
         "          sizes with the parameter listing, at 600 pixels per inch\n"
         "--page-size NAME  paper of that page: A4 (default), Letter, Legal, A3, A5,\n"
         "          B5, Executive, ...; always portrait\n"
         "--normalise  normalise the intensities of the plot and of the page, as the\n"
         "          \"Normalise Intensity\" box does\n"
         "--axis hz|ppm|ppm-ltr  the frequency axis of --plot and --report and the\n"
         "          X column of --csv and --jcamp (and of convert): Hz (default), or\n"
         "          ppm of SF (MHz; a measured file's own for convert), the plot\n"
         "          running right to left as NMR spectra are drawn, or left to\n"
         "          right with ppm-ltr; ppm with SF unknown is a usage error\n"
         "--overlay FILE  lay a measured spectrum (CSV, text or JCAMP-DX) over the plot\n"
         "          and the page; --column N picks the Y column of a file with more\n"
         "\n"
         "scan: KEY=FROM:TO:COUNT[:log] runs COUNT values of the parameter KEY from\n"
         "          FROM to TO, evenly spaced or geometrically (:log, both above zero),\n"
         "          in parallel; --csv gets a header \"frequency,KEY=v1,...\" and a\n"
         "          column per value, --jcamp a block per value, --plot a stack. A\n"
         "          scan through the sweep (FMIN, FMAX, FINC) gives each run its own\n"
         "          frequencies, which one CSV table cannot hold: --jcamp or --plot\n"
         "fit: MEASURED is a spectrum file; --vary names the parameters to fit, from\n"
         "          their values as a run would take them; --baseline fits a constant\n"
         "          baseline besides the scale; --range LO:HI fits part of the spectrum,\n"
         "          given again the union of the windows (an impurity cut out): bare\n"
         "          numbers are Hz, or with units 6.7ppm:7.6ppm, 2700Hz:3020Hz (ppm at SF\n"
         "          or, when SF is 0, at the measured file's frequency); --local\n"
         "          refines from the start only, without coarse stages or further starts;\n"
         "          --max-time SECONDS and --max-evaluations N bound the search, which\n"
         "          then returns the best values it found. Progress goes to standard\n"
         "          error when it is a terminal.\n"
         "          Prints KEY = VALUE \xC2\xB1 ERROR to the error's two significant digits,\n"
         "          the correlation matrix, the rms with the start's and the noise, and\n"
         "          other assignments (signs, swapped couplings) that fit about as well;\n"
         "          --plot draws measured, fitted and residual; --csv writes frequency,\n"
         "          measured, fitted; --save-params the parameters with the fitted values.\n"
         "          A residual well above the noise the measured points show, or a\n"
         "          systematic one, is a fit that does not explain the data: a last\n"
         "          line says so, every error reads \"not meaningful\", exit status 3;\n"
         "          a fit stopped before it converged says so, exit status 3\n"
         "fit --series LIST --eyring KEY: the activation parameters of an exchange\n"
         "          from spectra at several temperatures. LIST has a line FILE\n"
         "          TEMPERATURE_K per spectrum (the temperature last, in kelvin; a\n"
         "          name may hold blanks; relative names from the list's folder; blank\n"
         "          lines and # comments skipped). KEY is the rate key (a rate, or a\n"
         "          mean life such as duolex's RT, whose inverse is the rate); its value\n"
         "          at each temperature is k = (kB T/h) exp(DS/R) exp(-DH/(R T)), DH\n"
         "          in kJ/mol and DS in J/(mol K), fitted from DH=50 DS=0 unless given,\n"
         "          with the keys of --vary shared by all spectra and a scale (and\n"
         "          --baseline) for each; --range applies to every spectrum. Prints DH\n"
         "          and DS with their errors, DG(298.15 K) with its error from their\n"
         "          covariance, their correlation, the rate at each temperature from\n"
         "          the global fit and from the spectrum fitted alone, each spectrum's\n"
         "          rms; --csv writes that table, --plot the Eyring plot (ln(k/T)\n"
         "          against 1/T), --plot-spectra the spectra stacked with their fits\n"
         "\n"
         "Output: without --csv, --jcamp, --peaks, --plot or --report the spectrum goes\n"
         "to standard output as CSV. Messages go to standard error.\n" +
         std::string(kExitStatus);
}

std::string ProgramHelp(const programs::Program& program) {
  // Every key line below comes from the model's own parameters, so the help lists only keys the
  // parser accepts.
  const engine::Model& model = program.model();
  const std::string name(program.name);
  std::string help = "cwnmr " + name + " - the keys and observations of " + name +
                     "\n"
                     "\n"
                     "usage: cwnmr " +
                     name +
                     " [KEY=VALUE ...] [options]\n"
                     "       cwnmr scan " +
                     name +
                     " KEY=FROM:TO:COUNT[:log] [KEY=VALUE ...] [options]\n"
                     "       cwnmr fit " +
                     name + " MEASURED --vary KEY,KEY,... [KEY=VALUE ...] [options]\n" +
                     "(the options: cwnmr --help)\n\n";
  help += Wrapped(
      "KEY=VALUE is the text typed into the key's edit before the first Calculate, converted exactly as the window "
      "converts it. The keys, each with its unit, its meaning and [its default]; a scan runs over any of them, a "
      "fit varies those of the spin system:",
      0, 0);
  // Both widths are taken over all parameters first, so the key and unit columns line up on every
  // row.
  std::size_t keyWidth = 0, unitWidth = 0;
  for (const engine::Parameter& parameter : model.Parameters()) {
    keyWidth = std::max(keyWidth, parameter.key.size());
    unitWidth = std::max(unitWidth, parameter.unit.size());
  }
  // The indent is two leading blanks, the key column, two blanks, the unit column and two blanks.
  // With keys of 4 characters and units of 3, that is 13, so wrapped meanings continue under the
  // meaning column.
  const std::size_t indent = 2 + keyWidth + 2 + unitWidth + 2;
  for (const engine::Parameter& parameter : model.Parameters()) {
    // The default goes in brackets right after the meaning; the structure phrase, if any, follows
    // after a semicolon, e.g. "...[0]; needs N = 4 or 5".
    std::string meaning = parameter.meaning + " [" + parameter.defaultText + "]";
    if (const std::string need = StructureNeed(model, parameter); !need.empty()) meaning += "; " + need;
    help += "  " + Padded(parameter.key, keyWidth) + "  " + Padded(parameter.unit, unitWidth) + "  ";
    // Starts at column `indent`, since the padded key and unit already fill the line up to there.
    help += Wrapped(meaning, indent, indent);
  }
  std::string plotOptions = "Plot options, whole numbers as the Print/Plot Options take them:";
  for (const auto& option : PlotOptions()) {
    plotOptions += ' ' + std::string(option.key) + " [" + std::string(option.defaultText) + "]";
  }
  // Continuation lines of the plot options are indented by 2, under the first key.
  help += Wrapped(plotOptions, 0, 2);

  const std::vector<std::string> names = formats::SchemaOf(model).observationNames;
  std::vector<std::string> elements, spins;
  // Names starting with "SPIN" are one spin's magnetisation; every other name is a density-matrix
  // element, listed separately.
  for (const std::string& observed : names) (observed.starts_with("SPIN") ? spins : elements).push_back(observed);
  // The spin range uses the first and last SPIN names in the order the schema gives them.
  help += '\n' + Wrapped("--observe LIST: default (the single-quantum absorption of every spin), none, or a "
                         "comma-separated list of the density-matrix elements " +
                             NameSummary(elements) + (spins.empty() ? "" : "; or one spin's magnetisation, " +
                                                                               spins.front() + " to " + spins.back()),
                         0, 2);
  if (model.ObservesOneSpin()) {
    // The upper bound of X is the number of SPIN names the schema lists.
    help += Wrapped("--observe-spin X: the transverse magnetisation of spin X, 1 to " +
                        std::to_string(spins.size()) + "; as --observe SPINX",
                    0, 2);
  }
  // The note appears only for a model that writes no run log; for the others, --dump is offered
  // without comment.
  if (!model.WritesLog()) help += Wrapped("--dump DIR is not available: the run log would be too large.", 0, 2);
  // A blank line separates the exit status from the observation notes.
  return help + '\n' + std::string(kExitStatus);
}

}  // namespace cwnmr
