// The plug-in "cwnmr-draw.so": Qt's surfaces for the plot, headless.
#include <QGuiApplication>
#include <clocale>
#include <cstdio>
#include <string>
#include <optional>
#include <QPageSize>
#include <cstdlib>
#include <exception>

#include "platform/plot_output.h"
#include "tools/drawing.h"
#include "tools/plugins.h"

namespace {

// Fonts and painters need an application object; no display is used, or
// needed, for files. One lives for the time of each drawing call (a process
// draws once or twice), so that Qt and the font library are taken down in
// order before the process ends.
//
// cwnmr's process is not Qt's: what the object would change for the whole
// process is scoped to it. The platform comes as an argument, not through
// the environment; making the object sets the C library's locale from the
// user's regional settings, which would give cwnmr's numbers decimal commas
// from then on, so the locale cwnmr had is put back at once; and the filter
// of Qt's messages is removed with the object.
class Application {
 public:
  Application() {
    if (QGuiApplication::instance() != nullptr) return;
    // Without a session there is no runtime folder; Qt says so on every
    // start, which means nothing for pictures written to files.
    previousHandler_ =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
          if (message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR"))) return;
          qt_message_output(type, context, message);
        });
    installed_ = true;
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    application_.emplace(argc_, argv_);
    std::setlocale(LC_ALL, locale.c_str());
  }
  ~Application() {
    application_.reset();
    if (installed_) qInstallMessageHandler(previousHandler_);
  }
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

 private:
  int argc_ = 3;
  char name_[6] = "cwnmr";
  char platformOption_[10] = "-platform";
  char platform_[10] = "offscreen";
  char* argv_[4] = {name_, platformOption_, platform_, nullptr};
  QtMessageHandler previousHandler_ = nullptr;
  bool installed_ = false;
  std::optional<QGuiApplication> application_;
};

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

// The message of whatever the writing throws (out of memory included): no
// exception leaves the plug-in.
template <class Write>
std::string Reported(Write&& write) {
  try {
    const Application application;
    write();
    return {};
  } catch (...) {
    return cwnmr::ExceptionMessage(std::current_exception());
  }
}

std::string WriteImage(const std::string& path, int width, int height, const cwnmr::Drawing& draw) {
  return Reported([&] {
    const auto format = platform::ImageFormatOf(path);
    if (!format) throw std::runtime_error("a picture file must end in .png, .svg or .pdf: \"" + path + "\"");
    platform::WriteImage(path, *format, width, height, draw);
  });
}

std::string WritePage(const std::string& path, const std::string& pageSize, const cwnmr::Drawing& draw) {
  return Reported([&] {
    const auto size = PageSizeNamed(pageSize);
    if (!size) throw std::runtime_error("unknown page size \"" + pageSize + "\"");
    platform::WritePdfPage(path, *size, draw);
  });
}

bool KnowsPageSize(const std::string& name) { return PageSizeNamed(name).has_value(); }

}  // namespace

extern "C" const cwnmr::DrawingOutputs* cwnmr_drawing_outputs() {
  static const cwnmr::DrawingOutputs outputs{&WriteImage, &WritePage, &KnowsPageSize};
  return &outputs;
}
