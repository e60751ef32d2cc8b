// The plot window as a spectrum viewer, on a spectrum made here: zoom by
// rubber band and wheel, Backspace and Home, the read-out, peak marks, images
// saved and copied, held traces and the window's half of the live
// recalculation. Views are checked by reading back the ticks that the one
// drawing procedure drew for them.
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QWheelEvent>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <chrono>
#include <tuple>

#include "app/plot_viewer.h"
#include "display/draw_plot.h"
#include "gui_support.h"
#include "pdf_text.h"
#include "platform/file_dialogs.h"
#include "platform/painter_canvas.h"

namespace {

using gui_testing::RecordingDialogs;
using Strings = std::vector<std::string>;

// Every drawing call as a line of text, numbers to the last bit: two
// recordings are equal exactly when the drawings are.
class Recorder final : public display::Canvas {
 public:
  Recorder(const QWidget* device, int width, int height) : text_(device), width_(width), height_(height) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  double PixelsPerInch() const override { return text_.PixelsPerInch(); }
  display::TextExtent MeasureText(int points, std::string_view text) const override {
    return text_.Measure(points, text);
  }
  void SetPen(display::Rgb colour, double width) override {
    calls.push_back(Line("pen", colour.red, colour.green, colour.blue, width));
    pen = colour;
  }
  void SetFontSize(int points) override { calls.push_back(Line("font", points)); }
  void MoveTo(double x, double y) override { calls.push_back(Line("move", x, y)); }
  void LineTo(double x, double y) override {
    calls.push_back(Line("line", x, y));
    if (std::find(std::begin(display::kHeldColours), std::end(display::kHeldColours), pen) != std::end(display::kHeldColours)) ++heldStrokes;
  }
  void TextOut(double x, double y, std::string_view text) override {
    calls.push_back(Line("text", x, y) + " " + std::string(text));
    texts.push_back({x, y, std::string(text)});
  }

  struct Text {
    double x, y;
    std::string text;
  };
  Strings calls;
  std::vector<Text> texts;
  int heldStrokes = 0;

 private:
  template <class... Numbers>
  static std::string Line(const char* what, Numbers... numbers) {
    std::string line = what;
    for (double n : {static_cast<double>(numbers)...}) {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, " %.17g", n);
      line += buffer;
    }
    return line;
  }
  platform::DeviceText text_;
  int width_, height_;
  display::Rgb pen;
};

bool HasText(const Recorder& recorder, const std::string& text) {
  for (const auto& t : recorder.texts) {
    if (t.text.find(text) != std::string::npos) return true;
  }
  return false;
}

// Three Lorentzian lines from 600 to 640 Hz in steps of 0.05 Hz; the first
// has its top between two points.
constexpr double kLines[][3] = {{612.013, 1.0, 0.15}, {614.0, 0.6, 0.15}, {628.0, 0.8, 0.3}};

void FillTable(engine::SpectrumTable& table, double shift = 0) {
  table.PointCount = 800;
  for (int k = 0; k <= table.PointCount; ++k) {
    const double f = 600 + k * 0.05;
    double sum = 0;
    for (const auto& [centre, height, half] : kLines) {
      const double d = (f - centre - shift) / half;
      sum += height / (1 + d * d);
    }
    table.Frequency[k] = f;
    table.Intensity[k] = sum;
  }
}

class AnsweringFileDialogs final : public platform::FileDialogs {
 public:
  std::optional<QString> OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  std::optional<platform::FileChoice> SaveFile(QWidget*, const QString& caption, const QString&,
                                               const QString& filters) override {
    captions.push_back(caption.toStdString());
    offered = filters;
    if (path.isEmpty()) return std::nullopt;
    return platform::FileChoice{path, filter};
  }
  std::optional<int> AskNumber(QWidget*, const QString&, const QString&, int, int) override { return std::nullopt; }
  QString path, filter, offered;
  Strings captions;
};

class AnsweringSize final : public app::ImageSizeQuestion {
 public:
  std::optional<QSize> AskImageSize(QWidget*, QSize proposed) override {
    this->proposed = proposed;
    return answer ? *answer : proposed;
  }
  std::optional<QSize> answer;
  QSize proposed;
};

struct PlotViewer : ::testing::Test {
  RecordingDialogs dialogs;
  platform::DialogsOverride recordBoxes{dialogs};
  std::unique_ptr<engine::SpectrumTable> table = std::make_unique<engine::SpectrumTable>();
  engine::PlotSettings settings{"Title for Plot", "X axis label (Frequency)", "Y axis label (Intensity)", 2, 14, 10, 6,
                                5, 5, false};
  display::PlotInputs inputs;
  app::ParameterTexts parameters;  // of the run that made the table
  app::TForm2 window;

  PlotViewer() {
    FillTable(*table);
    window.SetContent([this] { return app::PlotContent{table.get(), settings, inputs, parameters}; });
    window.ShowPlot();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setWindowState(Qt::WindowNoState);
    window.resize(900, 600);
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    Area()->repaint();
  }

