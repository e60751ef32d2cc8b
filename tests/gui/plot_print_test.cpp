// The "Print/Plot Options" handlers, the Plot command with its window and the
// Print command with its page, in both programs. Pages are printed to PDF
// files and read back with poppler's pdftotext.
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "gui_support.h"
#include "pdf_text.h"

namespace {

using gui_testing::Duolex;
using gui_testing::PdfWord;
using gui_testing::Window;
using gui_testing::Trilex;
using Strings = std::vector<std::string>;

// The plot window as Plot leaves it: shown (it is not modal), its plot
// taken once it is on the screen; then restored from maximised and closed,
// as a user closing it at once.
struct PlotShowing {
  bool maximised = false;
  std::string title;
  QImage picture;   // the plot area
  QRect screen;     // the free area of the window's screen
  QRect restored;   // the window with its frame, restored from maximised
};

PlotShowing TakeShowing(app::TForm2& plot) {
  PlotShowing showing;
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&plot));
  showing.maximised = plot.isMaximized();
  showing.title = plot.windowTitle().toStdString();
  showing.picture = plot.PlotArea()->grab().toImage();
  showing.screen = plot.screen()->availableGeometry();
  plot.setWindowState(plot.windowState() & ~Qt::WindowMaximized);
  QApplication::processEvents();
  showing.restored = plot.frameGeometry();
  plot.close();
  return showing;
}

struct TrilexPlotting : ::testing::Test, Window<Trilex> {};
struct DuolexPlotting : ::testing::Test, Window<Duolex> {};

// --- Plot options -----------------------------------------------------------

struct Binding {
  const char* edit;
  const char* onChange;  // "" for none
  const char* onExit;
};

template <class Model>
void ExpectPlotOptionBindings(const std::vector<Binding>& bindings) {
  Window<Model> window;
  for (const auto& b : bindings) {
    QLineEdit* edit = window.Edit(b.edit);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->property(platform::kOnChange).toString().toStdString(), b.onChange) << b.edit;
    EXPECT_EQ(edit->property(platform::kOnExit).toString().toStdString(), b.onExit) << b.edit;
  }
}

const std::vector<Binding> kCommonBindings = {
    {"PltTitle", "PltTitleChange", ""},       {"PltXlabel", "PltXlabelChange", ""},
    {"PltYlabel", "PltYlabelChange", ""},     {"PENSIZEt", "PenSizetChange", "PenSizetChange"},
    {"FONTTITLEt", "FONTTITLEtChange", ""},   {"FONTAXISt", "FONTAXIStChange", ""},
    {"FONTSCALEt", "FONTSCALEtChange", ""},
};

TEST(PlotOptions, HandlersBoundByNameTheTwoSpinOffsetsWithout) {
  auto duolex = kCommonBindings;
  duolex.insert(duolex.end(), {{"XOFFSETt", "", ""}, {"YOFFSETt", "", ""}});
  ExpectPlotOptionBindings<Duolex>(duolex);
  auto trilex = kCommonBindings;
  trilex.insert(trilex.end(), {{"Xoffsett", "XoffsettChange", ""}, {"Yoffsett", "YoffsettChange", ""}});
  ExpectPlotOptionBindings<Trilex>(trilex);
}

TEST_F(DuolexPlotting, PlotTextsStartAsDesignedAndFollowEveryChange) {
  const auto& plot = form.State().Plot;
  EXPECT_EQ(plot.Title, "Title for Plot");
  EXPECT_EQ(plot.XLabel, "X axis label (Frequency)");
  EXPECT_EQ(plot.YLabel, "Y axis label (Intensity)");
  Edit("PltTitle")->clear();
  EXPECT_EQ(plot.Title, "");  // an empty text is copied like any other
  Enter("PltTitle");
  QTest::keyClicks(Edit("PltTitle"), "AB  q");
  EXPECT_EQ(plot.Title, "AB  q");
  Click("Calculate");  // the run leaves the texts alone
  EXPECT_EQ(plot.Title, "AB  q");
  EXPECT_EQ(plot.XLabel, "X axis label (Frequency)");
}

