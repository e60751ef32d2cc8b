// cwnmr's argument parsing on arbitrary argument vectors: NUL bytes separate
// the arguments. Every vector is either refused with a usage message or
// parsed into a command that has what it needs: a program whose model takes
// every key given and can make the observation given, a scan over one of its
// keys with at least two values, the parameters of a fit, two files to
// convert, a picture of a size that can be drawn.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/parameter_file.h"
#include "programs/program.h"
#include "tools/command_line.h"
#include "tools/command_line_parts.h"

namespace {

const programs::Program& Find(std::string_view name) {
  if (name == "duolex") return programs::Duolex();
  if (name == "trilex") return programs::Trilex();
  if (name == "polylex") return programs::Polylex();
  throw cwnmr::UsageError{"unknown program \"" + std::string(name) + "\""};
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

void CheckProgramCommand(const cwnmr::CommandLine& line) {
  if (line.program == nullptr) Fail("a command without a program");
  if (line.help) return;
  const engine::Model& model = line.program->model();
  for (const auto& [key, text] : line.givenTexts) {
    if (model.Find(key) == nullptr && cwnmr::FindPlotOption(key) == nullptr) Fail("accepted the key \"" + key + "\"");
  }
  if (line.observation) {
    const std::vector<std::string> names = formats::SchemaOf(model).observationNames;
    std::vector<std::string> observed = line.observation->elements;
    if (line.observation->kind == engine::Observation::Kind::Spin) {
      observed = {engine::ObservationText(*line.observation)};
    }
    for (const std::string& name : observed) {
      if (std::find(names.begin(), names.end(), name) == names.end()) Fail("accepted the element \"" + name + "\"");
    }
  }
  if (line.command == cwnmr::Command::Scan &&
      (!line.scan || line.scan->count < 2 || model.Find(line.scan->key) == nullptr)) {
    Fail("a scan without a key of the model or a range of at least two values");
  }
  if (line.command == cwnmr::Command::Fit && (line.fit.vary.empty() || line.fit.measuredPath.empty())) {
    Fail("a fit without parameters to vary or a measured spectrum");
  }
  if (!line.dumpDirectory.empty() && !model.WritesLog()) Fail("a dump of a model that writes no log");
  const auto& pictures = line.pictures;
  if (pictures.width < 1 || pictures.width > 10000 || pictures.height < 1 || pictures.height > 10000) {
    Fail("picture size " + std::to_string(pictures.width) + "x" + std::to_string(pictures.height) + " accepted");
  }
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
    const cwnmr::CommandLine line = cwnmr::ParseCommandLine(args, Find);
    if (line.command == cwnmr::Command::Convert) {
      if (line.inPath.empty() || line.outPath.empty()) Fail("convert without two files");
      return 0;
    }
    CheckProgramCommand(line);
  } catch (const cwnmr::UsageError& error) {
    if (error.message.empty()) Fail("usage error without a message");
  }
  return 0;
}
