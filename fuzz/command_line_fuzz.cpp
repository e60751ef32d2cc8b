// cwnmr's argument parsing on arbitrary argument vectors: NUL bytes separate
// the arguments. Every vector is either refused with a usage message or
// parsed into a command that has what it needs: a program with all its
// edits and boxes, a scan range, the parameters of a fit, two files to convert.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "models/three_spin.h"
#include "models/two_spin.h"
#include "tools/command_line.h"

namespace {

template <class Model>
bool HasEveryControl(const cwnmr::CommandLine& line) {
  for (const auto& field : Model::Fields()) {
    if (!line.inputs.edits.contains(field.edit)) return false;
  }
  for (const auto& box : Model::ObservationBoxes()) {
    if (!line.inputs.boxes.contains(box.control)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const auto nul = rest.find('\0');
    args.push_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  try {
    const cwnmr::CommandLine line = cwnmr::ParseCommandLine(args);
    if (line.command == cwnmr::Command::Convert) {
      if (line.inPath.empty() && line.outPath.empty()) std::abort();
      return 0;
    }
    if (line.command == cwnmr::Command::Scan && (!line.scan || line.scan->count < 2)) {
      std::fprintf(stderr, "a scan without a range of at least two values\n");
      std::abort();
    }
    if (line.command == cwnmr::Command::Fit && (line.fit.vary.empty() || line.fit.measuredPath.empty())) {
      std::fprintf(stderr, "a fit without parameters to vary or a measured spectrum\n");
      std::abort();
    }
    const bool complete = line.program == "duolex"   ? HasEveryControl<duolex::TwoSpinModel>(line)
                          : line.program == "trilex" ? HasEveryControl<trilex::ThreeSpinModel>(line)
                                                     : false;
    if (!complete) {
      std::fprintf(stderr, "parsed a command line for \"%s\" without all its controls\n", line.program.c_str());
      std::abort();
    }
    const auto& pictures = line.pictures;
    if (pictures.width < 1 || pictures.width > 10000 || pictures.height < 1 || pictures.height > 10000) {
      std::fprintf(stderr, "picture size %dx%d accepted\n", pictures.width, pictures.height);
      std::abort();
    }
  } catch (const cwnmr::UsageError& error) {
    if (error.message.empty()) {
      std::fprintf(stderr, "usage error without a message\n");
      std::abort();
    }
  }
  return 0;
}
