// The plug-in "cwnmr-draw.so": Qt's surfaces for the plot, headless.
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <cstdio>
#include <QPageSize>
#include <QPrinter>
#include <cstdlib>
#include <exception>

#include "platform/plot_output.h"
#include "tools/drawing.h"

namespace {

// Fonts and painters need an application object; no display is used, or
// needed, for files. It lives until the process ends: destroying it from an
// exit handler would run after Qt's own globals are gone.
void EnsureApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  // Without a session there is no runtime folder; Qt says so on every start,
  // which means nothing for pictures written to files.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR"))) return;
    qt_message_output(type, context, message);
  });
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "cwnmr";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
}

std::optional<QPageSize> PageSizeNamed(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
    const auto size = static_cast<QPageSize::PageSizeId>(id);
    if (size != QPageSize::Custom && QPageSize::key(size).compare(wanted, Qt::CaseInsensitive) == 0) {
      return QPageSize(size);
    }
  }
  return std::nullopt;
}

template <class Write>
std::string Reported(Write&& write) {
  try {
    EnsureApplication();
    write();
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

std::string WriteImage(const std::string& path, int width, int height, const cwnmr::Drawing& draw) {
  return Reported([&] {
    const auto format = platform::ImageFormatOf(path);
    if (!format) throw std::runtime_error("a picture file must end in .png, .svg or .pdf: \"" + path + "\"");
    platform::WriteImage(QString::fromStdString(path), *format, width, height, draw);
  });
}

std::string WritePage(const std::string& path, const std::string& pageSize, const cwnmr::Drawing& draw) {
  return Reported([&] {
    const auto size = PageSizeNamed(pageSize);
    if (!size) throw std::runtime_error("unknown page size \"" + pageSize + "\"");
    // The page goes to a temporary file beside the target, which replaces
    // the target only once the job has ended well.
    const QString target = QString::fromStdString(path);
    QTemporaryFile temporary(QFileInfo(target).absolutePath() + QStringLiteral("/.cwnmr-page-XXXXXX.pdf"));
    if (!temporary.open()) throw std::runtime_error("Cannot write " + path + ": " + temporary.errorString().toStdString());
    temporary.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(target);
    platform::UsePdfFile(printer, temporary.fileName(), *size);
    platform::PrintPage(printer, draw);
    if (QFileInfo(temporary.fileName()).size() == 0 ||
        std::rename(temporary.fileName().toLocal8Bit().constData(), target.toLocal8Bit().constData()) != 0) {
      throw std::runtime_error("Cannot write " + path);
    }
    temporary.setAutoRemove(false);  // it is the target now
  });
}

bool KnowsPageSize(const std::string& name) { return PageSizeNamed(name).has_value(); }

}  // namespace

extern "C" const cwnmr::DrawingOutputs* cwnmr_drawing_outputs() {
  static const cwnmr::DrawingOutputs outputs{&WriteImage, &WritePage, &KnowsPageSize};
  return &outputs;
}
