#include "platform/save_file.h"

#include <QFile>
#include <QSaveFile>
#include <limits>
#include <string>

#include "engine/errors.h"

namespace platform {

void SaveFileWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  const auto fail = [&](const QString& reason) {
    file.cancelWriting();
    throw engine::InputOutputError("Cannot write " + path.toStdString() + ": " + reason.toStdString());
  };
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(file.errorString());
  qint64 done = 0;
  while (done < bytes.size()) {
    const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
    if (written <= 0) fail(file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("the disk is full"));
    done += written;
  }
  if (!file.commit()) fail(file.errorString());
}

void SaveFileWhole(const QString& path, std::string_view content) {
  SaveFileWhole(path, QByteArray(content.data(), static_cast<qsizetype>(content.size())));
}

std::string ReadFileWhole(const QString& path, const formats::ReadLimit& limit) {
  return formats::ReadFileWhole(QFile::encodeName(path).toStdString(), limit);
}

std::string ReadFileWhole(const QString& path) {
  return ReadFileWhole(path, {std::numeric_limits<std::size_t>::max(), "a file"});
}

}  // namespace platform
