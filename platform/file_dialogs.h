// The file dialogs of the windows and the folder they start in. Everything
// goes through the current FileDialogs, so that tests can answer the dialog
// with a path instead of blocking on it.
#pragma once

#include "platform/override.h"

#include <QString>
#include <optional>

class QWidget;

namespace platform {

struct FileChoice {
  QString path;
  QString filter;  // the filter the user chose, one of those offered
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // A file to read; nullopt when the user cancels. `filters` as Qt writes
  // them: "Spectra (*.csv *.jdx);;All files (*)".
  virtual std::optional<QString> OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                          const QString& filters) = 0;
  // A file to write, starting from `suggested` (a folder or a path).
  virtual std::optional<FileChoice> SaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                                             const QString& filters) = 0;
  // A whole number from `least` to `most`; nullopt when the user cancels.
  virtual std::optional<int> AskNumber(QWidget* parent, const QString& caption, const QString& question, int least,
                                       int most) = 0;
};

// The platform's dialogs (QFileDialog).
class PlatformFileDialogs final : public FileDialogs {
 public:
  std::optional<QString> OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filters) override;
  std::optional<FileChoice> SaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                                     const QString& filters) override;
  std::optional<int> AskNumber(QWidget* parent, const QString& caption, const QString& question, int least,
                               int most) override;
};

// The FileDialogs in force: the platform's unless a FileDialogsOverride is alive.
FileDialogs& CurrentFileDialogs();
using FileDialogsOverride = Override<FileDialogs>;

// The folder the user last chose a file in, kept in the user's settings of
// the program from one start to the next; the home folder at first.
QString LastFolder(const QString& program);
void RememberFolder(const QString& program, const QString& fileInFolder);

}  // namespace platform