TEST_F(TrilexPlotting, NumberOptionsFollowTheKeystrokesAndSkipTheEmptyText) {
  auto& plot = form.State().Plot;
  EXPECT_EQ(plot.PENSIZE, 0);  // nothing is read before the first Calculate
  Enter("PENSIZEt");
  Edit("PENSIZEt")->selectAll();
  QTest::keyClicks(Edit("PENSIZEt"), "4");
  EXPECT_EQ(plot.PENSIZE, 4);
  Edit("PENSIZEt")->clear();
  EXPECT_EQ(plot.PENSIZE, 4);  // cleared: unchanged
  QTest::keyClicks(Edit("PENSIZEt"), "3");
  EXPECT_EQ(plot.PENSIZE, 3);

  Enter("FONTSCALEt");
  Edit("FONTSCALEt")->clear();
  QTest::keyClicks(Edit("FONTSCALEt"), "1");
  EXPECT_EQ(plot.FONTSCALE, 1);
  EXPECT_TRUE(dialogs.errors.empty());
  QTest::keyClicks(Edit("FONTSCALEt"), "x");
  EXPECT_EQ(dialogs.errors,
            Strings{"\"1x\" is an invalid integer\r\nCalculate needs a whole number in Font size for axis scale"});
  EXPECT_EQ(plot.FONTSCALE, 0);  // the 1 typed on the way was provisional

  // A lone sign waits for its digits; left as it is, it is reported once.
  Enter("PENSIZEt");
  Edit("PENSIZEt")->clear();
  QTest::keyClicks(Edit("PENSIZEt"), "-");
  EXPECT_EQ(dialogs.errors.size(), 1u);
  QTest::keyClicks(Edit("PENSIZEt"), "1");
  EXPECT_EQ(plot.PENSIZE, -1);
  Edit("FONTAXISt")->setText("+");
  EXPECT_EQ(dialogs.errors.size(), 1u);
  for (int leave = 0; leave < 2; ++leave) EnterAndLeave("FONTAXISt");
  EXPECT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(dialogs.errors.back(),
            "\"+\" is an invalid integer\r\nCalculate needs a whole number in Font size for axis labels");
  EXPECT_EQ(plot.FONTAXIS, 0);

  Edit("FONTTITLEt")->setText("-3");  // no range check
  EXPECT_EQ(plot.FONTTITLE, -3);
  Edit("Yoffsett")->setText("0");
  EXPECT_EQ(plot.YOFFSET, 0);
}

// The column of the red vertical axis: the one with the most red pixels in
// the left half of the picture.
int VerticalAxisColumn(const QImage& picture) {
  int best = -1, bestCount = 0;
  for (int x = 0; x < picture.width() / 2; ++x) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) count += picture.pixelColor(x, y) == QColor(255, 0, 0);
    if (count > bestCount) best = x, bestCount = count;
  }
  return best;
}

// Two-spin: the offset edits are read by the first Calculate only. Three-spin:
// the next paint uses the new margin.
template <class Model>
void ExpectOffsetAfterCalculate(const char* edit, int expectedPercent) {
  Window<Model> window;
  window.Click("Calculate");
  window.Edit(edit)->setText("20");
  EXPECT_EQ(window.form.State().Plot.XOFFSET, expectedPercent) << edit;
  window.Click("PlotButton");
  ASSERT_TRUE(window.form2->isVisible());
  const QImage picture = TakeShowing(*window.form2).picture;
  const int margin = expectedPercent * picture.width() / 100;
  // The 2-pixel axis covers the columns either side of its coordinate.
  EXPECT_NEAR(VerticalAxisColumn(picture), margin, 1) << edit;
  EXPECT_TRUE(window.dialogs.errors.empty());
}

TEST(PlotOffsets, TwoSpinEditsAfterTheFirstCalculateChangeNothing) {
  ExpectOffsetAfterCalculate<Duolex>("XOFFSETt", 5);
}
TEST(PlotOffsets, ThreeSpinEditsMoveTheAxisOfTheNextPaint) {
  ExpectOffsetAfterCalculate<Trilex>("Xoffsett", 20);
}

// --- Plot -------------------------------------------------------------------

int CountPixels(const QImage& picture, QColor colour) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) count += picture.pixelColor(x, y) == colour;
  }
  return count;
}

// Columns that hold some pure blue: how far the trace reaches across.
int BlueColumns(const QImage& picture) {
  int columns = 0;
  for (int x = 0; x < picture.width(); ++x) {
    for (int y = 0; y < picture.height(); ++y) {
      if (picture.pixelColor(x, y) == QColor(0, 0, 255)) {
        ++columns;
        break;
      }
    }
  }
  return columns;
}

