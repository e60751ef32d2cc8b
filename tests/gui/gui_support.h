// Helpers of the window tests: a record of the message and error boxes, a
// shown and active main window of either program, and ways to reach its
// controls by name.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "app/layouts.h"
#include "app/main_window.h"
#include "models/three_spin.h"
#include "models/two_spin.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

namespace gui_testing {

class RecordingDialogs : public platform::Dialogs {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> messages;
  std::vector<std::string> errors;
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

// The main window of one program, shown and active, its boxes recorded.
template <class Model>
struct Window {
  RecordingDialogs dialogs;
  platform::DialogsOverride recordBoxes{dialogs};
  app::TForm1<Model> form{LayoutOf<Model>()};

  Window() {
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
