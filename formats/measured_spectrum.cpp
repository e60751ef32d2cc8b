#include "formats/measured_spectrum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/errors.h"
#include "formats/readers.h"
#include "formats/text.h"

namespace formats {

MeasuredSpectrum ReadSpectrum(std::string_view content, std::string_view fileName, const ReadOptions& options) {
  for (const auto& line : detail::SplitLines(content)) {
    const std::string_view text = detail::TrimBlanks(line.text);
    if (text.empty()) continue;
    if (text.starts_with("##")) return detail::ReadJcamp(content, fileName, options);
    break;
  }
  return detail::ReadDelimited(content, fileName, options);
}

MeasuredSpectrum ReadSpectrumFile(const std::string& path, const ReadOptions& options) {
  const auto fail = [&](int error) {
    throw engine::InputOutputError("cannot read " + path + ": " + std::strerror(error));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno);
  std::string content;
  struct stat status {};
  int error = ::fstat(fd, &status) == 0 ? 0 : errno;
  if (error == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
  char buffer[65536];
  while (error == 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      content.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  ::close(fd);
  if (error != 0) fail(error);
  return ReadSpectrum(content, path, options);
}

std::optional<SpectrumFileType> SpectrumFileTypeOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension;
  for (const char c : name.substr(dot + 1)) extension += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (extension == "csv") return SpectrumFileType::Csv;
  if (extension == "jdx" || extension == "dx" || extension == "jcamp") return SpectrumFileType::Jcamp;
  return std::nullopt;
}

}  // namespace formats
