#include "formats/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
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

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// What a path names once every symbolic link on its last component is
// followed; a link to a name not yet there names the file to create.
struct Target {
  std::string path;
  bool exists = false;
  struct stat status {};
};

Target Follow(const std::string& path) {
  Target target{path};
  for (int links = 0;; ++links) {
    if (::lstat(target.path.c_str(), &target.status) != 0) {
      if (errno != ENOENT) Fail(path, std::strerror(errno));
      return target;
    }
    if (!S_ISLNK(target.status.st_mode)) {
      target.exists = true;
      return target;
    }
    if (links == 40) Fail(path, std::strerror(ELOOP));
    char named[PATH_MAX];
    const ssize_t length = ::readlink(target.path.c_str(), named, sizeof named - 1);
    if (length < 0) Fail(path, std::strerror(errno));
    const std::string link(named, static_cast<std::size_t>(length));
    target.path = link.starts_with('/') || target.path.find('/') == std::string::npos
                      ? link
                      : target.path.substr(0, target.path.find_last_of('/') + 1) + link;
  }
}

// Why an existing file of another kind than a regular file, a character
// device or a FIFO is no place for the bytes.
const char* KindRefused(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISBLK(mode)) return "it is a block device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

// Into a device or a pipe as it is.
void WriteInto(const std::string& path, const std::string& target, std::string_view content) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail(path, std::strerror(errno));
  struct stat status {};
  int error = ::fstat(fd, &status) != 0 ? errno : 0;
  if (error == 0 && !S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
    ::close(fd);
    Fail(path, "it changed while it was being opened");
  }
  if (error == 0) error = engine::WriteAll(fd, content);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) Fail(path, std::strerror(error));
}

// A new regular file in place of `target`, or none at all.
void Replace(const std::string& path, const Target& target, std::string_view content) {
  const std::string folder = FolderOf(target.path);
  const std::string name = target.path.substr(target.path.find_last_of('/') + 1);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    // A file that the user may write in a folder that the user may not:
    // replacing it whole takes a new file beside it.
    const int error = errno;
    Fail(path, (target.exists ? "cannot create the new file beside it in " + folder + ": " : std::string()) +
                   std::strerror(error));
  }

  int error = 0;
  if (target.exists) {
    // The file stays its owner's and its group's as far as the user may give
    // it away: root keeps both, a member of the file's group keeps the group.
    const struct stat& old = target.status;
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  const mode_t mode = target.exists ? (target.status.st_mode & 0777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) error = errno;
  if (error == 0) error = engine::WriteAll(fd, content);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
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

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
  if (path.empty()) throw engine::InputOutputError("Cannot write a file without a name");
  const Target target = Follow(path);
  if (target.exists) {
    const mode_t mode = target.status.st_mode;
    if (S_ISCHR(mode) || S_ISFIFO(mode)) return WriteInto(path, target.path, content);
    if (!S_ISREG(mode)) Fail(path, KindRefused(mode));
    // Replacing a file takes the right to write its folder; writing into it
    // takes the right to write the file itself, and the user must have both.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) Fail(path, std::strerror(errno));
  }
  Replace(path, target, content);
}

void TreatFileSizeLimitAsWriteError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace formats