  QWidget* Area() { return window.PlotArea(); }
  Recorder Record() {
    Recorder recorder(Area(), Area()->width(), Area()->height());
    frame = *window.DrawView(recorder);
    return recorder;
  }
  QPoint Pixel(double f, double v) { return QPoint(static_cast<int>(std::lround(frame.X(f))), static_cast<int>(std::lround(frame.Y(v)))); }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(Area(), Qt::LeftButton, modifiers, from);
    QTest::mouseMove(Area(), (from + to) / 2);
    QTest::mouseMove(Area(), to);
    QTest::mouseRelease(Area(), Qt::LeftButton, modifiers, to);
  }
  void Wheel(QPoint at, int notches, Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent event(at, Area()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Area(), &event);
  }
  void Key(Qt::Key key) { QTest::keyClick(Area(), key); }

  // The numbers under the frequency axis, left to right.
  std::vector<double> FrequencyTicks() {
    const Recorder recorder = Record();
    std::vector<std::pair<double, double>> ticks;
    for (const auto& t : recorder.texts) {
      char* end = nullptr;
      const double value = std::strtod(t.text.c_str(), &end);
      if (t.y > frame.bottom && end != t.text.c_str() && *end == '\0') ticks.push_back({t.x, value});
    }
    std::sort(ticks.begin(), ticks.end());
    std::vector<double> values;
    for (const auto& [x, value] : ticks) values.push_back(value);
    return values;
  }

  display::PlotFrame frame;
};

// Round ticks: equal steps of 1, 2 or 5 times a power of ten, each tick at a
// multiple of the step, about ten of them across the view.
void ExpectRoundTicks(const std::vector<double>& ticks, const display::PlotView& view) {
  ASSERT_GE(ticks.size(), 4u);
  EXPECT_LE(ticks.size(), 16u);
  const double step = ticks[1] - ticks[0];
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
      << step;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i], ticks[0] + static_cast<double>(i) * step, 1e-6 * step);
    EXPECT_NEAR(std::remainder(ticks[i], step), 0, 1e-6 * step);
    EXPECT_GE(ticks[i], view.fLeft - 1e-9);
    EXPECT_LE(ticks[i], view.fRight + 1e-9);
  }
  EXPECT_LT(ticks.front() - view.fLeft, step);
  EXPECT_LT(view.fRight - ticks.back(), step);
}

TEST_F(PlotViewer, RubberBandWheelAndBackspaceGiveTheirViews) {
  Record();
  // A drag across 609.5 .. 620.5 Hz, hardly moving in height: only the
  // frequency axis is enlarged, to the values under the two pixels.
  const QPoint from = Pixel(609.5, 0.5), to = Pixel(620.5, 0.5) + QPoint(0, 2);
  const display::PlotFrame before = frame;
  Drag(from, to);
  ASSERT_TRUE(window.View());
  const display::PlotView dragged = *window.View();
  EXPECT_DOUBLE_EQ(dragged.fLeft, before.FrequencyAt(from.x()));
  EXPECT_DOUBLE_EQ(dragged.fRight, before.FrequencyAt(to.x()));
  EXPECT_DOUBLE_EQ(dragged.vBottom, before.vBottom);
  EXPECT_DOUBLE_EQ(dragged.vTop, before.vTop);
  EXPECT_EQ(FrequencyTicks(), (std::vector<double>{610, 611, 612, 613, 614, 615, 616, 617, 618, 619, 620}));

  // A notch of the wheel enlarges the frequency axis 1.25 times about the
  // cursor, which keeps its frequency; with Ctrl the intensity axis.
  const QPoint at = Pixel(615.3, 0.5);
  const double underCursor = frame.FrequencyAt(at.x());
  Wheel(at, 1);
  const display::PlotView wheeled = *window.View();
  EXPECT_NEAR((wheeled.fRight - wheeled.fLeft) * 1.25, dragged.fRight - dragged.fLeft, 1e-9);
  Record();
  EXPECT_NEAR(frame.FrequencyAt(at.x()), underCursor, 1e-9);
  ExpectRoundTicks(FrequencyTicks(), wheeled);
  Wheel(at, 2, Qt::ControlModifier);
  const display::PlotView tall = *window.View();
  EXPECT_DOUBLE_EQ(tall.fLeft, wheeled.fLeft);
  EXPECT_NEAR((tall.vTop - tall.vBottom) * 1.5625, wheeled.vTop - wheeled.vBottom, 1e-9);
  Wheel(at, -3);  // reduces again, past the dragged range
  EXPECT_GT(window.View()->fRight - window.View()->fLeft, dragged.fRight - dragged.fLeft);
  ExpectRoundTicks(FrequencyTicks(), *window.View());

  // Backspace walks back through every step: three notches out, two in
  // height, one in frequency, the drag, the designed view.
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Backspace);
  EXPECT_DOUBLE_EQ(window.View()->vTop, tall.vTop);
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  EXPECT_DOUBLE_EQ(window.View()->fLeft, wheeled.fLeft);
  EXPECT_DOUBLE_EQ(window.View()->vTop, wheeled.vTop);
  Key(Qt::Key_Backspace);
  EXPECT_DOUBLE_EQ(window.View()->fLeft, dragged.fLeft);
  Key(Qt::Key_Backspace);
  EXPECT_FALSE(window.View());
  Key(Qt::Key_Backspace);  // nothing before the first view
  EXPECT_FALSE(window.View());

  // A rectangle in both directions, and a pan by a shifted drag: the values
  // under the cursor move with it.
  Record();
  Drag(Pixel(611, 1.1), Pixel(616, 0.2));
  EXPECT_NEAR(window.View()->vTop, 1.1, 0.01);
  EXPECT_NEAR(window.View()->vBottom, 0.2, 0.01);
  const display::PlotView boxed = *window.View();
  Record();
  const QPoint start = Pixel(613, 0.5);
  Drag(start, start + QPoint(-100, 40), Qt::ShiftModifier);
  const display::PlotView panned = *window.View();
  EXPECT_NEAR(panned.fLeft - boxed.fLeft, 100 * (boxed.fRight - boxed.fLeft) / (frame.right - frame.left), 1e-9);
  EXPECT_NEAR(panned.vTop - boxed.vTop, 40 * (boxed.vTop - boxed.vBottom) / (frame.bottom - frame.top), 1e-9);
  Key(Qt::Key_Backspace);  // the whole pan was one step
  EXPECT_DOUBLE_EQ(window.View()->fLeft, boxed.fLeft);
  EXPECT_TRUE(dialogs.errors.empty());
}

