#include "platform/save_file.h"

#include <QFile>
#include <QSaveFile>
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

std::string ReadFileWhole(const QString& path) {
  QFile file(path);
  const auto fail = [&] {
    throw engine::InputOutputError("Cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
  };
  if (!file.open(QIODevice::ReadOnly)) fail();
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) fail();
  return bytes.toStdString();
}

}  // namespace platform