template <class Model>
void ExpectPlotCommand() {
  Window<Model> window;
  auto& plot = window.form.State().Plot;
  window.Click("PlotButton");
  EXPECT_EQ(window.dialogs.messages, Strings{"Do CALCULATE first"});
  EXPECT_FALSE(window.form2->isVisible());

  window.Click("Calculate");
  window.Click("NormaliseCheckBox");
  EXPECT_FALSE(plot.Normalise);  // the box alone changes nothing
  window.Click("PlotButton");
  std::vector<PlotShowing> showings;
  ASSERT_TRUE(window.form2->isVisible());
  showings.push_back(TakeShowing(*window.form2));
  EXPECT_EQ(showings[0].title, "NMR PLot");
  EXPECT_TRUE(showings[0].maximised);
  EXPECT_TRUE(plot.Normalise);

  window.Click("NormaliseCheckBox");
  EXPECT_TRUE(plot.Normalise);
  window.Click("PlotButton");  // shown again after it was closed
  ASSERT_TRUE(window.form2->isVisible());
  showings.push_back(TakeShowing(*window.form2));
  EXPECT_TRUE(showings[1].maximised);
  // Restored from maximised, the window with its frame and title bar lies
  // within the screen's free area, smaller than it.
  for (const PlotShowing& showing : showings) {
    const QRect restored = showing.restored, screen = showing.screen;
    EXPECT_TRUE(screen.contains(restored)) << restored.x() << "," << restored.y() << " " << restored.width() << "x"
                                           << restored.height();
    EXPECT_GT(restored.top(), screen.top());
    EXPECT_LT(restored.width(), screen.width());
  }
  EXPECT_FALSE(plot.Normalise);
  EXPECT_EQ(window.dialogs.messages.size(), 2u);  // and the finish message
  EXPECT_TRUE(window.dialogs.errors.empty());

  // Every paint draws the plot: red axes and ticks, a blue trace right
  // across the window from the vertical axis.
  for (const PlotShowing& showing : showings) {
    const QImage& picture = showing.picture;
    EXPECT_GT(CountPixels(picture, QColor(255, 0, 0)), picture.height());
    EXPECT_GT(BlueColumns(picture), picture.width() * 3 / 4);
  }
}

TEST(DuolexPlotCommand, RefusesBeforeCalculateThenShowsTheWindowWithTheBoxesNormalise) {
  ExpectPlotCommand<Duolex>();
}
TEST(TrilexPlotCommand, RefusesBeforeCalculateThenShowsTheWindowWithTheBoxesNormalise) {
  ExpectPlotCommand<Trilex>();
}

// A resized window is drawn anew at its new size.
TEST_F(TrilexPlotting, PaintsFollowTheSizeOfThePlotWindow) {
  Click("Calculate");
  form2->resize(400, 300);
  const QImage small = form2->grab().toImage();
  form2->resize(900, 500);
  const QImage large = form2->grab().toImage();
  EXPECT_NEAR(VerticalAxisColumn(small), 20, 1);  // 5 % of the width
  EXPECT_NEAR(VerticalAxisColumn(large), 45, 1);
  EXPECT_GT(BlueColumns(large), 900 * 3 / 4);
}

// A table that cannot be scaled leaves the plot white and is reported once
// per Plot, after the paint, however often the window is painted.
TEST_F(TrilexPlotting, PlotOfATableThatCannotBeScaledReportsOnce) {
  Click("Calculate");
  auto& table = *form.State().Table;
  table.Intensity[0] = 1e308;
  table.Intensity[1] = -1e308;
  Click("PlotButton");
  ASSERT_TRUE(form2->isVisible());
  form2->grab();  // painted again
  const QImage picture = TakeShowing(*form2).picture;
  QApplication::processEvents();
  EXPECT_EQ(dialogs.errors, Strings{"Floating point overflow"});
  EXPECT_EQ(CountPixels(picture, Qt::white), picture.width() * picture.height());
  Click("PlotButton");
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form2));
  form2->grab();
  QApplication::processEvents();
  EXPECT_EQ(dialogs.errors.size(), 2u);
}

// --- Print ------------------------------------------------------------------

