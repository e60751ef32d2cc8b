// The files a command line names, compared as files rather than as names:
// no output may be written over a file the command reads, and no two outputs
// may be one file, however they are spelled (./m.csv, a link, a hard link).
#pragma once

#include <string>
#include <vector>

#include "tools/command_line.h"

namespace cwnmr {

// A file as the command line names it. `path` "-" is standard output.
struct NamedFile {
  std::string shown;  // how a message names it: "--csv m.csv", "--dump runs (runs/NMR.csv)"
  std::string path;
};

struct CommandFiles {
  std::vector<NamedFile> inputs, outputs;
};

// What the command reads and writes: --params, a fit's measured spectrum
// or --series list (the spectra it lists are added once it has been read),
// --overlay; --csv, --jcamp, --save-params, --plot, --plot-spectra, --report, the files of
// --dump DIR (NMR.csv and NMR.log), and standard output where the command
// writes to it (the spectrum when no file is asked for, a fit's results
// always); for convert, IN and OUT.
CommandFiles FilesOf(const CommandLine& line);

// Raises UsageError naming both options when an output is a file that the
// command reads, or two outputs are one file:
//   --csv m.csv and --overlay m.csv name the same file: the run would write into a file it reads
//   --csv x.jdx and --jcamp x.jdx name the same file: each output needs a file of its own
// Files that exist are compared by device and inode (through links); outputs
// that do not exist yet by their absolute, normalised paths. Character
// devices (/dev/null, a terminal) are no files to write over; standard
// output named twice is refused all the same.
void CheckFiles(const CommandFiles& files);

}  // namespace cwnmr
