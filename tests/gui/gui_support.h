// Helpers of the window tests: a record of the message and error boxes and of
// the print jobs (each page goes to a PDF file), file dialogs answered by the
// test, a shown and active main window of any program with its plot window,
// and ways to reach its controls by name.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/layouts.h"
#include "app/plot_window.h"
#include "app/run_window.h"
#include "programs/program.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/plot_output.h"
#include "platform/printing.h"

namespace gui_testing {

class RecordingDialogs : public platform::Dialogs {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  platform::SaveChoice AskToSave(const std::string& question) override {
    questions.push_back(question);
    return saveAnswer;
  }
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::vector<std::string> questions;                       // whether to save
  platform::SaveChoice saveAnswer = platform::SaveChoice::Cancel;  // the answer to each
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

// The two programs on the main window of their layout.
struct Duolex {
  static const programs::Program& Program() { return programs::Duolex(); }
  static const app::FormLayout& Layout() { return duolex::WindowLayout(); }
};
struct Trilex {
  static const programs::Program& Program() { return programs::Trilex(); }
  static const app::FormLayout& Layout() { return trilex::WindowLayout(); }
};

template <class T = QWidget>
T* Find(QWidget& form, const char* name) {
  T* control = form.findChild<T*>(QString::fromLatin1(name));
  if (control == nullptr) ADD_FAILURE() << "no control named " << name;
  return control;
}

// The controls that Tab visits on a sheet of a main window, by name, from the
// tab bar round to it again (a spin box by its own name, not its edit's).
inline std::vector<std::string> TabWalk(QWidget& form, int sheet) {
  auto* pages = Find<QTabWidget>(form, "PageControl1");
  std::vector<std::string> visited;
  if (pages == nullptr) return visited;
  pages->setCurrentIndex(sheet);
  pages->tabBar()->setFocus(Qt::TabFocusReason);
  for (int step = 0; step < 200; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) {
      ADD_FAILURE() << "Tab left no control focused";
      break;
    }
    if (focused == pages->tabBar()) break;
    if (qobject_cast<QAbstractSpinBox*>(focused->parentWidget()) != nullptr) focused = focused->parentWidget();
    visited.push_back(focused->objectName().toStdString());
  }
  return visited;
}

// The file dialogs answered by the test: the next path (and filter) to give.
class AnsweringFileDialogs : public platform::FileDialogs {
 public:
  std::optional<QString> OpenFile(QWidget*, const QString& caption, const QString&, const QString&) override {
    captions.push_back(caption.toStdString());
    return Take();
  }
  std::optional<platform::FileChoice> SaveFile(QWidget*, const QString& caption, const QString&,
                                               const QString&) override {
    captions.push_back(caption.toStdString());
    const auto path = Take();
    if (!path) return std::nullopt;
    return platform::FileChoice{*path, filter};
  }
  std::optional<int> AskNumber(QWidget*, const QString&, const QString& question, int, int) override {
    questions.push_back(question.toStdString());
    return number;
  }
  std::optional<QString> Take() {
    if (answers.empty()) return std::nullopt;
    QString path = answers.front();
    answers.erase(answers.begin());
    return path;
  }
  std::vector<QString> answers;
  QString filter;
  std::optional<int> number;
  std::vector<std::string> questions;
  std::vector<std::string> captions;  // of the file dialogs, in order
};

// The file dialogs answered while it lives, and a folder for the files.
struct Files {
  AnsweringFileDialogs files;
  platform::FileDialogsOverride answerFiles{files};
  QTemporaryDir directory;
  QString Path(const char* name) const { return directory.filePath(QString::fromLatin1(name)); }
  void Answer(const QString& path, const QString& filter = {}) {
    files.answers.push_back(path);
    files.filter = filter;
  }
};

// A main window shown and active, with its plot window; its boxes and print
// jobs recorded.
template <class Form>
struct ShownWindow {
  RecordingDialogs dialogs;
  platform::DialogsOverride recordBoxes{dialogs};
  PdfPrinting printing;
  platform::PrintingOverride recordPrinting{printing};
  Form form;
  app::TForm2* form2 = new app::TForm2(&form);

  template <class... Args>
  explicit ShownWindow(Args&&... args) : form(std::forward<Args>(args)...) {
    form.SetPlotWindow(form2);
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }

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
  // Enters the edit and replaces its text by typing.
  void Type(const char* name, const char* text) {
    Enter(name);
    Edit(name)->selectAll();
    QTest::keyClick(Edit(name), Qt::Key_Delete);
    QTest::keyClicks(Edit(name), QString::fromLatin1(text));
  }
  // Types into the edit and leaves it.
  void TypeAndLeave(const char* name, const char* text) {
    Type(name, text);
    QTest::keyClick(Edit(name), Qt::Key_Tab);
  }
  void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }
  void Trigger(const char* action) { Find<QAction>(form, action)->trigger(); }
};

// The main window of the two- or three-spin program (Duolex, Trilex).
template <class Program>
struct Window : ShownWindow<app::TForm1> {
  Window() : ShownWindow<app::TForm1>(Program::Program(), Program::Layout()) {}
  // The values in use.
  engine::ParameterSet& Parameters() { return form.State().Values; }
};

}  // namespace gui_testing