// The lines of the parameter listing on a printed page, by row: the words
// of one height that run from the listing's left edge, joined with one blank.
// (Other texts on that height, left of the edge, are tick labels; the axis
// labels stand between the rows.) Rows 0 and 1 give the distance of the rows.
std::map<int, std::string> ListingRows(const gui_testing::PdfPrinting& page, const std::vector<PdfWord>& words) {
  const double point = 72.0 / page.resolution;
  const int W = page.pageWidth, H = page.pageHeight;
  const double left = (page.pageLeft + 5 * W / 100 + W / 10) * point;
  const double top = (page.pageTop + H / 20) * point;
  std::map<double, std::vector<const PdfWord*>> heights;
  for (const auto& word : words) {
    if (word.x >= left - 0.5) heights[std::round(word.y * 10) / 10].push_back(&word);
  }
  for (auto it = heights.begin(); it != heights.end();) {
    auto& row = it->second;
    std::sort(row.begin(), row.end(), [](const PdfWord* a, const PdfWord* b) { return a->x < b->x; });
    it = std::fabs(row.front()->x - left) > 0.5 ? heights.erase(it) : std::next(it);
  }
  if (heights.size() < 2) return {};
  const double S = std::next(heights.begin())->first - heights.begin()->first;
  std::map<int, std::string> lines;
  for (auto& [y, row] : heights) {
    const long n = std::lround((y - top) / S);
    if (n > 27) continue;  // the frequency labels under the base line
    EXPECT_NEAR(y, top + n * S, 0.25 * S) << row.front()->text;
    std::string text;
    for (const PdfWord* word : row) text += (text.empty() ? "" : " ") + word->text;
    EXPECT_EQ(lines.count(static_cast<int>(n)), 0u) << "row " << n << " twice: " << text;
    lines[static_cast<int>(n)] = text;
  }
  return lines;
}

std::set<int> Keys(const std::map<int, std::string>& rows) {
  std::set<int> keys;
  for (const auto& [n, text] : rows) keys.insert(n);
  return keys;
}

template <class Model>
void ExpectPrintOrder(const Strings& callsOfAPrint) {
  Window<Model> window;
  window.Click("PrintButton");  // before any Calculate: told so, no dialog
  EXPECT_EQ(window.dialogs.messages, Strings{"Do CALCULATE first"});
  EXPECT_TRUE(window.printing.calls.empty());

  window.Click("Calculate");
  window.printing.accept = false;
  window.Click("PrintButton");  // cancelled: nothing more
  EXPECT_EQ(window.printing.calls, Strings{"dialog"});
  EXPECT_TRUE(window.printing.pages.empty());

  window.printing.accept = true;
  window.printing.calls.clear();
  window.Click("PrintButton");
  EXPECT_EQ(window.printing.calls, callsOfAPrint);
  ASSERT_EQ(window.printing.pages.size(), 1u);
  EXPECT_TRUE(window.dialogs.errors.empty());

  // Without "Print Spectrum Parameters" the page carries the plot only.
  const auto words = gui_testing::ReadPdfWords(window.printing.pages[0]);
  for (const char* text : {"Title", "Plot", "X", "(Frequency)", "(Intensity)"}) {
    EXPECT_TRUE(gui_testing::Contains(words, text)) << text;
  }
  EXPECT_FALSE(gui_testing::Contains(words, "Normalisation"));
  EXPECT_TRUE(ListingRows(window.printing, words).empty());
}

TEST(DuolexPrintCommand, CheckThenDialogThenPrinterListThenThePage) {
  ExpectPrintOrder<Duolex>({"dialog", "reload", "page"});
}
TEST(TrilexPrintCommand, CheckThenDialogThenThePage) { ExpectPrintOrder<Trilex>({"dialog", "page"}); }

