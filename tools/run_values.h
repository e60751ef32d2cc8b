// The values of a run as cwnmr gathers them: the model's default texts,
// then a parameter file, then the command line's KEY=VALUE and observation.
// The texts are kept as given, for the parameter file a run saves; they are
// converted once, here at the edge, into the values the engine runs and the
// plot settings the pictures are drawn with.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model.h"
#include "engine/plot_settings.h"
#include "formats/parameter_file.h"
#include "tools/command_line.h"

namespace cwnmr {

struct RunTexts {
  // Each key of the model in the order of its description, then each plot
  // option, with its text.
  std::vector<std::pair<std::string, std::string>> keys;
  std::string title, xLabel, yLabel;
  engine::Observation observation;

  // The text of a key (std::logic_error for a key that is not there).
  std::string& operator[](std::string_view key);
  const std::string& operator[](std::string_view key) const;
};

// Where the spectrometer frequency comes from when the texts leave SF unset
// (0): a measured spectrum that the command reads (a fit's, --overlay's).
// `read` is called only when a text in ppm needs it; `source` names the file
// in the message when it gives none ("--overlay m.csv").
struct FallbackFrequency {
  std::function<double()> read;
  std::string source;
};

// The texts of the command's program: its defaults, --params over them (read
// whole and checked against the model's keys; a bad file raises
// formats::FormatError naming the file, the line and what is wrong), and the
// command line over both. A key on the frequency axis given in ppm is read
// at SF, or at the `fallback`'s frequency where SF is unset.
RunTexts GatherTexts(const CommandLine& line, const FallbackFrequency& fallback = {});

// The spectrometer frequency (MHz) of the texts, where they leave it unset
// (0) the `measured` one of the spectrum `source` names, which the texts then
// take as theirs (a file saved from them keeps it). Both known and different:
// the texts' is kept and a warning on standard error names both.
double TakeMeasuredFrequency(const engine::Model& model, RunTexts& texts, double measured, std::string_view source);

struct RunValues {
  engine::ParameterSet values;
  engine::PlotSettings plot;  // Normalise as --normalise says
};

// The texts as values. The structure (N) comes first: a key given on the
// command line for a spin or pair that its structure, or any structure of a
// scan through it, does not have raises UsageError ("V4 needs N = 4 or 5; N
// is 3 (V4=650 names a spin that the system does not have)"). A text that is
// not a number raises engine::ConversionError naming its key ("AJB: \"abc\"
// is an invalid float"), a structure out of bounds engine::InputError ("N
// must be 2, 3, 4 or 5: \"7\"").
RunValues ValuesOf(const RunTexts& texts, const CommandLine& line);

// The texts as a parameter file holds them: every key, the plot texts, the
// observation.
formats::ParameterSet ParameterFileOf(const RunTexts& texts);

// A key that follows another for the texts' structure (a member of a group
// of equivalent spins) takes the other's text, unless `keep` names it: the
// texts that the file or the command line gave, which must agree.
void FollowLeaderTexts(const engine::Model& model, RunTexts& texts, std::span<const std::string> keep = {});

}  // namespace cwnmr
