// The run log and the spectrum dump: two text files with CR LF line ends,
// created (truncated) at the start of a run and closed at its end.
//
// They live in a folder that every user can write ("/tmp"), where another user
// may plant a symbolic link, a hard link or a FIFO under the fixed name. The
// files are therefore opened without following a symbolic link at the last
// component and without blocking, and truncated only once they are known to
// be regular files of ours with a single link; anything else is refused with
// an input/output error and nothing is truncated.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Writes every byte of `bytes` to `fd`, through short writes and
// interruptions. Returns 0, or the errno of the write that failed (EIO for a
// write that made no progress, which would otherwise be retried forever).
int WriteAll(int fd, std::string_view bytes);

class TextFile {
 public:
  explicit TextFile(std::string path);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // closes quietly when an error ended the run

  void WriteLine(std::string_view text);  // appends CR LF
  void Close();                           // flushes and closes; errors raise
  const std::string& Path() const { return path_; }

 private:
  void Flush();
  [[noreturn]] void Fail(const char* action, int error);
  [[noreturn]] void Refuse(const char* reason);

  std::string path_;
  int fd_ = -1;
  std::string buffer_;
};

struct DumpFiles {
  explicit DumpFiles(const std::string& directory);  // creates NMR.csv, then NMR.log
  void Close();                                       // closes NMR.csv, then NMR.log

  TextFile Csv;
  TextFile Log;
};

inline constexpr const char* kDumpDirectory = "/tmp";

}  // namespace engine