// Reduced in height with Ctrl and the wheel, the view reaches below zero:
// the frequency axis runs through zero inside the plot area, the label of
// zero stands on it, and the frequency caption stays below the plot area.
// The View menu's ppm axis waits for a spectrometer frequency; on, the
// axis reads ppm from right to left, the read-out gives the shift too, and
// off again the axis is in Hz as before.
TEST_F(PlotViewer, ThePpmAxisIsOfferedWithASpectrometerFrequencyAndRunsRightToLeft) {
  QAction* ppm = window.Action("PpmAxis");
  Area()->repaint();
  EXPECT_FALSE(ppm->isEnabled());
  const std::vector<double> hertz = FrequencyTicks();

  inputs.axis.sf = 100;
  Area()->repaint();
  ASSERT_TRUE(ppm->isEnabled());
  EXPECT_FALSE(ppm->isChecked());
  EXPECT_EQ(FrequencyTicks(), hertz);
  ppm->trigger();
  Area()->repaint();
  const std::vector<double> ticks = FrequencyTicks();
  ASSERT_GE(ticks.size(), 4u);
  EXPECT_GT(ticks.front(), ticks.back());  // left to right: falling shifts
  EXPECT_GT(frame.fLeft, frame.fRight);
  // 600 to 640 Hz at 100 MHz: 6.4 to 6 ppm.
  EXPECT_NEAR(ticks.front(), 6.4, 0.05);
  EXPECT_NEAR(ticks.back(), 6.0, 0.05);
  QTest::mouseMove(Area(), Pixel(614.02, 0.3));
  EXPECT_NE(window.ReadOut()->text().indexOf(QStringLiteral(" ppm), I = ")), -1)
      << window.ReadOut()->text().toStdString();
  // A drag enlarges the part it spans, still right to left.
  Drag(Pixel(620.5, 0.5), Pixel(609.5, 0.5) + QPoint(0, 2));
  ASSERT_TRUE(window.View());
  EXPECT_NEAR(window.View()->fLeft, 620.5, 0.1);
  EXPECT_NEAR(window.View()->fRight, 609.5, 0.1);
  const std::vector<double> zoomed = FrequencyTicks();
  ASSERT_GE(zoomed.size(), 4u);
  EXPECT_GT(zoomed.front(), zoomed.back());
  EXPECT_LE(zoomed.front(), 6.205);

  ppm->trigger();
  Area()->repaint();
  EXPECT_EQ(FrequencyTicks(), hertz);
}

TEST_F(PlotViewer, ReducedInHeightTheAxisKeepsItsZeroAndTheCaptionItsPlace) {
  Record();
  const display::PlotFrame designed = frame;
  Wheel(Pixel(615, 0.5), -3, Qt::ControlModifier);
  ASSERT_TRUE(window.View());
  ASSERT_LT(window.View()->vBottom, 0);
  const Recorder drawn = Record();
  EXPECT_EQ(frame.bottom, designed.bottom);  // the plot area stays where it was
  const platform::DeviceText device(Area());
  bool caption = false, zero = false;
  for (const auto& t : drawn.texts) {
    if (t.text == settings.XLabel) {
      caption = true;
      EXPECT_GE(t.y, frame.bottom);
    }
    if (t.text.find_first_not_of("0.") == std::string::npos && t.x < frame.left + 50) {  // "0", "0.0", …
      zero = true;
      // Standing on the axis line (2 pixels wide), clear of it.
      EXPECT_NEAR(t.y + device.Measure(6, t.text).height, frame.Y(0) - 1, 0.5);
    }
  }
  EXPECT_TRUE(caption);
  EXPECT_TRUE(zero) << "no label of zero";
}

