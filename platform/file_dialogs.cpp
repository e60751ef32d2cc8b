/*
 * Asks for files and numbers with the platform's Qt dialogs, turning a cancel into nullopt, and
 * keeps the last used folder in the user's settings. CurrentFileDialogs hands out the live
 * FileDialogsOverride when there is one, otherwise the platform dialogs. LastFolder and
 * RememberFolder share one settings key under the organisation and the program name, so each
 * program keeps its own folder.
 */
#include "platform/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QSettings>

namespace platform {

std::optional<QString> PlatformFileDialogs::OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                                     const QString& filters) {
  const QString path = QFileDialog::getOpenFileName(parent, caption, folder, filters);
  // Qt returns an empty path when the user cancels.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<FileChoice> PlatformFileDialogs::SaveFile(QWidget* parent, const QString& caption,
                                                        const QString& suggested, const QString& filters) {
  QString filter;
  // Qt writes the filter the user chose into `filter`.
  const QString path = QFileDialog::getSaveFileName(parent, caption, suggested, filters, &filter);
  if (path.isEmpty()) return std::nullopt;
  return FileChoice{path, filter};
}

std::optional<int> PlatformFileDialogs::AskNumber(QWidget* parent, const QString& caption, const QString& question,
                                                  int least, int most) {
  bool ok = false;
  // The dialog starts at `least` and steps by 1; `ok` stays false on cancel.
  const int value = QInputDialog::getInt(parent, caption, question, least, least, most, 1, &ok);
  if (!ok) return std::nullopt;
  return value;
}

FileDialogs& CurrentFileDialogs() {
  static PlatformFileDialogs platformDialogs;
  if (FileDialogs* overriding = FileDialogsOverride::Active()) return *overriding;
  return platformDialogs;
}

namespace {
constexpr const char* kOrganisation = "cwnmr";
constexpr const char* kLastFolder = "files/lastFolder";
}  // namespace

QString LastFolder(const QString& program) {
  const QSettings settings(kOrganisation, program);
  const QString folder = settings.value(kLastFolder).toString();
  // With no folder stored yet, or a stored folder since removed, the home folder is used.
  return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

void RememberFolder(const QString& program, const QString& fileInFolder) {
  QSettings settings(kOrganisation, program);
  // Keeps the file's folder, not the file: for "/data/a.jdx" it stores "/data".
  settings.setValue(kLastFolder, QFileInfo(fileInFolder).absolutePath());
}

}  // namespace platform
