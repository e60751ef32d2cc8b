// The command line of `cwnmr polylex`, `cwnmr scan polylex` and
// `cwnmr fit polylex`: the texts of the N-spin window's edits and where the
// results go. Parsing touches no file and computes nothing; the keys given
// are checked against N once a parameter file has been applied.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/polylex/files.h"
#include "models/polylex/program.h"
#include "tools/command_line.h"

namespace cwnmr {

inline constexpr const char* kPolylexUsage =
    "usage: cwnmr polylex [KEY=VALUE ...] [--params FILE] [--observe LIST | --observe-spin X]\n"
    "             [--exact] [--threads N] [--csv FILE] [--jcamp FILE] [--save-params FILE]\n"
    "             [--plot FILE [--size WxH]] [--report FILE.pdf [--page-size NAME]]\n"
    "             [--normalise] [--overlay FILE [--column N]]\n"
    "       cwnmr scan polylex KEY=FROM:TO:COUNT[:log] [KEY=VALUE ...] [--params FILE]\n"
    "             [--observe LIST | --observe-spin X] [--exact] [--threads N] [--csv FILE]\n"
    "             [--jcamp FILE] [--plot FILE [--size WxH]]\n"
    "       cwnmr fit polylex MEASURED [KEY=VALUE ...] [--params FILE] --vary KEY,KEY,...\n"
    "             [--baseline] [--range LO:HI] [--observe LIST | --observe-spin X] [--column N]\n"
    "             [--threads N] [--save-params FILE] [--plot FILE [--size WxH]] [--csv FILE]\n"
    "       cwnmr polylex --help\n";

struct PolylexCommandLine : CommonOptions {
  // Designed defaults, then --params, then the command line.
  polylex::TextInputs inputs;
  std::vector<std::pair<std::string, std::string>> givenKeys;  // KEY=VALUE of the command line, in order
  std::optional<std::string> givenObservation;                  // --observe or --observe-spin, as text
  bool exact = false;  // --exact: the dense solve at every point
  bool help = false;
};

// The arguments after "cwnmr": "polylex …", "scan polylex …" or
// "fit polylex …". Raises UsageError for anything it does not take: an
// unknown key (the message lists the keys), a malformed option.
PolylexCommandLine ParsePolylexCommandLine(std::span<const std::string_view> args);

// Applies --params under the command line's own texts, then checks N
// (InputError "N must be 2, 3, 4 or 5: …", a run error) and every key given
// on the command line against it (UsageError "J15 needs N = 5; N is 4"; in a
// scan over N against every N of the scan). Returns the plot texts.
polylex::PlotTexts ApplyParams(PolylexCommandLine& line);

// An error of a run as cwnmr reports it (exit status 1).
struct PolylexFailure {
  std::string message;
};

// The key whose text the run's intake cannot convert, as "V3: ": N and the
// keys of N in the order the intake reads them, then the plot options.
std::string FailedKey(const engine::RunInputs& inputs);

}  // namespace cwnmr
