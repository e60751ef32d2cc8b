#include "app/plot_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRubberBand>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <string_view>

#include "app/plot_viewer.h"
#include "engine/errors.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/file_dialogs.h"
#include "platform/painter_canvas.h"
#include "platform/plot_output.h"

namespace app {
namespace {

// A click marks a peak whose top lies this many pixels left or right of it.
constexpr double kMarkReach = 8;
// One notch of the wheel enlarges or reduces the view by this factor.
constexpr double kWheelFactor = 1.25;
constexpr int kWheelNotch = 120;  // angle delta of one notch, in eighths of a degree
// The largest image side "Save Image…" offers: an A4 page at 600 pixels per
// inch is 4961 x 7016.
constexpr int kLargestImageSide = 10000;

constexpr const char* kImageFilters = "PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)";
constexpr const char* kHint =
    "Drag: zoom  ·  wheel: zoom (Ctrl: height)  ·  Shift-drag: pan  ·  click: mark a peak  ·  "
    "Home: whole spectrum  ·  right button: menu";

// The points of the spectrum that the table holds (0 .. PointCount).
std::size_t PointsOf(const engine::SpectrumTable& table) {
  const std::int32_t L = std::min(table.PointCount, engine::MaxPointCount);
  return static_cast<std::size_t>(std::max(L + 1, 0));
}

// What a trace is divided by when the plot normalises it: its largest
// magnitude, as the drawing does.
double DivisorOf(std::span<const double> intensity, bool normalised) {
  if (!normalised) return 1;
  double largest = 0;
  for (double v : intensity) largest = std::max(largest, std::fabs(v));
  return largest > 0 ? largest : 1;
}

// The hash of everything a drawing depends on, so that a paint draws anew
// exactly when something in it has changed.
class Fingerprint {
 public:
  void Bytes(const void* data, std::size_t size) {
    Mix(std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size)));
  }
  template <class T>
  void Value(const T& value) {
    Bytes(&value, sizeof value);
  }
  void Text(const std::string& text) {
    Value(text.size());
    Bytes(text.data(), text.size());
  }
  void Doubles(std::span<const double> values) {
    Value(values.size());
    Bytes(values.data(), values.size_bytes());
  }
  std::size_t Result() const { return hash_; }

 private:
  void Mix(std::size_t h) { hash_ ^= h + 0x9e3779b97f4a7c15ULL + (hash_ << 6) + (hash_ >> 2); }
  std::size_t hash_ = 0;
};

// A canvas that measures its texts as a device does and draws nothing: the
// frame of a drawing without its strokes.
class MeasuringCanvas final : public display::Canvas {
 public:
  MeasuringCanvas(const QPaintDevice* device, int width, int height)
      : text_(device), width_(width), height_(height) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  double PixelsPerInch() const override { return text_.PixelsPerInch(); }
  display::TextExtent MeasureText(int points, std::string_view text) const override {
    return text_.Measure(points, text);
  }
  void SetPen(display::Rgb, double) override {}
  void SetFontSize(int) override {}
  void MoveTo(double, double) override {}
  void LineTo(double, double) override {}
  void TextOut(double, double, std::string_view) override {}

 private:
  platform::DeviceText text_;
  int width_, height_;
};

