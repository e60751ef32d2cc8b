// The handlers of the main windows: the parameter edits' exit and change
// events with the near-zero rule, the first-run intake, Calculate end to end,
// errors shown in the error box, the dump switch.
#include <QFile>
#include <QFocusEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <regex>
#include <stdexcept>

#include "engine/errors.h"
#include "engine/number_text.h"
#include "gui_support.h"
#include "platform/events.h"

namespace {

using gui_testing::Duolex;
using gui_testing::RecordingDialogs;
using gui_testing::Window;
using gui_testing::Trilex;
using Strings = std::vector<std::string>;

struct TrilexWindow : ::testing::Test, Window<Trilex> {};
struct DuolexWindow : ::testing::Test, Window<Duolex> {};

platform::Edit* MarkedEdit(QLineEdit* edit) { return dynamic_cast<platform::Edit*>(edit); }

TEST_F(TrilexWindow, LeavingAnEditStoresItsTextWithTheNearZeroRule) {
  auto& p = Parameters();
  EXPECT_EQ(p["CAB"], 0);
  EnterAndLeave("CABt");  // untouched "0.0"
  EXPECT_EQ(p["CAB"], 1e-5);

  const struct {
    const char* key;
    const char* text;
    double expected;
  } cases[] = {
      {"CAB", "0.5", 0.5},
      {"CAB", "-5e-7", 1e-5},     // small negative becomes +1e-5
      {"CAB", "0.000001", 1e-6},  // the bound itself stays
      {"VA", "0", 1e-5},
      {"FINC", "0", 0},  // no near-zero rule for the sweep
      {"RFF", "2.5E1", 25},
  };
  for (const auto& c : cases) {
    TypeAndLeave(app::EditOfKey(c.key).c_str(), c.text);
    EXPECT_EQ(p[c.key], c.expected) << c.key << " \"" << c.text << "\"";
  }
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(TrilexWindow, ExitOnlyEditsWaitForTheFocusToLeaveWithinTheWindow) {
  Enter("JABt");
  Edit("JABt")->selectAll();
  QTest::keyClicks(Edit("JABt"), "7");
  EXPECT_EQ(Parameters()["JAB"], 5);  // typing alone does not store

  // The whole window losing the focus (a message box, another window) is not
  // an exit of the edit.
  QFocusEvent windowLeft(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(Edit("JABt"), &windowLeft);
  EXPECT_EQ(Parameters()["JAB"], 5);

  // Clicking a button moves the focus, so the edit is left before the click.
  Click("PlotButton");
  EXPECT_EQ(Parameters()["JAB"], 7);

  // So does changing the tab.
  Enter("VAt");
  Edit("VAt")->selectAll();
  QTest::keyClicks(Edit("VAt"), "615");
  auto* tabs = gui_testing::Find<QTabWidget>(form, "PageControl1")->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
  ASSERT_EQ(tabs->currentIndex(), 2);
  EXPECT_EQ(Parameters()["VA"], 615);
}

// Typing "-8" stores nothing at the lone minus sign and -8 at the digit: a
// text on its way to a number waits, unreported, for the next keystroke.
TEST_F(DuolexWindow, ChangeHandlersFollowEveryKeystrokeAndWaitForAWholeNumber) {
  auto& p = Parameters();
  Enter("DELTAt");
  Edit("DELTAt")->clear();  // empty: nothing stored, nothing reported
  QTest::keyClicks(Edit("DELTAt"), "-");
  EXPECT_EQ(p["DELTA"], 5);
  QTest::keyClicks(Edit("DELTAt"), "8");
  EXPECT_EQ(p["DELTA"], -8);
  QTest::keyClicks(Edit("DELTAt"), "e-");  // "-8e", "-8e-": still -8
  EXPECT_EQ(p["DELTA"], -8);
  QTest::keyClicks(Edit("DELTAt"), "7");  // -8e-7: the near-zero rule applies on change too
  EXPECT_EQ(p["DELTA"], 1e-5);
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_FALSE(MarkedEdit(Edit("DELTAt"))->IsMarkedRejected());

  Enter("FNORMt");
  Edit("FNORMt")->selectAll();
  QTest::keyClicks(Edit("FNORMt"), "3");
  EXPECT_EQ(p["FNORM"], 3);
  for (const char* partial : {"-", "+", ".", "-.", "1e", "1e-", "1.5e+", " "}) {
    Edit("FNORMt")->setText(partial);
    EXPECT_EQ(p["FNORM"], 3) << partial;
  }
  EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
  Edit("FNORMt")->setText("3e-7");
  EXPECT_EQ(p["FNORM"], 3e-7);  // no near-zero rule for the normalisation

  // A text that no more typing can mend is reported at the keystroke that
  // made it so; the numbers typed on the way were provisional, and the value
  // from before the typing is back in use.
  QTest::keyClicks(Edit("FNORMt"), "x");
  EXPECT_EQ(dialogs.errors,
            Strings{"\"3e-7x\" is an invalid float\r\nCalculate needs a number in Normalisation Factor"});
  EXPECT_EQ(p["FNORM"], 1);
  QTest::keyClick(Edit("FNORMt"), Qt::Key_Backspace);  // mended: "3e-7" is in use again
  EXPECT_EQ(p["FNORM"], 3e-7);

  // An exit-only edit does not follow the keystrokes.
  Enter("AJBt");
  QTest::keyClicks(Edit("AJBt"), "x");
  EXPECT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(p["AJB"], 2);
}

// After the first run a rejected text leaves the value in use, which the box
// and the edit's tool tip both tell; the red frame stays until the edit holds
// a number again, and leaving it again does not repeat the box.
TEST_F(DuolexWindow, RejectedTextIsReportedOnceNamedAndMarkedUntilTheEditHoldsANumber) {
  Click("Calculate");
  ASSERT_EQ(dialogs.messages.size(), 1u);

  const struct {
    const char* edit;
    const char* text;
    const char* error;
    const char* toolTip;
  } cases[] = {
      {"AJBt", "abc", "\"abc\" is an invalid float\r\nScalar Coupling Hz keeps 2", "In use: 2"},
      {"DELTAt", "-", "\"-\" is an invalid float\r\nChemical Shift Hz keeps 5", "In use: 5"},  // waited while typed
      {"FNORMt", ",", "\",\" is an invalid float\r\nNormalisation Factor keeps 1",  // at the keystroke
       "Set > 1.0 for absolute values on spectrum plot\nIn use: 1"},
      {"FAt", "0.1.", "\"0.1.\" is an invalid float\r\nRandom Field at  A keeps 0.1", "In use: 0.1"},
      {"FONTSCALEt", "-", "\"-\" is an invalid integer\r\nFont size for axis scale keeps 6", "In use: 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    dialogs.errors.clear();
    const std::string designedHint = Edit(c.edit)->toolTip().toStdString();
    TypeAndLeave(c.edit, c.text);
    EXPECT_EQ(dialogs.errors, Strings{c.error});
    EXPECT_TRUE(MarkedEdit(Edit(c.edit))->IsMarkedRejected());
    EXPECT_EQ(Edit(c.edit)->toolTip().toStdString(), c.toolTip);
    EnterAndLeave(c.edit);  // left again unchanged: no second box, still marked
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(MarkedEdit(Edit(c.edit))->IsMarkedRejected());
    Edit(c.edit)->setText("4");
    EXPECT_FALSE(MarkedEdit(Edit(c.edit))->IsMarkedRejected());
    EXPECT_EQ(Edit(c.edit)->toolTip().toStdString(), designedHint);
  }

  // The values in use were kept, and the run uses them.
  EXPECT_EQ(Parameters()["AJB"], 2);
  EXPECT_EQ(Parameters()["FA"], 0.1);
  Click("Calculate");
  EXPECT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.errors.size(), 1u);
}

// The numbers that a change handler stores while the user types are on the
// way to the text the user means: when the text left in the edit is refused
// (beyond the range, not a number, or empty), the value in use is the one from
// before the typing, and the box and the tool tip name it. Typing "1e400"
// passes through 1e40 and "9999999999" through 999999999; neither stays.
TEST_F(DuolexWindow, ARefusedTextLeavesTheValueFromBeforeTheTypingInUse) {
  Click("Calculate");
  const struct {
    const char* edit;
    const char* text;
    const char* error;
    const char* key;  // or the plot option below
    std::int32_t engine::PlotSettings::*option;
    double inUse;
  } cases[] = {
      {"DELTAt", "1e400", "\"1e400\" is an invalid float\r\nChemical Shift Hz keeps 5", "DELTA", nullptr, 5},
      {"DELTAt", "1e999", "\"1e999\" is an invalid float\r\nChemical Shift Hz keeps 5", "DELTA", nullptr, 5},
      {"DELTAt", "", "\"\" is an invalid float\r\nChemical Shift Hz keeps 5", "DELTA", nullptr, 5},
      {"FNORMt", "25x", "\"25x\" is an invalid float\r\nNormalisation Factor keeps 1", "FNORM", nullptr, 1},
      {"AJBt", "", "\"\" is an invalid float\r\nScalar Coupling Hz keeps 2", "AJB", nullptr, 2},
      {"PENSIZEt", "9999999999", "\"9999999999\" is an invalid integer\r\nPen size for plotting keeps 2", nullptr,
       &engine::PlotSettings::PENSIZE, 2},
      {"PENSIZEt", "", "\"\" is an invalid integer\r\nPen size for plotting keeps 2", nullptr,
       &engine::PlotSettings::PENSIZE, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " \"" + c.text + "\"");
    dialogs.errors.clear();
    gui_testing::Find<QTabWidget>(form, "PageControl1")->setCurrentWidget(Edit(c.edit)->parentWidget());
    TypeAndLeave(c.edit, c.text);  // key by key
    EXPECT_EQ(dialogs.errors, Strings{c.error});
    EXPECT_TRUE(MarkedEdit(Edit(c.edit))->IsMarkedRejected());
    const double value = c.key != nullptr ? Parameters()[c.key] : form.State().Plot.*c.option;
    EXPECT_EQ(value, c.inUse);
    EXPECT_TRUE(Edit(c.edit)->toolTip().endsWith(QString::fromStdString("In use: " + engine::GeneralNumberText(c.inUse))))
        << Edit(c.edit)->toolTip().toStdString();
  }

  // The next Calculate runs with the values from before.
  Click("Calculate");
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(form.State().LastRun->values["DELTA"], 5);
  EXPECT_EQ(form.State().Plot.PENSIZE, 2);

  // Typing that ends on a number puts that number in use, and a text typed
  // anew starts from it.
  TypeAndLeave("DELTAt", "7.25");
  EXPECT_EQ(Parameters()["DELTA"], 7.25);
  EXPECT_FALSE(MarkedEdit(Edit("DELTAt"))->IsMarkedRejected());
  dialogs.errors.clear();
  TypeAndLeave("DELTAt", "3x");
  EXPECT_EQ(dialogs.errors, Strings{"\"3x\" is an invalid float\r\nChemical Shift Hz keeps 7.25"});
  EXPECT_EQ(Parameters()["DELTA"], 7.25);
}

// The frame is red and the designed fill of a coloured edit shows within it.
TEST_F(TrilexWindow, RejectedEditHasARedFrameAroundItsDesignedColour) {
  QLineEdit* edit = Edit("FONTAXISt");  // yellow
  TypeAndLeave("FONTAXISt", "1x");
  ASSERT_TRUE(MarkedEdit(edit)->IsMarkedRejected());
  EXPECT_EQ(dialogs.errors, Strings{"\"1x\" is an invalid integer\r\nCalculate needs a whole number in Font size for "
                                    "axis labels"});
  EXPECT_EQ(edit->toolTip(), "Calculate needs a whole number here");
  const QImage picture = edit->grab().toImage();
  const int middle = picture.height() / 2;
  for (QPoint border : {QPoint(0, middle), QPoint(picture.width() - 1, middle), QPoint(picture.width() / 2, 0)}) {
    EXPECT_EQ(picture.pixelColor(border), QColor(255, 0, 0)) << border.x() << "," << border.y();
  }
  EXPECT_EQ(picture.pixelColor(picture.width() - 5, middle), QColor(255, 255, 0));
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 0));

  QTest::keyClick(edit, Qt::Key_Backspace);  // "1"
  EXPECT_FALSE(MarkedEdit(edit)->IsMarkedRejected());
  EXPECT_NE(edit->grab().toImage().pixelColor(0, middle), QColor(255, 0, 0));
}

TEST_F(DuolexWindow, LeavingUntouchedEditsStoresTheirDefaults) {
  const struct {
    const char* key;
    double expected;
  } cases[] = {
      {"AJB", 2},
      {"ASYM", 1e-5},  // "0.0" with the near-zero rule
      {"WO", 0},       // "0.0" without it
      {"FMIN", -10},
  };
  for (const auto& c : cases) {
    Parameters().Set(c.key, 123);
    EnterAndLeave(app::EditOfKey(c.key).c_str());
    EXPECT_EQ(Parameters()[c.key], c.expected) << c.key;
  }
}

TEST_F(TrilexWindow, FirstCalculateReadsEveryEditWithoutTheNearZeroRule) {
  EnterAndLeave("CABt");
  ASSERT_EQ(Parameters()["CAB"], 1e-5);
  Click("Calculate");
  ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(std::regex_match(dialogs.messages[0],
                               std::regex("Calculation Finished\r\nSolved 64 simultaneous equations at each of 801 "
                                          "points\r\nNow Plot or Print\r\n\r\nCalculation time [0-9]+ ms\r\n\r\n"
                                          "Legacy 1970s mainframe \\(Tarvo ICL 1905E\\) calculation time  .*  hours")))
      << dialogs.messages[0];
  EXPECT_EQ(Parameters()["CAB"], 0);  // the intake took "0.0" as it stands
  EXPECT_EQ(Parameters()["FMAX"], 640);
  EXPECT_EQ(form.State().Plot.FONTSCALE, 6);
  EXPECT_FALSE(form.State().ReadEveryEdit);

  // Later runs use what the handlers stored; the edits are not read again.
  EnterAndLeave("CABt");
  Edit("FMAXt")->setText("650");  // not left: never read
  Click("Calculate");
  EXPECT_EQ(Parameters()["CAB"], 1e-5);
  EXPECT_EQ(Parameters()["FMAX"], 640);
  EXPECT_EQ(form.State().Table->PointCount, 801);  // 600 to 640 Hz still
}

TEST_F(DuolexWindow, CalculateEndToEndReportsTheFinishMessage) {
  Click("Calculate");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(std::regex_match(dialogs.messages[0],
                               std::regex("Calculation finished\r\nSolved 16 simultaneous equations at each of 2001 "
                                          "points\r\nNow select Plot or Print\r\n\r\nCalculation time [0-9]+ "
                                          "ms\r\nLegacy 1970s mainframe \\(Tarvo ICL 1905E\\) cpu time  1000  secs")))
      << dialogs.messages[0];
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_NEAR(form.State().Table->Frequency[2001], 10.01, 1e-9);
}

// A bad text ends its handler with the conversion message in the error box,
// the field named below it; the window goes on working.
TEST_F(DuolexWindow, BadTextsShowTheErrorBoxAndTheProgramGoesOn) {
  Edit("RTt")->setText("abc");  // typed without leaving: found by the intake
  Click("Calculate");
  EXPECT_EQ(dialogs.errors,
            Strings{"\"abc\" is an invalid float\r\nCalculate needs a number in Exchange Mean Life s."});
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(form.State().ReadEveryEdit);
  EXPECT_EQ(Parameters()["FMIN"], -10);  // read before the bad edit
  EXPECT_TRUE(MarkedEdit(Edit("RTt"))->IsMarkedRejected());
  EXPECT_EQ(Edit("RTt")->toolTip(), "AB to BA Chemical exchange\nCalculate needs a number here");

  Edit("RTt")->setText("1000.0");
  EXPECT_FALSE(MarkedEdit(Edit("RTt"))->IsMarkedRejected());
  const struct {
    const char* edit;
    const char* text;
    const char* error;
  } intake[] = {
      {"FONTSCALEt", "6.5",
       "\"6.5\" is an invalid integer\r\nCalculate needs a whole number in Font size for axis scale"},
      {"XOFFSETt", "",  // no handler: read by the intake only
       "\"\" is an invalid integer\r\nCalculate needs a whole number in Y axis % offset"},
      {"WOt", " ", "\" \" is an invalid float\r\nCalculate needs a number in Centre Frequency"},
  };
  for (const auto& c : intake) {
    const QString designed = Edit(c.edit)->text();
    Edit(c.edit)->setText(c.text);
    Click("Calculate");
    EXPECT_EQ(dialogs.errors.back(), c.error);
    EXPECT_TRUE(MarkedEdit(Edit(c.edit))->IsMarkedRejected()) << c.edit;
    Edit(c.edit)->setText(designed);
    EXPECT_FALSE(MarkedEdit(Edit(c.edit))->IsMarkedRejected()) << c.edit;
  }
  Click("Calculate");
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_FALSE(form.State().ReadEveryEdit);

  // After the first run: the error box when the edit is left, the old value
  // stays and the next run uses it.
  dialogs.errors.clear();
  TypeAndLeave("FMAXt", "1O");
  EXPECT_EQ(dialogs.errors, Strings{"\"1O\" is an invalid float\r\nFrequency Max. Hz keeps 10"});
  EXPECT_EQ(Parameters()["FMAX"], 10);
  Click("Calculate");
  EXPECT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(form.State().Table->PointCount, 2001);
}

// Enter in a parameter edit takes its text as leaving does, then runs
// Calculate; a text that is not a number stops it there, every time. Enter
// on a focused button presses it.
TEST_F(DuolexWindow, EnterInAnEditRunsCalculateAndPressesAFocusedButton) {
  Enter("AJBt");
  Edit("AJBt")->selectAll();
  QTest::keyClicks(Edit("AJBt"), "3");
  QTest::keyClick(Edit("AJBt"), Qt::Key_Return);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages[0].starts_with("Calculation finished")) << dialogs.messages[0];
  EXPECT_EQ(Parameters()["AJB"], 3);
  EXPECT_EQ(form.State().Table->PointCount, 2001);
  EXPECT_TRUE(Edit("AJBt")->hasFocus());

