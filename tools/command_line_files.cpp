/*
 * FilesOf turns a parsed command line into two lists, inputs and outputs, each entry pairing a
 * path with the text a message shows for it. CheckFiles then maps each path to an Identity: device
 * and inode for a file that exists, a normalised path for one that does not, and nothing for a
 * character device. It throws UsageError at the first clash. Inputs are checked against every
 * output before outputs are checked against each other, so a write over an input is reported ahead
 * of two outputs sharing a file.
 */
#include "tools/command_line_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace cwnmr {
namespace {

namespace fs = std::filesystem;

// What makes two names one file: the device and inode of a file that is
// there; the normalised path of one that is not there yet; "-" for
// standard output.
struct Identity {
  std::optional<std::pair<dev_t, ino_t>> file;
  std::string name;  // empty: compared by `file` only
};

// The path a file not yet there would be created at: through a link that
// names a missing file, with ".", ".." and the links of its folders
// resolved.
std::string NormalName(const std::string& path) {
  std::error_code error;
  fs::path target = path;
  // Follows a chain of links so that writing through a dangling link is compared at the file it
  // would create; the 40-hop bound ends a loop of links, and a relative target is taken from the
  // link's own folder.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
    const fs::path named = fs::read_symlink(target, error);
    if (error) break;
    target = named.is_absolute() ? named : target.parent_path() / named;
  }
  // If the absolute path cannot be formed, the lexical form of the target is used; if
  // weakly_canonical fails, the lexical form of the absolute path is used, so some name is always
  // returned.
  const fs::path absolute = fs::absolute(target, error);
  if (error) return target.lexically_normal().string();
  const fs::path normal = fs::weakly_canonical(absolute, error);
  return (error ? absolute.lexically_normal() : normal).string();
}

Identity IdentityOf(const std::string& path) {
  struct stat status {};
  // "-" keeps its name, so two outputs to standard output clash; when descriptor 1 is redirected
  // to a file, its device and inode are added too, so an input that is that same file also
  // matches.
  if (path == "-") {
    Identity identity{std::nullopt, path};
    if (::fstat(1, &status) == 0 && !S_ISCHR(status.st_mode)) identity.file = std::pair{status.st_dev, status.st_ino};
    return identity;
  }
  // A path that cannot be stat'ed is treated as not there yet and compared by its normalised name
  // only.
  if (::stat(path.c_str(), &status) != 0) return {std::nullopt, NormalName(path)};
  // A character device gets an empty identity, which Same never matches: no file and an empty
  // name.
  if (S_ISCHR(status.st_mode)) return {};
  // An existing file keeps no name, so two spellings of it (a link, a hard link) meet only through
  // device and inode.
  return {std::pair{status.st_dev, status.st_ino}, {}};
}

bool Same(const Identity& a, const Identity& b) {
  // Two missing files with no identity do not match, because a.file must be set; an empty name
  // matches nothing.
  return (a.file && a.file == b.file) || (!a.name.empty() && a.name == b.name);
}

void AddOutput(CommandFiles& files, const std::string& option, const std::string& path) {
  // An empty path means the option was not given, so nothing is listed.
  if (!path.empty()) files.outputs.push_back({option + " " + path, path});
}

}  // namespace

CommandFiles FilesOf(const CommandLine& line) {
  // Convert lists only IN and OUT; every other option of the line is ignored here.
  if (line.command == Command::Convert) return {{{"IN " + line.inPath, line.inPath}}, {{"OUT " + line.outPath, line.outPath}}};
  CommandFiles files;
  if (!line.paramsPath.empty()) files.inputs.push_back({"--params " + line.paramsPath, line.paramsPath});
  if (line.command == Command::Fit && line.fit.Series()) {
    files.inputs.push_back({"--series " + line.fit.seriesPath, line.fit.seriesPath});
  } else if (line.command == Command::Fit) {
    files.inputs.push_back({"the measured spectrum " + line.fit.measuredPath, line.fit.measuredPath});
  }
  const auto& pictures = line.pictures;
  if (!pictures.overlayPath.empty()) {
    files.inputs.push_back({"--overlay " + pictures.overlayPath, pictures.overlayPath});
  }
  AddOutput(files, "--csv", line.csvPath);
  AddOutput(files, "--jcamp", line.jcampPath);
  AddOutput(files, "--save-params", line.saveParamsPath);
  AddOutput(files, "--plot", pictures.plotPath);
  AddOutput(files, "--report", pictures.reportPath);
  AddOutput(files, "--peaks", line.peaksPath);
  AddOutput(files, "--plot-spectra", line.fit.spectraPlotPath);
  // Only these five options send the spectrum to a file; with --save-params, --plot-spectra or
  // --dump alone, standard output is still listed.
  const bool fileAsked = !line.csvPath.empty() || !line.jcampPath.empty() || !pictures.plotPath.empty() ||
                         !pictures.reportPath.empty() || !line.peaksPath.empty();
  if (line.command == Command::Fit) {
    files.outputs.push_back({"standard output (the fit's results)", "-"});
  } else if (!fileAsked) {
    files.outputs.push_back({"standard output (the spectrum)", "-"});
  }
  if (!line.dumpDirectory.empty()) {
    // Each dump file is listed as its own output, so --csv DIR/NMR.csv clashes with --dump DIR.
    for (const char* name : {"NMR.csv", "NMR.log"}) {
      const std::string path = (fs::path(line.dumpDirectory) / name).string();
      files.outputs.push_back({"--dump " + line.dumpDirectory + " (" + path + ")", path});
    }
  }
  return files;
}

void CheckFiles(const CommandFiles& files) {
  std::vector<Identity> outputs;
  for (const NamedFile& output : files.outputs) outputs.push_back(IdentityOf(output.path));
  for (const NamedFile& input : files.inputs) {
    Identity identity = IdentityOf(input.path);
    // An input that is not there cannot be written over; its reader says so.
    if (!identity.file) continue;
    // The input is matched by device and inode only, and the check before skips an input with
    // none, so a missing input or an input "-" on a terminal never clashes.
    identity.name.clear();
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      if (Same(outputs[k], identity)) {
        throw UsageError{files.outputs[k].shown + " and " + input.shown +
                         " name the same file: the run would write into a file it reads"};
      }
    }
  }
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    // Checks each pair once, with j below k, so the message names the output listed earlier first.
    for (std::size_t j = 0; j < k; ++j) {
      if (Same(outputs[j], outputs[k])) {
        throw UsageError{files.outputs[j].shown + " and " + files.outputs[k].shown +
                         " name the same file: each output needs a file of its own"};
      }
    }
  }
}

}  // namespace cwnmr
