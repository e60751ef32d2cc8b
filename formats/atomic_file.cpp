#include "formats/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/dump.h"
#include "engine/errors.h"

namespace formats {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw engine::InputOutputError("Cannot write " + path + ": " + reason);
}

// The process's file creation mask, read without changing it (umask() would
// set it for a moment, which other threads could observe).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
  if (path.empty()) throw engine::InputOutputError("Cannot write a file without a name");

  // Follow a symbolic link to the file it names.
  std::string target = path;
  struct stat status {};
  bool exists = ::lstat(path.c_str(), &status) == 0;
  if (exists && S_ISLNK(status.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
      if (errno != ENOENT) Fail(path, std::strerror(errno));
      // A link to a file not yet there: create the file it names.
      char link[PATH_MAX];
      const ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
      if (length < 0) Fail(path, std::strerror(errno));
      link[length] = '\0';
      const std::string named(link);
      const auto slash = path.find_last_of('/');
      target = named.starts_with('/') || slash == std::string::npos ? named : path.substr(0, slash + 1) + named;
      exists = false;
    } else {
      target = resolved;
      exists = ::stat(target.c_str(), &status) == 0;
    }
  }
  // A device or a pipe (/dev/null, a FIFO a script reads) is written into
  // as it is: there is no file to replace, and it must stay what it is.
  if (exists && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) Fail(path, std::strerror(errno));
    int error = engine::WriteAll(fd, content);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) Fail(path, std::strerror(error));
    return;
  }
  if (exists && !S_ISREG(status.st_mode)) Fail(path, "not a regular file");

  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail(path, std::strerror(errno));

  int error = 0;
  const mode_t mode = exists ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) error = errno;
  if (error == 0) error = engine::WriteAll(fd, content);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    Fail(path, std::strerror(error));
  }
  // Make the rename itself durable; the file is complete either way.
  const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
}

}  // namespace formats