  Edit("AJBt")->setText("7");
  QTest::keyClick(Edit("AJBt"), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(Parameters()["AJB"], 7);
  EXPECT_EQ(dialogs.messages.size(), 2u);

  Edit("AJBt")->setText("7x");
  for (int press = 1; press <= 2; ++press) {
    QTest::keyClick(Edit("AJBt"), Qt::Key_Return);
    EXPECT_EQ(dialogs.errors.size(), static_cast<std::size_t>(press));
  }
  EXPECT_EQ(dialogs.errors.back(), "\"7x\" is an invalid float\r\nScalar Coupling Hz keeps 7");
  EXPECT_EQ(dialogs.messages.size(), 2u);  // no run

  Button("Calculate")->setFocus(Qt::TabFocusReason);  // leaves AJBt: already reported, no box
  EXPECT_EQ(dialogs.errors.size(), 2u);
  QTest::keyClick(Button("Calculate"), Qt::Key_Return);
  EXPECT_EQ(dialogs.messages.size(), 3u);
  Button("PlotButton")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Button("PlotButton"), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(form2->isVisible());
}

// The Run menu's commands from the keyboard, wherever the focus is: the
// focused edit is taken first, as a click on a button takes it.
TEST_F(TrilexWindow, RunMenuShortcutsReachCalculatePlotAndPrint) {
  Enter("VAt");
  Edit("VAt")->setText("611");
  QTest::keyClick(Edit("VAt"), Qt::Key_P, Qt::ControlModifier);  // Print before any Calculate
  EXPECT_EQ(dialogs.messages, Strings{"Do CALCULATE first"});
  EXPECT_TRUE(printing.calls.empty());
  QTest::keyClick(Edit("VAt"), Qt::Key_F6);  // Plot
  EXPECT_EQ(dialogs.messages.size(), 2u);
  EXPECT_FALSE(form2->isVisible());

  QTest::keyClick(Edit("VAt"), Qt::Key_F5);
  ASSERT_EQ(dialogs.messages.size(), 3u);
  EXPECT_TRUE(dialogs.messages[2].starts_with("Calculation Finished")) << dialogs.messages[2];
  Edit("VAt")->setText("612");
  QTest::keyClick(Edit("VAt"), Qt::Key_R, Qt::ControlModifier);  // Calculate, the edit taken first
  EXPECT_EQ(Parameters()["VA"], 612);
  EXPECT_EQ(dialogs.messages.size(), 4u);
  QTest::keyClick(Edit("VAt"), Qt::Key_L, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitForWindowActive(form2));
  form2->close();
  form.activateWindow();  // back from the plot window
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(Edit("VAt"), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(printing.calls, Strings({"dialog", "page"}));

  Edit("VAt")->setText("-");  // not a number: the command does not run
  QTest::keyClick(Edit("VAt"), Qt::Key_F6);
  EXPECT_EQ(dialogs.errors, Strings{"\"-\" is an invalid float\r\nChemical Shift A Hz keeps 612"});
  EXPECT_FALSE(form2->isVisible());
}

// An arithmetic fault of a run shows the error box with its likely cause,
// the field named by its caption; a sound value runs again. The first
// Calculate reads RT = 0 as it stands, without the near-zero rule.
TEST(RunFaults, TheErrorBoxNamesTheLikelyCause) {
  const struct {
    const char* edit;
    const char* text;
    const char* error;
  } cases[] = {
      {"FINCt", "0", "Floating point division by zero\nLikely cause: Frequency Increment Hz = 0"},
      {"RTt", "0", "Floating point division by zero\nLikely cause: Exchange Mean Life s. = 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    Window<Duolex> window;
    const std::string designed = window.Edit(c.edit)->text().toStdString();
    window.Edit(c.edit)->setText(c.text);
    window.Click("Calculate");
    EXPECT_EQ(window.dialogs.errors, Strings{c.error});
    EXPECT_TRUE(window.dialogs.messages.empty());
    gui_testing::Find<QTabWidget>(window.form, "PageControl1")->setCurrentWidget(window.Edit(c.edit)->parentWidget());
    window.TypeAndLeave(c.edit, designed.c_str());
    window.Click("Calculate");
    EXPECT_EQ(window.dialogs.messages.size(), 1u);
  }
}

TEST_F(DuolexWindow, DumpSwitchAnnouncesItselfAndCalculateWritesTheFiles) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  form.State().DumpDirectory = directory.path().toStdString();

  Click("SpecDumpCheckBox");
  EXPECT_EQ(dialogs.messages, Strings{"Output to /tmp/NMR.csv"});
  Click("SpecDumpCheckBox");  // unticked: nothing
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_FALSE(QFile::exists(directory.filePath("NMR.csv")));
  Click("SpecDumpCheckBox");
  EXPECT_EQ(dialogs.messages.size(), 2u);

  Click("Calculate");
  ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
  auto lines = [&](const char* name) {
    QFile file(directory.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().split('\n');
  };
  const auto csv = lines("NMR.csv");
  ASSERT_EQ(csv.size(), 2002 + 1);  // every line ends with CR LF
  EXPECT_TRUE(csv.front().startsWith("-1.0000E+01,"));
  EXPECT_TRUE(csv[2001].startsWith("1.0010E+01,"));
  const auto log = lines("NMR.log");
  EXPECT_EQ(log.size(), 17 + 289 + 1);
  EXPECT_EQ(log.front(), "FNORM = 1\r");
}

TEST_F(DuolexWindow, DumpFolderThatCannotBeWrittenFailsEveryDumpRunUntilTheBoxIsUnticked) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const std::string missing = directory.filePath("missing").toStdString();
  form.State().DumpDirectory = missing;
  Click("SpecDumpCheckBox");
  dialogs.messages.clear();

  for (int attempt = 0; attempt < 2; ++attempt) {
    Click("Calculate");
    ASSERT_EQ(dialogs.errors.size(), attempt + 1u);
    // The system's reason in the user's language, as the window shows it.
    EXPECT_EQ(dialogs.errors.back(), "Cannot create " + missing + "/NMR.csv: " + std::strerror(ENOENT));
    EXPECT_TRUE(dialogs.messages.empty());
  }
  Click("SpecDumpCheckBox");
  Click("Calculate");
  EXPECT_EQ(dialogs.errors.size(), 2u);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages.front().starts_with("Calculation finished"));
  EXPECT_EQ(form.State().Table->PointCount, 2001);
}

// The menus open from the keyboard: Alt and the underlined letter, or F10
// for the first menu; Ctrl+F without a measured spectrum says what is missing.
TEST_F(TrilexWindow, MenusOpenFromTheKeyboard) {
  Enter("VAt");
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* menu;
  } keys[] = {
      {Qt::Key_F10, Qt::NoModifier, "File1"},
      {Qt::Key_F, Qt::AltModifier, "File1"},
      {Qt::Key_R, Qt::AltModifier, "Run1"},
      {Qt::Key_H, Qt::AltModifier, "Help1"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.menu);
    QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    EXPECT_EQ(QApplication::activePopupWidget()->objectName(), k.menu);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
  }
  Enter("VAt");
  QTest::keyClick(Edit("VAt"), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(dialogs.messages, Strings{"Open a measured spectrum first (File, Open Measured Spectrum…)"});
}

// Exit, from the menu or the window's frame, with parameters changed since
// they were last saved or opened asks whether to save them: Cancel keeps the
// window, Discard closes it, Save closes it once the file is written (and
// keeps it when the save is cancelled or fails).
TEST(WindowExit, ChangedParametersAreOfferedForSaving) {
  gui_testing::Window<Duolex> window;
  gui_testing::Files files;
  auto& dialogs = window.dialogs;
  const auto exit = [&] {
    window.form.show();
    window.Trigger("Exit1");
  };
  exit();  // the designed parameters: nothing to ask
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_FALSE(window.form.isVisible());

  window.form.show();
  window.Edit("DELTAt")->setText("7");
  const std::string question =
      "The parameters have changed since they were last saved or opened.\r\nSave them before you exit?";
  dialogs.saveAnswer = platform::SaveChoice::Cancel;
  exit();
  EXPECT_EQ(dialogs.questions, Strings{question});
  EXPECT_TRUE(window.form.isVisible());

  dialogs.saveAnswer = platform::SaveChoice::Save;  // the file dialog cancelled
  exit();
  EXPECT_TRUE(window.form.isVisible());
  window.Edit("AJBt")->setText("2x");  // a text the file cannot hold
  files.Answer(files.Path("refused.txt"));
  exit();
  EXPECT_TRUE(window.form.isVisible());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_NE(dialogs.errors[0].find("2x"), std::string::npos) << dialogs.errors[0];
  EXPECT_FALSE(QFile::exists(files.Path("refused.txt")));
  window.Edit("AJBt")->setText("2.0");
  files.files.answers.clear();
  files.Answer(files.Path("kept.txt"));
  exit();
  EXPECT_FALSE(window.form.isVisible());
  EXPECT_TRUE(QFile::exists(files.Path("kept.txt")));
  EXPECT_EQ(dialogs.questions.size(), 4u);

  // Saved: nothing to ask, until the next change; Discard closes.
  exit();
  EXPECT_EQ(dialogs.questions.size(), 4u);
  window.form.show();
  window.Click("DensityMatrixSelect");
  dialogs.saveAnswer = platform::SaveChoice::Discard;
  exit();
  EXPECT_EQ(dialogs.questions.size(), 5u);
  EXPECT_FALSE(window.form.isVisible());

  // Opened: the file's parameters are those to compare with.
  window.form.show();
  files.Answer(files.Path("kept.txt"));
  window.Trigger("OpenParameters1");
  ASSERT_TRUE(dialogs.errors.size() == 1u);
  exit();
  EXPECT_EQ(dialogs.questions.size(), 5u);
  EXPECT_FALSE(window.form.isVisible());
}

TEST(HandlerErrors, EveryErrorEndsItsHandlerInTheErrorBox) {
  RecordingDialogs dialogs;
  platform::DialogsOverride record(dialogs);
  bool after = false;
  platform::RunHandler([] { throw engine::InputOutputError("cannot create /tmp/NMR.csv"); });
  platform::RunHandler([&] {
    throw std::out_of_range("index");
    after = true;
  });
  platform::RunHandler([] { throw 42; });
  platform::RunHandler([&] { after = true; });
  EXPECT_EQ(dialogs.errors, Strings({"cannot create /tmp/NMR.csv", "index", "Unknown error"}));
  EXPECT_TRUE(after);
}

}  // namespace