TEST_F(PlotViewer, FirstViewIsTheDesignedDrawingAndHomeRestoresItExactly) {
  // The first view is what the drawing procedure draws without a view.
  Recorder designed(Area(), Area()->width(), Area()->height());
  display::DrawPlot(designed, *table, settings, inputs);
  const Recorder first = Record();
  EXPECT_EQ(first.calls, designed.calls);
  const QImage firstPicture = Area()->grab().toImage();

  for (const auto& reset : std::vector<std::function<void()>>{
           [&] { Key(Qt::Key_Home); },
           [&] { QTest::mouseDClick(Area(), Qt::LeftButton, {}, Pixel(612.0, 1.0)); },  // on a line
           [&] { window.Action("ResetView")->trigger(); }}) {
    Record();
    Drag(Pixel(605, 1.0), Pixel(625, 0.1));
    Wheel(Pixel(615, 0.5), 2);
    ASSERT_TRUE(window.View());
    EXPECT_NE(Record().calls, first.calls);
    reset();
    EXPECT_FALSE(window.View());
    EXPECT_EQ(Record().calls, first.calls);
    QEvent leave(QEvent::Leave);  // the crosshair goes with the cursor
    QApplication::sendEvent(Area(), &leave);
    EXPECT_EQ(Area()->grab().toImage(), firstPicture);
  }
  EXPECT_TRUE(window.Marks().empty());  // the double click left no mark
}

TEST_F(PlotViewer, ReadOutNamesTheNearestPointOfEachTrace) {
  // A measured trace swept downwards, from 639 to 601 Hz in steps of 0.1 Hz.
  std::vector<double> mf, mi;
  for (int k = 0; k <= 380; ++k) {
    mf.push_back(639 - 0.1 * k);
    mi.push_back(0.5 + 0.001 * k);
  }
  inputs.traces.push_back({mf, mi, display::kMeasuredColour, "sample.csv", true});
  Record();
  const QPoint at = Pixel(614.02, 0.3);
  QTest::mouseMove(Area(), at);
  const double f = frame.FrequencyAt(at.x());
  int k = 0, m = 0;
  for (int i = 0; i <= table->PointCount; ++i) {
    if (std::fabs(table->Frequency[i] - f) < std::fabs(table->Frequency[k] - f)) k = i;
  }
  for (int i = 0; i < static_cast<int>(mf.size()); ++i) {
    if (std::fabs(mf[i] - f) < std::fabs(mf[m] - f)) m = i;
  }
  char expected[200];
  std::snprintf(expected, sizeof expected, "f = %.2f Hz, I = %.4f    measured: f = %.2f Hz, I = %.4f",
                table->Frequency[k], table->Intensity[k], mf[m], mi[m]);
  EXPECT_EQ(window.ReadOut()->text().toStdString(), expected);
  EXPECT_NE(std::string(expected).find("f = 614.00 Hz, I = 0.6"), std::string::npos);

  // Normalised, the read-out reads the axis.
  settings.Normalise = true;
  QTest::mouseMove(Area(), at + QPoint(1, 0));
  QTest::mouseMove(Area(), at);
  double largest = 0;
  for (int i = 0; i <= table->PointCount; ++i) largest = std::max(largest, std::fabs(table->Intensity[i]));
  std::snprintf(expected, sizeof expected, "f = %.2f Hz, I = %.4f", table->Frequency[k],
                table->Intensity[k] / largest);
  EXPECT_EQ(window.ReadOut()->text().toStdString().substr(0, std::strlen(expected)), expected);

  // The crosshair runs through the cursor, over the picture only.
  const QImage picture = Area()->grab().toImage();
  int grey = 0;
  for (int y = static_cast<int>(frame.top); y < static_cast<int>(frame.bottom); ++y) {
    grey += picture.pixelColor(at.x(), y) == QColor(90, 90, 90);
  }
  EXPECT_GT(grey, (frame.bottom - frame.top) / 4);
  Recorder saved(Area(), Area()->width(), Area()->height());
  window.DrawView(saved);
  for (const auto& call : saved.calls) EXPECT_EQ(call.find("pen 90 90 90"), std::string::npos);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Area(), &leave);
  EXPECT_EQ(window.ReadOut()->text().indexOf(QStringLiteral("f = ")), -1);
}

// A scan's stack has no common scale: it opens in its full view, the
// read-out names the trace whose slot the cursor is in and gives its own
// values, and peaks are not marked there.
TEST_F(PlotViewer, StackReadsEachTraceInItsOwnUnits) {
  Record();
  Drag(Pixel(609.5, 0.5), Pixel(620.5, 0.5));
  ASSERT_TRUE(window.View());
  std::vector<double> f, doubled;
  for (int k = 0; k <= table->PointCount; ++k) {
    f.push_back(table->Frequency[k]);
    doubled.push_back(2 * table->Intensity[k]);
  }
  inputs.stacked = true;
  inputs.legend = "JAB = 5";
  inputs.traces.push_back({f, doubled, display::kBlue, "JAB = 7", true});
  window.AfterCalculate();  // as the main window shows a scan
  EXPECT_FALSE(window.View());  // the single spectrum's view means nothing here
  Area()->repaint();
  Record();
  QTest::mouseMove(Area(), Pixel(614.0, display::kStackStep + 0.3));
  EXPECT_EQ(window.ReadOut()->text().toStdString(), "JAB = 7: f = 614.00 Hz, I = 1.212");  // 2 x 0.60605
  QTest::mouseMove(Area(), Pixel(614.0, 0.3));
  EXPECT_EQ(window.ReadOut()->text().toStdString(), "JAB = 5: f = 614.00 Hz, I = 0.6060");
  QTest::mouseClick(Area(), Qt::LeftButton, {}, Pixel(612.0, 0.95));
  EXPECT_TRUE(window.Marks().empty());
}

