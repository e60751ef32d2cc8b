/*
 * Reads a whole file into one string under a byte limit, and throws engine::InputOutputError
 * through Fail on every failure. ReadFileWhole opens the path and leaves the reading to ReadWhole.
 * ReadWhole refuses folders, checks a regular file's size before reading, then reads in chunks
 * until end of file and stops with TooLarge once a byte past the limit arrives.
 */
#include "formats/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/errors.h"

namespace formats {
namespace {

[[noreturn]] void Fail(std::string_view name, const std::string& reason) {
  throw engine::InputOutputError("Cannot read " + std::string(name) + ": " + reason);
}

// "1 MiB (1048576 bytes)", "256 MiB (268435456 bytes)"; plain bytes below a MiB.
std::string Size(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::string plain = std::to_string(bytes) + " bytes";
  // 1048576 gives "1 MiB (1048576 bytes)"; 1572864 is not a whole number of MiB and stays "1572864
  // bytes".
  if (bytes < kMiB || bytes % kMiB != 0) return plain;
  return std::to_string(bytes / kMiB) + " MiB (" + plain + ")";
}

[[noreturn]] void TooLarge(std::string_view name, const ReadLimit& limit) {
  Fail(name, "more than " + Size(limit.bytes) + ", the most " + std::string(limit.what) + " holds");
}

}  // namespace

std::string ReadWhole(int fd, std::string_view name, const ReadLimit& limit) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) Fail(name, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) Fail(name, std::strerror(EISDIR));
  std::string content;
  // Only a regular file states its size ahead, so the early check and the reserve apply to it
  // alone; devices and FIFOs are bounded by the loop only.
  if (S_ISREG(status.st_mode) && status.st_size > 0) {
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size > limit.bytes) TooLarge(name, limit);
    content.reserve(size);
  }
  // Reads until the end, one byte past the limit at most: a file that grows
  // while it is read, a device or a FIFO are bounded all the same.
  char buffer[65536];
  while (true) {
    const std::size_t room = limit.bytes - std::min(limit.bytes, content.size());
    // Asking for room + 1 bytes lets a single extra byte prove the limit is passed: with limit 10
    // and 10 bytes held, room is 0, want is 1, and any byte read throws.
    const std::size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
    const ssize_t got = ::read(fd, buffer, want);
    if (got > 0) {
      if (static_cast<std::size_t>(got) > room) TooLarge(name, limit);
      content.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return content;
    } else if (errno != EINTR) {
      Fail(name, std::strerror(errno));
    }
  }
}

std::string ReadFileWhole(const std::string& path, const ReadLimit& limit) {
  // O_CLOEXEC keeps the descriptor out of programs started by exec while the file is open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path, std::strerror(errno));
  try {
    std::string content = ReadWhole(fd, path, limit);
    ::close(fd);
    return content;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

}  // namespace formats
