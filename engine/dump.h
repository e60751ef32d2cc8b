// The run log and the spectrum dump: two text files with CR LF line ends,
// created (truncated) at the start of a run and closed at its end.
//
// They live in a folder that every user can write ("/tmp"), where another user
// may plant a symbolic link, a hard link or a FIFO under the fixed name. The
// files are therefore opened without following a symbolic link at the last
// component and without blocking, and truncated only once both are known to
// be regular files of ours with a single link; anything else is refused with
// an input/output error and neither file is truncated.
//
// Two runs may dump into the same folder at once (two windows, or scripts
// running cwnmr side by side). Each run holds an advisory lock on NMR.log from
// before it truncates the pair until it has closed both, and a second run
// waits for it, so that each pair of files is whole and from one run.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace engine {

// Writes every byte of `bytes` to `fd`, through short writes and
// interruptions. Returns 0, or the errno of the write that failed (EIO for a
// write that made no progress, which would otherwise be retried forever).
int WriteAll(int fd, std::string_view bytes);

class TextFile {
 public:
  // Opens or creates the file and checks it; nothing is truncated yet.
  explicit TextFile(std::string path);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // closes quietly when an error ended the run

  // Takes the advisory lock of the file, waiting up to `wait` for another
  // holder to let it go.
  void Lock(std::chrono::milliseconds wait);
  void Truncate();

  void WriteLine(std::string_view text);  // appends CR LF
  void Close();                           // flushes and closes; errors raise
  const std::string& Path() const { return path_; }

 private:
  void Flush();
  [[noreturn]] void Fail(const char* action, int error);
  [[noreturn]] void Refuse(const std::string& reason);

  std::string path_;
  int fd_ = -1;
  std::string buffer_;
};

// A run that finds another run's dump in the folder waits this long for it
// to end; a dump held longer than any run takes is someone else's doing, and
// the run is refused rather than left hanging.
inline constexpr std::chrono::milliseconds kDumpLockWait{60'000};

struct DumpFiles {
  // Opens and checks NMR.csv, then NMR.log, waits for the lock on NMR.log,
  // then truncates both.
  explicit DumpFiles(const std::string& directory, std::chrono::milliseconds wait = kDumpLockWait);
  void Close();  // closes NMR.csv, then NMR.log (which lets the lock go)

  TextFile Csv;
  TextFile Log;
};

inline constexpr const char* kDumpDirectory = "/tmp";

}  // namespace engine