TEST(ReadOut, NearestPointAndItsNumbers) {
  struct Case {
    std::vector<double> frequency;
    double target;
    std::size_t nearest;
  };
  for (const Case& c : std::vector<Case>{{{1, 2, 3, 4}, 2.6, 2},
                                         {{1, 2, 3, 4}, 2.5, 1},  // a tie: the earlier point
                                         {{1, 2, 3, 4}, -7, 0},
                                         {{1, 2, 3, 4}, 9, 3},
                                         {{4, 3, 2, 1}, 2.6, 1},
                                         {{4, 3, 2, 1}, 0, 3},
                                         {{5}, 1, 0}}) {
    EXPECT_EQ(app::NearestPoint(c.frequency, c.target), c.nearest) << c.target;
  }
  EXPECT_FALSE(app::NearestPoint({}, 1));

  // The read-out's numbers: the frequency to the points' spacing, at least
  // two decimals and never "-0.00"; four significant digits of intensity.
  EXPECT_EQ(app::ReadOutText(-1.8e-15, 0.43214, 0.01), "f = 0.00 Hz, I = 0.4321");
  EXPECT_EQ(app::ReadOutText(612.0034, -1593.2, 0.001), "f = 612.003 Hz, I = -1593");
  EXPECT_EQ(app::ReadOutText(612.0034, 2.5e-7, 0), "f = 612.00 Hz, I = 2.500e-07");
}

TEST_F(PlotViewer, ClickMarksThePeakTopBetweenThePointsAndMarksCanBeCleared) {
  Record();
  // A click a few pixels beside the top of the line at 612.013 Hz, between
  // the points at 612.00 and 612.05 Hz.
  QTest::mouseClick(Area(), Qt::LeftButton, {}, Pixel(612.0, 0.9) + QPoint(4, 0));
  ASSERT_EQ(window.Marks().size(), 1u);
  const display::PeakMark mark = window.Marks()[0];
  EXPECT_NEAR(mark.frequency, 612.013, 0.002);
  EXPECT_NEAR(mark.intensity, 1.0 + 0.6 / (1 + (1.987 / 0.15) * (1.987 / 0.15)) + 0.8 / (1 + (15.987 / 0.3) * (15.987 / 0.3)),
              0.003);
  EXPECT_TRUE(HasText(Record(), "612.01 Hz"));
  // A click far from any line marks nothing and says so.
  QTest::mouseClick(Area(), Qt::LeftButton, {}, Pixel(620.0, 0.5));
  EXPECT_EQ(window.Marks().size(), 1u);
  EXPECT_NE(window.Status()->text().indexOf(QStringLiteral("No peak")), -1);
  QTest::mouseClick(Area(), Qt::LeftButton, {}, Pixel(614.0, 0.6));
  EXPECT_EQ(window.Marks().size(), 2u);
  // Marks follow the normalise choice: heights as the axis reads them.
  settings.Normalise = true;
  EXPECT_NEAR(window.Marks()[0].intensity, 1.0, 0.02);

  window.Action("ClearMarks")->trigger();
  EXPECT_TRUE(window.Marks().empty());
  EXPECT_FALSE(HasText(Record(), " Hz, "));
}

TEST_F(PlotViewer, SaveImageWritesTheViewInEachFormatAndCopyImageToo) {
  AnsweringFileDialogs files;
  platform::FileDialogsOverride answerFiles(files);
  AnsweringSize size;
  app::ImageSizeQuestionOverride answerSize(size);
  QTemporaryDir directory;
  Record();
  Drag(Pixel(609.5, 0.5), Pixel(620.5, 0.5));
  Record();
  QTest::mouseClick(Area(), Qt::LeftButton, {}, Pixel(614.0, 0.6));
  ASSERT_EQ(window.Marks().size(), 1u);

  // PNG at the plot's size by default.
  files.path = directory.filePath("view.png");
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(files.captions, Strings{"Save Image"});
  EXPECT_EQ(files.offered.toStdString(), "PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
  EXPECT_EQ(size.proposed, Area()->size());
  EXPECT_EQ(QImage(files.path).size(), Area()->size());

  // SVG at a size typed; the texts are those of the view and its mark.
  size.answer = QSize(640, 400);
  files.path = directory.filePath("view");  // no extension: the type chosen
  files.filter = "SVG drawing (*.svg)";
  window.Action("SaveImage")->trigger();
  QFile svg(directory.filePath("view.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const std::string text = svg.readAll().toStdString();
  EXPECT_NE(text.find("viewBox=\"0 0 640 400\""), std::string::npos);
  for (const char* label : {">611<", ">619<", "614.00 Hz"}) EXPECT_NE(text.find(label), std::string::npos) << label;
  EXPECT_EQ(text.find(">605<"), std::string::npos);  // a tick of the full view only

  files.path = directory.filePath("view.pdf");
  window.Action("SaveImage")->trigger();
  const auto words = gui_testing::ReadPdfWords(files.path.toStdString());
  EXPECT_TRUE(gui_testing::Contains(words, "611"));
  EXPECT_FALSE(gui_testing::Contains(words, "605"));
  EXPECT_TRUE(dialogs.errors.empty());

  // Another type's extension is refused by name; a cancelled size writes nothing.
  files.path = directory.filePath("view.jpg");
  window.Action("SaveImage")->trigger();
  EXPECT_EQ(dialogs.errors, Strings{"Cannot save view.jpg: an image is saved as .png, .svg or .pdf"});
  EXPECT_FALSE(QFile::exists(files.path));
  files.path = directory.filePath("other.png");
  size.answer = QSize();
  struct Cancel final : app::ImageSizeQuestion {
    std::optional<QSize> AskImageSize(QWidget*, QSize) override { return std::nullopt; }
  } cancel;
  {
    app::ImageSizeQuestionOverride cancelSize(cancel);
    window.Action("SaveImage")->trigger();
  }
  EXPECT_FALSE(QFile::exists(files.path));

  QGuiApplication::clipboard()->clear();
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), Area()->size());
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
            QImage(directory.filePath("view.png")).convertToFormat(QImage::Format_RGB32));
}

