// Helpers of the window tests: a record of the message and error boxes, of
// the modal windows and of the print jobs (each page goes to a PDF file), a
// shown and active main window of either program with its plot window, and
// ways to reach its controls by name.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "app/layouts.h"
#include "app/main_window.h"
#include "app/plot_window.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/plot_output.h"
#include "platform/printing.h"

namespace gui_testing {

class RecordingDialogs : public platform::Dialogs {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> messages;
  std::vector<std::string> errors;
};

// A modal window is shown without its modal loop: it is painted once, its
// picture kept, and closed again, as a user closing it at once, after
// restoring it from maximised.
class RecordingModalWindows : public platform::ModalWindows {
 public:
  void ShowModal(QDialog& window) override {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    maximised.push_back(window.isMaximized());
    titles.push_back(window.windowTitle().toStdString());
    pictures.push_back(window.grab().toImage());
    screens.push_back(window.screen()->availableGeometry());
    window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
    QApplication::processEvents();
    restored.push_back(window.frameGeometry());
    window.close();
  }
  std::vector<bool> maximised;
  std::vector<std::string> titles;
  std::vector<QImage> pictures;
  std::vector<QRect> screens;   // the free area of the window's screen
  std::vector<QRect> restored;  // the window with its frame, restored from maximised
};

// The print dialog answered by the test; each page goes through the real
// printing code to a PDF file of its own (A4 portrait, 600 pixels per inch).
class PdfPrinting : public platform::Printing {
 public:
  bool ShowPrintDialog(QWidget*) override {
    calls.push_back("dialog");
    return accept;
  }
  void ReloadPrinters() override { calls.push_back("reload"); }
  void PrintPage(const platform::Drawing& draw) override {
    calls.push_back("page");
    const QString path = directory.filePath(QStringLiteral("page-%1.pdf").arg(pages.size() + 1));
    QPrinter printer(QPrinter::HighResolution);
    platform::UsePdfFile(printer, path, QPageSize(QPageSize::A4));
    pageWidth = printer.width();
    pageHeight = printer.height();
    pageTop = printer.pageLayout().paintRectPixels(printer.resolution()).top();
    pageLeft = printer.pageLayout().paintRectPixels(printer.resolution()).left();
    resolution = printer.resolution();
    pages.push_back(path.toStdString());
    platform::PrintPage(printer, draw);
  }
  bool accept = true;
  std::vector<std::string> calls;
  std::vector<std::string> pages;  // the file of each page, in order
  int pageWidth = 0, pageHeight = 0, pageTop = 0, pageLeft = 0, resolution = 0;
  QTemporaryDir directory;
};

template <class Model>
const app::FormLayout& LayoutOf();
template <>
inline const app::FormLayout& LayoutOf<duolex::TwoSpinModel>() {
  return duolex::WindowLayout();
}
template <>
inline const app::FormLayout& LayoutOf<trilex::ThreeSpinModel>() {
  return trilex::WindowLayout();
}

template <class T = QWidget>
T* Find(QWidget& form, const char* name) {
  T* control = form.findChild<T*>(QString::fromLatin1(name));
  if (control == nullptr) ADD_FAILURE() << "no control named " << name;
  return control;
}

// The main window of one program, shown and active, with its plot window;
// its boxes, modal windows and print jobs recorded.
template <class Model>
struct Window {
  RecordingDialogs dialogs;
  platform::DialogsOverride recordBoxes{dialogs};
  RecordingModalWindows modal;
  platform::ModalWindowsOverride recordModal{modal};
  PdfPrinting printing;
  platform::PrintingOverride recordPrinting{printing};
  app::TForm1<Model> form{LayoutOf<Model>()};
  app::TForm2* form2 = new app::TForm2(&form);

  Window() {
    form.SetPlotWindow(form2);
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  auto& Parameters() { return form.State().RunParameters; }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(form, name); }
  QAbstractButton* Button(const char* name) { return Find<QAbstractButton>(form, name); }

  // Puts the keyboard focus into the edit, as a click into it does.
  void Enter(const char* name) {
    Edit(name)->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(Edit(name)->hasFocus()) << name;
  }
  // Enters the edit and leaves it with the Tab key, typing nothing.
  void EnterAndLeave(const char* name) {
    Enter(name);
    QTest::keyClick(Edit(name), Qt::Key_Tab);
    ASSERT_FALSE(Edit(name)->hasFocus()) << name;
  }
  // Enters the edit, replaces its text by typing and leaves it.
  void TypeAndLeave(const char* name, const char* text) {
    Enter(name);
    Edit(name)->selectAll();
    QTest::keyClick(Edit(name), Qt::Key_Delete);
    QTest::keyClicks(Edit(name), QString::fromLatin1(text));
    QTest::keyClick(Edit(name), Qt::Key_Tab);
  }
  void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }
};

}  // namespace gui_testing