// The listing says what the spectrum on the page was computed with: edits
// typed after the run change none of its lines.
TEST_F(TrilexPlotting, PrintedListingHasItsRowsAndTheValuesOfTheRun) {
  Click("Calculate");
  TypeAndLeave("VAt", "611");
  TypeAndLeave("FMINt", "590");
  TypeAndLeave("FAt", "2");
  Click("PrintParamsCheckBox");
  Click("PrintButton");
  ASSERT_EQ(printing.pages.size(), 1u);
  const auto rows = ListingRows(printing, gui_testing::ReadPdfWords(printing.pages[0]));

  std::set<int> expectedRows;
  for (int n = 0; n <= 27; ++n) {
    if (n != 9) expectedRows.insert(n);
  }
  EXPECT_EQ(Keys(rows), expectedRows);
  const std::map<int, std::string> expected = {
      {0, "Normalisation Factor = 1"},
      {1, "Frequency Min. =600: Max. =640: Increment =0.05"},
      {2, "Frequency VA =610 Hz"},
      {8, "Radio Frequency Field =0.1 nT : GAMA(proton)*B1/2Pi = 4.2577E-03 Hz"},
      {11, "Random Field at nucleus A =0.5 rad -1/2 sec -1/2 : FA*FA=3.9789E-02 Hz"},
      {12, "Random Field at nucleus B =0.5 rad -1/2 sec -1/2 : FB*FB=3.9789E-02 Hz"},
      {14, "Correlation of Random Fields at A&B =0"},
  };
  for (const auto& [n, text] : expected) {
    EXPECT_EQ(rows.count(n) ? rows.at(n) : "", text) << "row " << n;
  }
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(DuolexPlotting, PrintedListingHasItsRowsAndTheValuesOfTheRun) {
  Click("Calculate");
  TypeAndLeave("FMINt", "-20");
  TypeAndLeave("DIPOLEt", "2");
  TypeAndLeave("DELTAt", "9.5");
  Click("PrintParamsCheckBox");
  Click("PrintButton");
  ASSERT_EQ(printing.pages.size(), 1u);
  const auto rows = ListingRows(printing, gui_testing::ReadPdfWords(printing.pages[0]));
  EXPECT_EQ(Keys(rows), std::set<int>({0, 1, 3, 5, 6, 7, 9, 10, 11, 13, 15, 16, 18}));
  EXPECT_EQ(rows.at(1), "Frequency Min. =-10: Max. =10: Increment =0.01");
  EXPECT_EQ(rows.at(3), "Chemical Shift =5 Hz: Jab scalar coupling =2 Hz");
  EXPECT_EQ(rows.at(18), "Dipolar Field =0 rad -1/2 sec -1/2 : D*D=0.0000E+00 Hz");

  // The next run's page lists the next run's values.
  Click("Calculate");
  Click("PrintButton");
  ASSERT_EQ(printing.pages.size(), 2u);
  const auto next = ListingRows(printing, gui_testing::ReadPdfWords(printing.pages[1]));
  EXPECT_EQ(next.at(3), "Chemical Shift =9.5 Hz: Jab scalar coupling =2 Hz");
}

// The page follows the normalise box at the time of printing; the window
// keeps what Plot took.
TEST_F(TrilexPlotting, PrintedPageNormalisesAsTheBoxSaysNow) {
  Click("Calculate");
  Click("PrintButton");
  Click("NormaliseCheckBox");
  Click("PrintButton");
  ASSERT_EQ(printing.pages.size(), 2u);
  EXPECT_FALSE(form.State().Plot.Normalise);
  // The intensity labels: round steps of 0.2 up to 2.0 over the plain
  // spectrum (1.59 high), of 0.1 up to 1.0 over the normalised one.
  const auto plain = gui_testing::ReadPdfWords(printing.pages[0]);
  const auto normalised = gui_testing::ReadPdfWords(printing.pages[1]);
  EXPECT_TRUE(gui_testing::Contains(plain, "1.8"));
  EXPECT_FALSE(gui_testing::Contains(plain, "0.9"));
  EXPECT_TRUE(gui_testing::Contains(normalised, "0.9"));
  EXPECT_FALSE(gui_testing::Contains(normalised, "1.8"));
}

// With "ppm axis" on in the plot window, the printed page reads ppm too.
TEST_F(TrilexPlotting, PrintedPageFollowsThePpmAxisOfThePlotWindow) {
  form.State().Values.Set("SF", 100);
  Click("Calculate");
  Click("PlotButton");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form2));
  form2->PlotArea()->repaint();
  QAction* ppm = form2->Action("PpmAxis");
  ASSERT_TRUE(ppm->isEnabled());
  Click("PrintButton");
  ppm->trigger();
  Click("PrintButton");
  ASSERT_EQ(printing.pages.size(), 2u);
  const auto hertz = gui_testing::ReadPdfWords(printing.pages[0]);
  const auto shifts = gui_testing::ReadPdfWords(printing.pages[1]);
  EXPECT_TRUE(gui_testing::Contains(hertz, "620"));
  EXPECT_FALSE(gui_testing::Contains(hertz, "6.20"));
  EXPECT_TRUE(gui_testing::Contains(shifts, "6.20"));
  EXPECT_TRUE(gui_testing::Contains(shifts, "(ppm)"));
}

// A page that cannot be drawn starts no print job and leaves no file; the
// next print works.
TEST_F(TrilexPlotting, FailureWhileDrawingThePageLeavesNoJobBehind) {
  Click("Calculate");
  auto& table = *form.State().Table;
  const double saved = table.Intensity[1];
  table.Intensity[0] = 1e308;
  table.Intensity[1] = -1e308;  // the span overflows
  Click("PrintButton");
  EXPECT_EQ(dialogs.errors, Strings{"Floating point overflow"});
  ASSERT_EQ(printing.pages.size(), 1u);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(printing.pages[0])));

  table.Intensity[0] = table.Intensity[1] = saved;
  Click("PrintButton");
  ASSERT_EQ(printing.pages.size(), 2u);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(printing.pages[1])));
  EXPECT_EQ(dialogs.errors.size(), 1u);
}

}  // namespace
