/*
 * Turns Qt path strings into the operating system's spelling with QFile::encodeName and hands
 * saving and reading to the formats layer.
 */
#include "platform/save_file.h"

#include <QFile>
#include <limits>
#include <string>

#include "engine/errors.h"
#include "formats/atomic_file.h"

namespace platform {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

void SaveFileWhole(const QString& path, std::string_view content) {
  formats::WriteFileAtomically(LocalPath(path), content);
}

std::string ReadFileWhole(const QString& path, const formats::ReadLimit& limit) {
  return formats::ReadFileWhole(QFile::encodeName(path).toStdString(), limit);
}

std::string ReadFileWhole(const QString& path) {
  // The largest size_t as the limit, described as "a file".
  return ReadFileWhole(path, {std::numeric_limits<std::size_t>::max(), "a file"});
}

}  // namespace platform