// The main window's side of a Calculate, as it calls the plot window: the
// run's values are those of the window's content from then on.
struct FakeMainWindow {
  app::TForm2& window;
  engine::SpectrumTable& table;
  app::ParameterTexts* parameters = nullptr;
  int runs = 0;
  void Calculate(double shift, app::ParameterTexts values = {}) {
    window.BeforeCalculate();
    FillTable(table, shift);
    if (parameters != nullptr) *parameters = std::move(values);
    ++runs;
    window.AfterCalculate();
  }
  // A completed change of a parameter: a run when the option asks for it.
  void ChangeCompleted(double shift) {
    if (window.RecalculateOnChange()) Calculate(shift);
  }
};

TEST_F(PlotViewer, HoldKeepsTheSpectrumThroughACalculateInAShadeOfItsOwn) {
  FakeMainWindow main{window, *table};
  main.Calculate(0.5);  // Hold is off
  EXPECT_TRUE(window.HeldTraces().empty());

  QTest::keyClick(&window, Qt::Key_H);
  ASSERT_TRUE(window.Action("Hold")->isChecked());
  std::vector<double> before(table->Intensity.begin(), table->Intensity.begin() + 801);
  Record();
  QTest::mouseClick(Area(), Qt::LeftButton, {}, Pixel(612.5, 0.9));
  ASSERT_EQ(window.Marks().size(), 1u);
  main.Calculate(-1.0);
  ASSERT_EQ(window.HeldTraces().size(), 1u);
  EXPECT_EQ(window.HeldTraces()[0].intensity, before);
  EXPECT_EQ(window.HeldTraces()[0].legend, "held 1");
  EXPECT_TRUE(window.Marks().empty());  // they marked the spectrum replaced
  const Recorder drawn = Record();
  EXPECT_GT(drawn.heldStrokes, 700);
  EXPECT_TRUE(HasText(drawn, "held 1"));
  EXPECT_TRUE(HasText(drawn, "simulated"));

  main.Calculate(-1.0);  // the same spectrum again: nothing new to compare
  EXPECT_EQ(window.HeldTraces().size(), 1u);
  window.BeforeCalculate();  // a run that failed before its sweep
  window.AfterCalculate();
  EXPECT_EQ(window.HeldTraces().size(), 1u);

  for (int i = 1; i <= 10; ++i) main.Calculate(0.1 * i);
  ASSERT_EQ(window.HeldTraces().size(), display::kMostHeldTraces);
  EXPECT_EQ(window.HeldTraces()[0].legend, "held 2");
  EXPECT_NE(window.Status()->text().indexOf(QStringLiteral("oldest")), -1);
  // Ten held traces in ten shades, none of them the spectrum's, the
  // measured spectrum's or the fit's colour; each keeps its shade as the
  // oldest goes.
  std::set<std::tuple<int, int, int>> shades;
  for (const auto& held : window.HeldTraces()) {
    shades.insert({held.colour.red, held.colour.green, held.colour.blue});
    for (const display::Rgb other : {display::kBlue, display::kMeasuredColour, display::kResidualColour, display::kRed})
      EXPECT_FALSE(held.colour == other);
  }
  EXPECT_EQ(shades.size(), display::kMostHeldTraces);
  const display::Rgb third = window.HeldTraces()[1].colour;
  main.Calculate(3.0);
  EXPECT_TRUE(window.HeldTraces()[0].colour == third);
  EXPECT_EQ(shades.count({window.HeldTraces().back().colour.red, window.HeldTraces().back().colour.green,
                          window.HeldTraces().back().colour.blue}),
            1u);  // the shade the oldest let go

  window.Action("ClearHeld")->trigger();
  EXPECT_TRUE(window.HeldTraces().empty());
  EXPECT_FALSE(HasText(Record(), "held"));
  main.Calculate(2.0);
  EXPECT_EQ(window.HeldTraces().at(0).legend, "held 1");
}