// The size of a saved image: two whole numbers, proposed as the plot's size.
class ImageSizeDialog final : public ImageSizeQuestion {
 public:
  std::optional<QSize> AskImageSize(QWidget* parent, QSize proposed) override {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Image Size"));
    auto* form = new QFormLayout(&dialog);
    QSpinBox* sides[2];
    const int values[2] = {proposed.width(), proposed.height()};
    const char* captions[2] = {"Width (pixels):", "Height (pixels):"};
    for (int i = 0; i < 2; ++i) {
      sides[i] = new QSpinBox(&dialog);
      sides[i]->setRange(16, kLargestImageSide);
      sides[i]->setValue(std::clamp(values[i], 16, kLargestImageSide));
      form->addRow(QString::fromLatin1(captions[i]), sides[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    sides[0]->selectAll();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return QSize(sides[0]->value(), sides[1]->value());
  }
};

ImageSizeQuestion& CurrentImageSizeQuestion() {
  static ImageSizeDialog dialog;
  if (ImageSizeQuestion* overriding = ImageSizeQuestionOverride::Active()) return *overriding;
  return dialog;
}

}  // namespace

// A peak mark as the user made it: the frequency and the height of the top
// in the trace's own units, so that it follows the normalise choice.
struct StoredMark {
  double frequency;
  double intensity;
  std::string trace;  // the legend of the further trace it lies on; empty: the spectrum
};

// The plot area: the drawing, the crosshair and every mouse gesture.
class TForm2::Area final : public QWidget {
 public:
  explicit Area(TForm2& window) : QWidget(&window), window_(window) {
    setObjectName(QStringLiteral("PlotArea"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override { window_.FormCreate(); }
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TForm2& window_;
};

struct TForm2::Viewer {
  Area* area = nullptr;
  QMenuBar* menuBar = nullptr;
  QStatusBar* statusBar = nullptr;
  QLabel* readOut = nullptr;
  QLabel* status = nullptr;
  QRubberBand* band = nullptr;
  std::map<std::string, QAction*, std::less<>> actions;

  std::function<PlotContent()> content;
  std::function<void()> exportSpectrum;
  bool failureReported = false;  // one error box per showing, not one per paint

  std::optional<display::PlotView> view;
  std::vector<std::optional<display::PlotView>> history;  // the views before, for Backspace
  std::optional<display::PlotFrame> frame;                // where the last paint put the plot
  bool stackShown = false;                                // the last paint drew a stack (a scan)

  std::vector<HeldTrace> held;
  int heldNumber = 0;                // legends count from 1 after "Clear Held"
  std::optional<HeldTrace> pending;  // the spectrum before the Calculate under way
  // The values of the run that made the spectrum shown, noted when it
  // finished: the edits may change before the next run, the spectrum stays
  // theirs. A run that left the table as it was (refused, or failed before
  // its sweep) did not make it: the values noted stay.
  std::optional<ParameterTexts> runParameters;
  std::size_t runTable = 0;  // the fingerprint of the table they made
  std::vector<StoredMark> marks;

  QPixmap picture;  // the last drawing, without the crosshair
  std::size_t pictureKey = 0;
  bool pictureValid = false;

  enum class Drag { None, Zoom, Pan };
  Drag drag = Drag::None;
  QPoint dragStart;
  display::PlotFrame dragFrame;
  std::optional<display::PlotView> dragDesigned;  // the designed view, for the limits of a pan
  bool panned = false;
  bool lastClickMarked = false;
  int wheelAngle = 0;
  std::optional<QPoint> cursor;
  std::vector<std::pair<QPointF, QColor>> nearest;  // the points the read-out reads

  // The drawing as the window shows it: the content with the held traces,
  // the marks and the view.
  struct Composed {
    const engine::SpectrumTable* table = nullptr;
    engine::PlotSettings settings;
    display::PlotInputs inputs;
    std::size_t furtherTraces = 0;  // the content's own further traces come first
    std::span<const double> Frequency() const { return std::span(table->Frequency).first(PointsOf(*table)); }
    std::span<const double> Intensity() const { return std::span(table->Intensity).first(PointsOf(*table)); }
    double SpectrumDivisor() const { return DivisorOf(Intensity(), settings.Normalise); }
  };

  std::optional<Composed> Compose(const std::optional<display::PlotView>& shown) const {
    if (!content) return std::nullopt;
    PlotContent c = content();
    if (c.table == nullptr) return std::nullopt;
    Composed d{c.table, std::move(c.settings), std::move(c.inputs)};
    d.furtherTraces = d.inputs.traces.size();
    for (const StoredMark& mark : marks) {
      if (const auto divisor = DivisorOfTrace(d, mark.trace)) {
        d.inputs.marks.push_back({mark.frequency, mark.intensity / *divisor});
      }
    }
    // A stack (a scan) has no common intensity scale to compare a held run on.
    if (!d.inputs.stacked) {
      for (const HeldTrace& trace : held) {
        d.inputs.traces.push_back({trace.frequency, trace.intensity, trace.colour, trace.legend, true});
      }
    }
    d.inputs.view = shown;
    return d;
  }

  // The divisor of the spectrum (empty name) or of the further trace of that
  // legend; nothing when no such trace is shown.
  static std::optional<double> DivisorOfTrace(const Composed& d, const std::string& name) {
    if (name.empty()) return d.SpectrumDivisor();
    for (std::size_t i = 0; i < d.furtherTraces; ++i) {
      const display::Trace& trace = d.inputs.traces[i];
      if (trace.legend == name) return DivisorOf(trace.intensity, d.settings.Normalise && trace.normalise);
    }
    return std::nullopt;
  }

  std::size_t KeyOf(const Composed& d, QSize size, qreal ratio) const {
    Fingerprint f;
    f.Value(size.width());
    f.Value(size.height());
    f.Value(ratio);
    f.Doubles(d.Frequency());
    f.Doubles(d.Intensity());
    const engine::PlotSettings& s = d.settings;
    for (const std::string* text : {&s.Title, &s.XLabel, &s.YLabel}) f.Text(*text);
    for (std::int32_t n : {s.PENSIZE, s.FONTTITLE, s.FONTAXIS, s.FONTSCALE, s.XOFFSET, s.YOFFSET}) f.Value(n);
    f.Value(s.Normalise);
    const display::PlotInputs& in = d.inputs;
    f.Value(in.FNORM);
    f.Value(in.AllPopulationsObserved);
    f.Value(in.spins);
    f.Value(in.surface);
    f.Value(in.stacked);
    f.Text(in.legend);
    for (const display::Trace& trace : in.traces) {
      f.Doubles(trace.frequency);
      f.Doubles(trace.intensity);
      f.Value(trace.colour.red);
      f.Value(trace.colour.green);
      f.Value(trace.colour.blue);
      f.Text(trace.legend);
      f.Value(trace.normalise);
    }
    for (const display::PeakMark& mark : in.marks) {
      f.Value(mark.frequency);
      f.Value(mark.intensity);
    }
    f.Value(in.view.has_value());
    if (in.view) {
      for (double v : {in.view->fLeft, in.view->fRight, in.view->vBottom, in.view->vTop}) f.Value(v);
    }
    return f.Result();
  }

  // The frame of the designed full view at the plot area's size.
  std::optional<display::PlotFrame> DesignedFrame() const {
    const auto d = Compose(std::nullopt);
    if (!d) return std::nullopt;
    MeasuringCanvas canvas(area, area->width(), area->height());
    try {
      return display::DrawPlot(canvas, *d->table, d->settings, d->inputs);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  void Note(const std::string& text) { status->setText(platform::ToQString(text)); }

  // After a change of the view: until the next paint, gestures work on the
  // new view in the same plot area.
  void FollowView() {
    if (frame) frame = view ? FrameOfView(*frame, *view) : DesignedFrame();
    area->update();
  }

  bool InsidePlot(QPointF p) const {
    return frame && p.x() >= frame->left && p.x() <= frame->right && p.y() >= frame->top && p.y() <= frame->bottom;
  }

  void UpdateReadOut();
  bool MarkPeakAt(QPointF p);
  void Hold(HeldTrace trace);
  void NameHeldTraces();
};

// --- The window --------------------------------------------------------------

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      viewer_(new Viewer) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("NMR PLot"));
  Viewer& v = *viewer_;
  v.area = new Area(*this);
  v.band = new QRubberBand(QRubberBand::Rectangle, v.area);
  v.statusBar = new QStatusBar(this);
  v.statusBar->setObjectName(QStringLiteral("PlotStatusBar"));
  v.statusBar->setSizeGripEnabled(false);
  v.readOut = new QLabel(QString::fromUtf8(kHint), v.statusBar);
  v.readOut->setObjectName(QStringLiteral("ReadOut"));
  v.readOut->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v.status = new QLabel(v.statusBar);
  v.status->setObjectName(QStringLiteral("Status"));
  v.statusBar->addWidget(v.readOut, 1);
  v.statusBar->addPermanentWidget(v.status);

  v.menuBar = new QMenuBar(this);
  v.menuBar->setObjectName(QStringLiteral("PlotMenu"));
  const auto item = [&](QMenu* menu, const char* name, const char* caption, const char* handler,
                        platform::Handler run, const char* shortcut) {
    QAction* action = platform::AddMenuItem(menu, name, caption, handler, std::move(run), shortcut);
    addAction(action);  // the shortcut works wherever the focus is in the window
    v.actions[name] = action;
    return action;
  };
  QMenu* file = platform::AddMenu(v.menuBar, "PlotFile", "File");
  item(file, "SaveImage", "Save Image…", "SaveImageClick", [this] { SaveImage(); }, "Ctrl+S");
  item(file, "CopyImage", "Copy Image", "CopyImageClick", [this] { CopyImage(); }, "Ctrl+C");
  item(file, "ExportSpectrum", "Export Spectrum…", "ExportSpectrumClick",
       [this] {
         if (viewer_->exportSpectrum) viewer_->exportSpectrum();
       },
       "Ctrl+E")
      ->setEnabled(false);
  QMenu* view = platform::AddMenu(v.menuBar, "PlotView", "View");
  item(view, "ResetView", "Reset View", "ResetViewClick", [this] { ResetView(); }, "Home");
  item(view, "PreviousView", "Previous View", "PreviousViewClick", [this] { PreviousView(); }, "Backspace");
  view->addSeparator();
  item(view, "Hold", "Hold", "HoldClick", {}, "H")->setCheckable(true);
  item(view, "ClearHeld", "Clear Held", "ClearHeldClick", [this] { ClearHeld(); }, "");
  item(view, "ClearMarks", "Clear Marks", "ClearMarksClick", [this] { ClearMarks(); }, "");
  view->addSeparator();
  item(view, "RecalculateOnChange", "Recalculate on change", "RecalculateOnChangeClick", {}, "")
      ->setCheckable(true);
}

TForm2::~TForm2() {
  // The plot area's handlers use the viewer's state: the area goes first.
  delete viewer_->area;
  delete viewer_;
}

QRect RestoredPlotGeometry(const QRect& available) {
  const QSize size = available.size() * 4 / 5;
  QRect restored(QPoint(0, 0), size);
  restored.moveCenter(available.center());
  return restored;
}

void TForm2::SetContent(std::function<PlotContent()> content) {
  viewer_->content = std::move(content);
  viewer_->runParameters.reset();
  Redraw();
}

// The plot area is opaque and paints itself: an update of the window alone
// leaves its last picture on the screen.
void TForm2::Redraw() {
  viewer_->pictureValid = false;
  viewer_->area->update();
}

void TForm2::SetExportSpectrum(std::function<void()> exportSpectrum) {
  viewer_->exportSpectrum = std::move(exportSpectrum);
  viewer_->actions.at("ExportSpectrum")->setEnabled(static_cast<bool>(viewer_->exportSpectrum));
}

void TForm2::ShowPlot() {
  Viewer& v = *viewer_;
  v.failureReported = false;
  v.pictureValid = false;  // a new showing draws anew, and reports anew
  if (isVisible()) {
    update();
    raise();
    activateWindow();
    return;
  }
  v.view.reset();
  v.history.clear();
  v.frame.reset();
  v.drag = Viewer::Drag::None;
  v.band->hide();
  v.cursor.reset();
  v.Note("");
  // The window opens maximised. The geometry it has before that is the one it
  // returns to when the user restores it: well inside the screen's free area,
  // so that its frame and title bar stay on the screen and it can be moved
  // and maximised again. (The whole free area would put the title bar above
  // the top of the screen.) Without a window manager nothing maximises or
  // decorates a window, and the main window has no frame: there the plot
  // covers the free area itself.
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  if (const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
    const QWidget* main = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    const bool managed = main == nullptr || main->frameGeometry() != main->geometry();
    const QRect available = screen->availableGeometry();
    setGeometry(managed ? RestoredPlotGeometry(available) : available);
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  show();
  raise();
  activateWindow();
  v.area->setFocus();
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Viewer& v = *viewer_;
  const int menu = v.menuBar->sizeHint().height();
  const int status = v.statusBar->sizeHint().height();
  v.menuBar->setGeometry(0, 0, width(), menu);
  v.statusBar->setGeometry(0, height() - status, width(), status);
  v.area->setGeometry(0, menu, width(), std::max(0, height() - menu - status));
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  Viewer& v = *viewer_;
  if (event->key() == Qt::Key_Escape && v.drag != Viewer::Drag::None) {
    // Escape lets go of a drag under way; the view stays as it was.
    const bool panned = v.drag == Viewer::Drag::Pan && v.panned && !v.history.empty();
    v.drag = Viewer::Drag::None;
    v.band->hide();
    v.area->setCursor(Qt::CrossCursor);
    if (panned) PreviousView();
    v.area->update();
    return;
  }
  QDialog::keyPressEvent(event);
}

QWidget* TForm2::PlotArea() const { return viewer_->area; }
QLabel* TForm2::ReadOut() const { return viewer_->readOut; }
QLabel* TForm2::Status() const { return viewer_->status; }
QAction* TForm2::Action(const char* name) const {
  const auto it = viewer_->actions.find(name);
  return it == viewer_->actions.end() ? nullptr : it->second;
}

bool TForm2::RecalculateOnChange() const { return viewer_->actions.at("RecalculateOnChange")->isChecked(); }

void TForm2::ShowStatus(const std::string& text) { viewer_->Note(text); }

// --- Drawing ------------------------------------------------------------------

std::optional<display::PlotFrame> TForm2::DrawView(display::Canvas& canvas) const {
  const auto d = viewer_->Compose(viewer_->view);
  if (!d) return std::nullopt;
  return display::DrawPlot(canvas, *d->table, d->settings, d->inputs);
}

void TForm2::FormCreate() {
  Viewer& v = *viewer_;
  QPainter painter(v.area);
  const QSize size = v.area->size();
  const qreal ratio = v.area->devicePixelRatioF();

  std::string failure;
  // The plot is drawn anew when anything it shows has changed (the table,
  // the settings, the view, the size); otherwise the last drawing serves,
  // and a crosshair or rubber band moving over it costs no redrawing.
  std::optional<Viewer::Composed> d;
  try {
    d = v.Compose(v.view);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (d) v.stackShown = d->inputs.stacked;
  const std::size_t key = d ? v.KeyOf(*d, size, ratio) : 0;
  if (!v.pictureValid || key != v.pictureKey || v.picture.size() != size * ratio) {
    v.picture = QPixmap(size * ratio);
    v.picture.setDevicePixelRatio(ratio);
    v.picture.fill(Qt::white);
    v.pictureKey = key;
    v.pictureValid = true;
    v.frame.reset();
    if (d) {
      QPainter onPicture(&v.picture);
      platform::PainterCanvas canvas(onPicture, size.width(), size.height(), Qt::black);
      try {
        v.frame = display::DrawPlot(canvas, *d->table, d->settings, d->inputs);
      } catch (const std::exception& error) {
        failure = error.what();  // nothing was drawn: the plan fails before the first stroke
      }
    }
    if (v.cursor) v.UpdateReadOut();  // the points under the cursor in the new drawing
  }
  painter.drawPixmap(0, 0, v.picture);

  // The crosshair and the points that the read-out reads.
  if (v.cursor && v.InsidePlot(*v.cursor) && v.drag != Viewer::Drag::Pan) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(90, 90, 90), 0, Qt::DashLine));
    const display::PlotFrame& f = *v.frame;
    painter.drawLine(QPointF(v.cursor->x() + 0.5, f.top), QPointF(v.cursor->x() + 0.5, f.bottom));
    painter.drawLine(QPointF(f.left, v.cursor->y() + 0.5), QPointF(f.right, v.cursor->y() + 0.5));
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& [point, colour] : v.nearest) {
      painter.setPen(QPen(colour, 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(point, 4, 4);
    }
  }
  // A table that cannot be scaled is reported once, after the paint: a modal
  // box inside a paint would paint the window again underneath it.
  if (!failure.empty() && !v.failureReported) {
    v.failureReported = true;
    QMetaObject::invokeMethod(
        this, [failure] { platform::CurrentDialogs().ShowError(failure); }, Qt::QueuedConnection);
  }
}

// --- Views --------------------------------------------------------------------

const std::optional<display::PlotView>& TForm2::View() const { return viewer_->view; }

bool TForm2::SetView(const std::optional<display::PlotView>& view) {
  Viewer& v = *viewer_;
  if (view) {
    const auto designed = v.DesignedFrame();
    if (!designed || !WithinZoomLimits(*view, designed->View())) {
      v.Note("Zoom limit reached");
      return false;
    }
  }
  v.history.push_back(v.view);
  v.view = view;
  v.FollowView();
  return true;
}

void TForm2::ResetView() {
  if (viewer_->view) SetView(std::nullopt);
}

void TForm2::PreviousView() {
  Viewer& v = *viewer_;
  if (v.history.empty()) return;
  v.view = v.history.back();
  v.history.pop_back();
  v.FollowView();
}

// --- Read-out and marks ---------------------------------------------------------

void TForm2::Viewer::UpdateReadOut() {
  nearest.clear();
  if (!cursor || !InsidePlot(*cursor)) {
    readOut->setText(QString::fromUtf8(kHint));
    return;
  }
  const auto d = Compose(view);
  if (!d) return;
  const double f = frame->FrequencyAt(cursor->x());
  std::string text;
  // `divisor` and `offset` place the trace as drawn; a stack reads its
  // traces' own values, since it has no common scale.
  const auto readTrace = [&](std::span<const double> frequency, std::span<const double> intensity, double divisor,
                             double offset, const std::string& prefix, display::Rgb colour) {
    const std::size_t n = std::min(frequency.size(), intensity.size());
    const auto k = NearestPoint(frequency.first(n), f);
    if (!k) return;
    const std::size_t next = *k + 1 < n ? *k + 1 : *k;
    const double spacing = n > 1 ? std::fabs(frequency[next] - frequency[next - 1]) : 0;
    const double value = intensity[*k] / divisor;
    if (!text.empty()) text += "    ";
    text += prefix + ReadOutText(frequency[*k], d->inputs.stacked ? intensity[*k] : value, spacing);
    const QPointF point(frame->X(frequency[*k]), frame->Y(value + offset));
    if (InsidePlot(point)) nearest.push_back({point, QColor(colour.red, colour.green, colour.blue)});
  };
  if (d->inputs.stacked) {
    // The trace of the stack whose slot the cursor is in.
    const double slot = std::floor(frame->IntensityAt(cursor->y()) / display::kStackStep);
    const std::size_t i = static_cast<std::size_t>(std::clamp(slot, 0.0, static_cast<double>(d->furtherTraces)));
    const bool first = i == 0;
    const std::span<const double> frequency = first ? d->Frequency() : d->inputs.traces[i - 1].frequency;
    const std::span<const double> intensity = first ? d->Intensity() : d->inputs.traces[i - 1].intensity;
    const std::string& label = first ? d->inputs.legend : d->inputs.traces[i - 1].legend;
    readTrace(frequency, intensity, DivisorOf(intensity, true), display::kStackStep * static_cast<double>(i),
              label + ": ", display::kBlue);
    readOut->setText(platform::ToQString(text));
    return;
  }
  readTrace(d->Frequency(), d->Intensity(), d->SpectrumDivisor(), 0, "", display::kBlue);
  for (std::size_t i = 0; i < d->furtherTraces; ++i) {
    const display::Trace& trace = d->inputs.traces[i];
    const std::string name = trace.colour == display::kMeasuredColour || trace.legend.empty()
                                 ? std::string("measured")
                                 : trace.legend;
    readTrace(trace.frequency, trace.intensity, DivisorOf(trace.intensity, d->settings.Normalise && trace.normalise), 0,
              name + ": ", trace.colour);
  }
  readOut->setText(platform::ToQString(text));
}

// The peak nearest the click among the spectrum and the further traces: of
// each the highest maximum within reach, of those the one nearest the click
// in height. Its top comes from the parabola through the three highest
// points.
bool TForm2::Viewer::MarkPeakAt(QPointF p) {
  if (!InsidePlot(p)) return false;
  const auto d = Compose(view);
  if (!d) return false;
  if (d->inputs.stacked) {
    Note("Peaks are marked on a single spectrum, not on a stack");
    return false;
  }
  std::optional<StoredMark> best;
  double bestDistance = 0;
  const auto consider = [&](std::span<const double> frequency, std::span<const double> intensity, double divisor,
                            const std::string& name) {
    const std::size_t n = std::min(frequency.size(), intensity.size());
    std::vector<double> drawn(n);
    for (std::size_t i = 0; i < n; ++i) drawn[i] = intensity[i] / divisor;
    const auto k = PeakNear(*frame, frequency.first(n), drawn, p.x(), kMarkReach);
    if (!k) return;
    const display::PeakMark top = ParabolicPeak(frequency.first(n), drawn, *k);
    const double distance = std::fabs(frame->Y(top.intensity) - p.y());
    if (!best || distance < bestDistance) {
      best = StoredMark{top.frequency, top.intensity * divisor, name};
      bestDistance = distance;
    }
  };
  consider(d->Frequency(), d->Intensity(), d->SpectrumDivisor(), "");
  for (std::size_t i = 0; i < d->furtherTraces; ++i) {
    const display::Trace& trace = d->inputs.traces[i];
    consider(trace.frequency, trace.intensity, DivisorOf(trace.intensity, d->settings.Normalise && trace.normalise),
             trace.legend);
  }
  if (!best) {
    Note("No peak within " + std::to_string(static_cast<int>(kMarkReach)) + " pixels of the click");
    return false;
  }
  for (const StoredMark& mark : marks) {
    if (mark.trace == best->trace && mark.frequency == best->frequency) return false;  // marked already
  }
  marks.push_back(*best);
  Note("");
  area->update();
  return true;
}

std::vector<display::PeakMark> TForm2::Marks() const {
  const auto d = viewer_->Compose(viewer_->view);
  if (!d) return {};
  return d->inputs.marks;
}

void TForm2::ClearMarks() {
  viewer_->marks.clear();
  viewer_->area->update();
}

// --- Held traces ----------------------------------------------------------------

double CalculateBeside(TForm2* plotWindow, const std::function<void()>& calculate) {
  if (plotWindow != nullptr && plotWindow->isVisible()) plotWindow->BeforeCalculate();
  const auto start = std::chrono::steady_clock::now();
  try {
    calculate();
  } catch (...) {
    if (plotWindow != nullptr) plotWindow->AfterCalculate();
    throw;
  }
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (plotWindow != nullptr) plotWindow->AfterCalculate();
  return milliseconds;
}

void TForm2::BeforeCalculate() {
  Viewer& v = *viewer_;
  v.pending.reset();
  if (!v.actions.at("Hold")->isChecked() || !v.content) return;
  const PlotContent content = v.content();
  if (content.table == nullptr || PointsOf(*content.table) == 0 || content.inputs.stacked) return;
  const std::size_t n = PointsOf(*content.table);
  v.pending = HeldTrace{{content.table->Frequency.begin(), content.table->Frequency.begin() + n},
                        {content.table->Intensity.begin(), content.table->Intensity.begin() + n},
                        v.runParameters.value_or(content.parameters)};
}

void TForm2::AfterCalculate() {
  Viewer& v = *viewer_;
  v.Note("");
  // A scan's stack and a single spectrum share no scale: a view of one
  // means nothing on the other.
  if (v.content && v.content().inputs.stacked != v.stackShown && (v.view || !v.history.empty())) {
    v.view.reset();
    v.history.clear();
    v.frame.reset();
  }
  if (v.pending && v.content) {
    // A run that changed nothing, or failed before its sweep, leaves the
    // same spectrum: there is nothing to compare it with.
    const PlotContent content = v.content();
    const auto same = [](const HeldTrace& trace, std::span<const double> f, std::span<const double> i) {
      return std::equal(trace.frequency.begin(), trace.frequency.end(), f.begin(), f.end()) &&
             std::equal(trace.intensity.begin(), trace.intensity.end(), i.begin(), i.end());
    };
    bool keep = true;
    if (content.table != nullptr) {
      const std::size_t n = PointsOf(*content.table);
      keep = !same(*v.pending, std::span(content.table->Frequency).first(n), std::span(content.table->Intensity).first(n));
    }
    if (keep && !v.held.empty()) keep = !same(*v.pending, v.held.back().frequency, v.held.back().intensity);
    if (keep) v.Hold(std::move(*v.pending));
  }
  v.pending.reset();
  if (v.content) {
    const PlotContent content = v.content();
    Fingerprint table;
    if (content.table != nullptr) {
      const std::size_t n = PointsOf(*content.table);
      table.Doubles(std::span(content.table->Frequency).first(n));
      table.Doubles(std::span(content.table->Intensity).first(n));
    }
    if (!v.runParameters || table.Result() != v.runTable) {
      v.runParameters = content.parameters;
      v.runTable = table.Result();
    }
  }
  v.NameHeldTraces();
  // The marks of the replaced spectrum would mark peaks no longer drawn.
  std::erase_if(v.marks, [](const StoredMark& mark) { return mark.trace.empty(); });
  v.area->update();
  if (v.cursor) v.UpdateReadOut();
}

// A new held trace takes the first shade that no other held trace has, so
// that each keeps its own while others come and go.
void TForm2::Viewer::Hold(HeldTrace trace) {
  if (held.size() == kMostHeldTraces) {
    held.erase(held.begin());
    Note("At most " + std::to_string(kMostHeldTraces) + " held traces: the oldest was let go");
  }
  for (const display::Rgb& shade : display::kHeldColours) {
    const bool taken = std::any_of(held.begin(), held.end(), [&](const HeldTrace& h) { return h.colour == shade; });
    if (!taken) {
      trace.colour = shade;
      break;
    }
  }
  trace.number = ++heldNumber;
  held.push_back(std::move(trace));
}

// Each held trace is named by what differs from the last run, or by its
// number where nothing does; two that would read alike both get their number.
void TForm2::Viewer::NameHeldTraces() {
  const ParameterTexts current = runParameters.value_or(ParameterTexts{});
  std::vector<std::string> names;
  for (const HeldTrace& trace : held) {
    const std::string changed = ChangedParameters(trace.parameters, current);
    names.push_back(changed.empty() ? "held " + std::to_string(trace.number) : changed);
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    const bool alike = std::count(names.begin(), names.end(), names[i]) > 1;
    held[i].legend = alike ? names[i] + " (held " + std::to_string(held[i].number) + ")" : names[i];
  }
}

const std::vector<HeldTrace>& TForm2::HeldTraces() const { return viewer_->held; }

void TForm2::ClearHeld() {
  viewer_->held.clear();
  viewer_->heldNumber = 0;
  viewer_->area->update();
}

// --- Images ---------------------------------------------------------------------

void TForm2::SaveImage() {
  if (!viewer_->Compose(std::nullopt)) {
    platform::CurrentDialogs().ShowMessage("No spectrum to save: press Calculate and Plot first");
    return;
  }
  const QString program = QCoreApplication::applicationName().toLower();
  const auto choice = platform::CurrentFileDialogs().SaveFile(
      this, QStringLiteral("Save Image"), platform::LastFolder(program) + "/spectrum.png",
      QString::fromLatin1(kImageFilters));
  if (!choice) return;
  QString path = choice->path;
  auto format = platform::ImageFormatOf(path.toStdString());
  if (!format) {
    // A name without an extension takes the one of the type chosen in the
    // dialog; any other extension would name a type the file does not have.
    if (!QFileInfo(path).suffix().isEmpty()) {
      throw engine::InputOutputError("Cannot save " + QFileInfo(path).fileName().toStdString() +
                                     ": an image is saved as .png, .svg or .pdf");
    }
    const QString filter = choice->filter;
    const QString extension = filter.contains(QStringLiteral("*.svg"))   ? QStringLiteral(".svg")
                              : filter.contains(QStringLiteral("*.pdf")) ? QStringLiteral(".pdf")
                                                                         : QStringLiteral(".png");
    path += extension;
    format = platform::ImageFormatOf(path.toStdString());
  }
  const auto size = CurrentImageSizeQuestion().AskImageSize(this, viewer_->area->size());
  if (!size) return;
  platform::RememberFolder(program, path);
  platform::WriteImage(path, *format, size->width(), size->height(), [this](display::Canvas& canvas) {
    if (!DrawView(canvas)) throw engine::InputOutputError("No spectrum to save");
  });
  viewer_->Note("Saved " + QFileInfo(path).fileName().toStdString());
}

void TForm2::CopyImage() {
  const QSize size = viewer_->area->size();
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) throw engine::InputOutputError("Not enough memory for a picture of that size");
  // The resolution of saved images, so that a copy and a saved PNG agree.
  const int dotsPerMetre = static_cast<int>(display::kScreenPixelsPerInch / 0.0254 + 0.5);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    platform::PainterCanvas canvas(painter, size.width(), size.height(), Qt::black);
    if (!DrawView(canvas)) {
      platform::CurrentDialogs().ShowMessage("No spectrum to copy: press Calculate and Plot first");
      return;
    }
  }
  QGuiApplication::clipboard()->setImage(image);
  viewer_->Note("Image copied");
}

// --- Gestures -------------------------------------------------------------------

void TForm2::Area::mousePressEvent(QMouseEvent* event) {
  Viewer& v = *window_.viewer_;
  const bool pan = event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  if (!v.frame || (!pan && event->button() != Qt::LeftButton)) {
    QWidget::mousePressEvent(event);
    return;
  }
  v.drag = pan ? Viewer::Drag::Pan : Viewer::Drag::Zoom;
  v.dragStart = event->position().toPoint();
  v.dragFrame = *v.frame;
  v.panned = false;
  if (pan) {
    setCursor(Qt::ClosedHandCursor);
    const auto designed = v.DesignedFrame();
    v.dragDesigned = designed ? std::optional(designed->View()) : std::nullopt;
  }
}

void TForm2::Area::mouseMoveEvent(QMouseEvent* event) {
  Viewer& v = *window_.viewer_;
  const QPoint p = event->position().toPoint();
  v.cursor = p;
  if (v.drag == Viewer::Drag::Zoom) {
    const QRect rect = QRect(v.dragStart, p).normalized();
    if (rect.width() >= kMinimumDrag || rect.height() >= kMinimumDrag) {
      v.band->setGeometry(rect);
      v.band->show();
    }
  } else if (v.drag == Viewer::Drag::Pan) {
    const QPoint delta = p - v.dragStart;
    const display::PlotView moved = Panned(v.dragFrame, delta.x(), delta.y());
    if (!v.panned) {
      v.panned = window_.SetView(moved);
    } else if (v.dragDesigned && WithinZoomLimits(moved, *v.dragDesigned)) {
      v.view = moved;  // one step of the history for the whole drag
      v.FollowView();
    }
  }
  platform::RunHandler([&v] { v.UpdateReadOut(); });
  update();
}

void TForm2::Area::mouseReleaseEvent(QMouseEvent* event) {
  Viewer& v = *window_.viewer_;
  const Viewer::Drag drag = v.drag;
  v.drag = Viewer::Drag::None;
  v.band->hide();
  setCursor(Qt::CrossCursor);
  const QPointF end = event->position();
  if (drag == Viewer::Drag::Zoom) {
    v.lastClickMarked = false;
    if (const auto view = ZoomToRectangle(v.dragFrame, v.dragStart.x(), v.dragStart.y(), end.x(), end.y())) {
      window_.SetView(*view);
    } else if (std::fabs(end.x() - v.dragStart.x()) < kMinimumDrag &&
               std::fabs(end.y() - v.dragStart.y()) < kMinimumDrag) {
      platform::RunHandler([&] { v.lastClickMarked = v.MarkPeakAt(v.dragStart); });
    }
  }
  update();
}

// A double click returns to the designed view; the click before it does not
// leave a mark behind.
void TForm2::Area::mouseDoubleClickEvent(QMouseEvent* event) {
  Viewer& v = *window_.viewer_;
  if (event->button() != Qt::LeftButton) return;
  if (v.lastClickMarked && !v.marks.empty()) v.marks.pop_back();
  v.lastClickMarked = false;
  v.drag = Viewer::Drag::None;
  window_.ResetView();
  update();
}

void TForm2::Area::wheelEvent(QWheelEvent* event) {
  Viewer& v = *window_.viewer_;
  if (!v.frame) return;
  // Whole notches only: a fine-grained wheel adds its small steps up first.
  const int angle = event->angleDelta().y();
  if (angle == 0) {  // a sideways wheel
    event->ignore();
    return;
  }
  if ((angle > 0) != (v.wheelAngle > 0)) v.wheelAngle = 0;
  v.wheelAngle += angle;
  const ZoomAxis axis = event->modifiers() & Qt::ControlModifier ? ZoomAxis::Intensity : ZoomAxis::Frequency;
  const QPointF at = event->position();
  while (std::abs(v.wheelAngle) >= kWheelNotch) {
    const double factor = v.wheelAngle > 0 ? kWheelFactor : 1 / kWheelFactor;
    v.wheelAngle -= v.wheelAngle > 0 ? kWheelNotch : -kWheelNotch;
    if (!window_.SetView(ZoomAbout(*v.frame, at.x(), at.y(), factor, axis))) break;
  }
  event->accept();
}

void TForm2::Area::leaveEvent(QEvent*) {
  Viewer& v = *window_.viewer_;
  v.cursor.reset();
  v.UpdateReadOut();
  update();
}

void TForm2::Area::contextMenuEvent(QContextMenuEvent* event) {
  Viewer& v = *window_.viewer_;
  QMenu menu(this);
  for (const char* name : {"SaveImage", "CopyImage", "ExportSpectrum", "", "ResetView", "PreviousView", "", "Hold",
                           "ClearHeld", "ClearMarks", "", "RecalculateOnChange"}) {
    if (*name == '\0') {
      menu.addSeparator();
    } else {
      menu.addAction(v.actions.at(name));
    }
  }
  menu.exec(event->globalPos());
}

}  // namespace app