// A held run's legend says what it was calculated with where that differs
// from the run shown now, compared afresh after every run.
TEST_F(PlotViewer, HeldTracesSayWhatChangedSinceTheyWereHeld) {
  FakeMainWindow main{window, *table, &parameters};
  const auto run = [](const char* jab, const char* delta, const char* jac) {
    return app::ParameterTexts{{"JAB", jab}, {"JAC", jac}, {"DELTA", delta}};
  };
  main.Calculate(0, run("5", "0", "5"));
  window.Action("Hold")->trigger();
  main.Calculate(0.5, run("7", "0", "5"));
  ASSERT_EQ(window.HeldTraces().size(), 1u);
  EXPECT_EQ(window.HeldTraces()[0].legend, "JAB = 5");
  EXPECT_TRUE(HasText(Record(), "JAB = 5"));
  main.Calculate(1.0, run("9", "2", "5"));
  ASSERT_EQ(window.HeldTraces().size(), 2u);
  EXPECT_EQ(window.HeldTraces()[0].legend, "JAB = 5, DELTA = 0");  // compared with the run shown now
  EXPECT_EQ(window.HeldTraces()[1].legend, "JAB = 7, DELTA = 0");
  // A run that differs in nothing listed (another observation): its number.
  main.Calculate(1.5, run("9", "2", "5"));
  EXPECT_EQ(window.HeldTraces()[2].legend, "held 3");
  // A refused run leaves the table, and its values did not make it: the
  // spectrum shown keeps the values that did.
  window.BeforeCalculate();
  parameters = run("1", "1", "1");
  window.AfterCalculate();
  EXPECT_EQ(window.HeldTraces().size(), 3u);
  EXPECT_EQ(window.HeldTraces()[2].legend, "held 3");
  // Two held runs that would read alike are told apart by their numbers.
  main.Calculate(2.0, run("9", "2", "6"));
  EXPECT_EQ(window.HeldTraces()[2].legend, "JAC = 5 (held 3)");
  EXPECT_EQ(window.HeldTraces()[3].legend, "JAC = 5 (held 4)");
  const Recorder drawn = Record();
  for (const char* legend : {"JAB = 5, JAC = 5, DELTA = 0", "JAC = 5 (held 3)", "simulated"}) {
    EXPECT_TRUE(HasText(drawn, legend)) << legend;
  }
}

// A paint draws anew what its sources say has changed: the traces when the
// main window reports it (a run, a measured spectrum), the settings and the
// sizes, compared at every paint, and the view, the held traces and the
// marks; it does not go through the points of every trace to find out.
TEST_F(PlotViewer, APaintDrawsAnewWhatItsSourcesReportChanged) {
  QEvent leave(QEvent::Leave);  // no crosshair in the pictures
  QApplication::sendEvent(Area(), &leave);
  const auto picture = [&] { return Area()->grab().toImage(); };
  const QImage first = picture();
  FillTable(*table, 1.0);  // changed in place, not reported: the picture stays
  EXPECT_EQ(picture(), first);
  window.Redraw();
  const QImage shifted = picture();
  EXPECT_NE(shifted, first);
  settings.Title = "Another title";
  const QImage retitled = picture();
  EXPECT_NE(retitled, shifted);
  Record();
  QTest::mouseClick(Area(), Qt::LeftButton, {}, Pixel(613.0, 1.0));
  ASSERT_EQ(window.Marks().size(), 1u);
  QApplication::sendEvent(Area(), &leave);
  const QImage marked = picture();
  EXPECT_NE(marked, retitled);
  window.Action("ClearMarks")->trigger();
  EXPECT_EQ(picture(), retitled);
  // Each picture is the one drawing procedure's drawing of the content.
  Recorder expected(Area(), Area()->width(), Area()->height());
  display::DrawPlot(expected, *table, settings, inputs);
  EXPECT_EQ(Record().calls, expected.calls);
}

TEST_F(PlotViewer, LiveRecalculationRedrawsTheNewTableInTheSameView) {
  FakeMainWindow main{window, *table};
  EXPECT_FALSE(window.RecalculateOnChange());
  main.ChangeCompleted(1.0);
  EXPECT_EQ(main.runs, 0);

  window.Action("RecalculateOnChange")->trigger();
  EXPECT_TRUE(window.RecalculateOnChange());
  Record();
  Drag(Pixel(609.5, 0.5), Pixel(620.5, 0.5));
  const display::PlotView view = *window.View();
  QEvent leave(QEvent::Leave);  // no crosshair in the pictures
  QApplication::sendEvent(Area(), &leave);
  const QImage before = Area()->grab().toImage();
  window.ShowStatus("Not recalculated: a sweep of 250001 points takes too long to follow every change; press Calculate");
  EXPECT_EQ(window.Status()->text().toStdString(),
            "Not recalculated: a sweep of 250001 points takes too long to follow every change; press Calculate");

  main.ChangeCompleted(1.0);
  EXPECT_EQ(main.runs, 1);
  EXPECT_TRUE(window.Status()->text().isEmpty());
  EXPECT_DOUBLE_EQ(window.View()->fLeft, view.fLeft);
  EXPECT_NE(Area()->grab().toImage(), before);  // the next paint draws the new table
  Recorder expected(Area(), Area()->width(), Area()->height());
  display::PlotInputs zoomed = inputs;
  zoomed.view = view;
  display::DrawPlot(expected, *table, settings, zoomed);
  EXPECT_EQ(Record().calls, expected.calls);
}

}  // namespace

namespace {

// With the main window: the plot window follows a parameter once its edit is
// left, not keystroke by keystroke, and never with a text that is not a
// number; the finish box stays away.
TEST(LiveRecalculation, FollowsAnEditWhenItIsLeftNotWhileTyping) {
  gui_testing::Window<gui_testing::Trilex> window;
  // A short sweep: fast enough to follow every change in any build, the
  // sanitizers' included.
  window.TypeAndLeave("FINCt", "0.5");
  window.Click("Calculate");
  window.Click("PlotButton");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.form2));
  window.form2->Action("RecalculateOnChange")->trigger();
  window.form.activateWindow();  // back to the main window, the plot window open beside it
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window.form));
  const auto& table = *window.form.State().Table;
  const auto points = static_cast<std::ptrdiff_t>(table.PointCount + 1);
  const std::vector<double> before(table.Intensity.begin(), table.Intensity.begin() + points);
  const auto unchanged = [&] { return std::equal(before.begin(), before.end(), table.Intensity.begin()); };
  const std::size_t boxes = window.dialogs.messages.size();

  window.Enter("VBt");
  window.Edit("VBt")->selectAll();
  QTest::keyClicks(window.Edit("VBt"), "623");
  EXPECT_TRUE(unchanged());  // typing: no run
  QTest::keyClick(window.Edit("VBt"), Qt::Key_Tab);
  EXPECT_FALSE(unchanged());
  EXPECT_EQ(window.dialogs.messages.size(), boxes);
  EXPECT_EQ(window.form2->Status()->text().indexOf(QStringLiteral("Recalculated")), 0)
      << window.form2->Status()->text().toStdString();

  const std::vector<double> after(table.Intensity.begin(), table.Intensity.begin() + points);
  window.TypeAndLeave("VCt", "63x");  // not a number: reported, no run
  EXPECT_TRUE(std::equal(after.begin(), after.end(), table.Intensity.begin()));
  EXPECT_EQ(window.dialogs.errors.size(), 1u);
}

// The user reads the finish box of a Calculate for a while before pressing
// OK: that time is no part of the run, and a short sweep is followed at once.
// Whether a run completed comes from its outcome: a refused one is reported
// and not announced as recalculated.
TEST(LiveRecalculation, FollowsAShortSweepWhateverTheTimeSpentOnTheFinishBox) {
  gui_testing::Window<gui_testing::Duolex> window;
  struct SlowReader final : RecordingDialogs {
    void ShowMessage(const std::string& text) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      RecordingDialogs::ShowMessage(text);
    }
  } reader;
  platform::DialogsOverride readSlowly(reader);
  // Short sweeps (201 and 401 points) that any build follows, a sanitizer's
  // under load included: only the time spent on the finish box could stop them.
  for (const char* increment : {"0.1", "0.05"}) {
    SCOPED_TRACE(increment);
    window.form2->close();
    window.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.form));
    window.TypeAndLeave("FINCt", increment);
    window.Click("Calculate");
    ASSERT_EQ(reader.messages.size(), 1u);
    window.Click("PlotButton");
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.form2));
    if (!window.form2->RecalculateOnChange()) window.form2->Action("RecalculateOnChange")->trigger();
    window.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.form));
    window.TypeAndLeave("AJBt", "3");
    EXPECT_TRUE(window.form2->Status()->text().startsWith(QStringLiteral("Recalculated: ")))
        << window.form2->Status()->text().toStdString();
    EXPECT_EQ(reader.messages.size(), 1u);  // no finish box
    EXPECT_EQ(window.form.State().LastRun->values["AJB"], 3);
    reader.messages.clear();
  }

  window.TypeAndLeave("FINCt", "0.0001");  // 200001 points: refused
  ASSERT_EQ(reader.messages.size(), 1u);
  EXPECT_TRUE(reader.messages[0].starts_with("Too many data points 200001")) << reader.messages[0];
  EXPECT_FALSE(window.form2->Status()->text().startsWith(QStringLiteral("Recalculated")))
      << window.form2->Status()->text().toStdString();
}

}  // namespace

namespace {

// With the main window: a held run is named by the value it was calculated
// with, not by the edit typed since, also when the runs before it were made
// while the plot window was closed.
TEST(HeldTraces, NameTheValuesOfTheRunThatMadeThem) {
  gui_testing::Window<gui_testing::Trilex> window;
  window.TypeAndLeave("FINCt", "0.5");
  window.Click("Calculate");
  window.Click("PlotButton");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.form2));
  window.form2->Action("Hold")->trigger();
  const auto backToTheMainWindow = [&] {
    window.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.form));
  };
  backToTheMainWindow();
  window.TypeAndLeave("JABt", "7");
  window.Click("Calculate");
  ASSERT_EQ(window.form2->HeldTraces().size(), 1u);
  EXPECT_EQ(window.form2->HeldTraces()[0].legend, "JAB = 5");

  window.form2->close();
  window.TypeAndLeave("JACt", "9");
  window.Click("Calculate");  // while the plot window is closed: nothing held
  window.Click("PlotButton");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.form2));
  backToTheMainWindow();
  window.TypeAndLeave("JACt", "11");  // typed, not yet calculated
  window.Click("Calculate");
  ASSERT_EQ(window.form2->HeldTraces().size(), 2u);
  EXPECT_EQ(window.form2->HeldTraces()[0].legend, "JAB = 5, JAC = 5");
  EXPECT_EQ(window.form2->HeldTraces()[1].legend, "JAC = 9");
  EXPECT_TRUE(window.dialogs.errors.empty());
}

}  // namespace
