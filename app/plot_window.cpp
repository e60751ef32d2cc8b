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
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>

#include "app/plot_viewer.h"
#include "display/draw_plot.h"
#include "display/peak_marks.h"
#include "display/plot_scale.h"
#include "display/plot_view_history.h"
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

// What a picture of the plot shows besides the traces: the plot area's size
// and pixel ratio, the settings and the inputs' own values, and the
// revisions of what changes in place (the content's traces, the view, the
// held traces, the marks). A paint draws anew exactly when it differs from
// the picture's, without going through the points of any trace.
struct PictureKey {
  int width = 0, height = 0;
  qreal ratio = 1;
  std::uint64_t content = 0, view = 0, held = 0, marks = 0;
  std::string title{}, xLabel{}, yLabel{};
  std::int32_t numbers[6] = {};
  bool normalise = false;
  std::uint64_t fnorm = 0;  // the bits of FNORM: a NaN compares equal to itself
  bool allPopulations = false, stacked = false;
  display::Spins spins = display::Spins::Three;
  display::Surface surface = display::Surface::Window;
  std::string legend{};
  std::uint64_t sf = 0;  // the bits of the ppm axis' spectrometer frequency; 0 for Hz
  bool reversed = false;
  friend bool operator==(const PictureKey&, const PictureKey&) = default;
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
  QAction* ppmAxis = nullptr;  // View > ppm axis
  std::map<std::string, QAction*, std::less<>> actions;

  std::function<PlotContent()> content;
  std::uint64_t contentRevision = 0;  // counts the changes of the content's traces that the main window reports
  std::function<void()> exportSpectrum;
  std::function<void()> peakList;
  bool failureReported = false;  // one error box per showing, not one per paint

  display::PlotViewHistory views;
  std::optional<display::PlotFrame> frame;  // where the last paint put the plot
  bool stackShown = false;                  // the last paint drew a stack (a scan)
  display::HeldTraces held;
  display::PeakMarks marks;

  QPixmap picture;  // the last drawing, without the crosshair
  std::optional<PictureKey> pictureKey;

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
    bool ppmAvailable = false;      // the content knows its spectrometer frequency
    std::span<const double> Frequency() const {
      return std::span(table->Frequency).first(display::TablePoints(*table));
    }
    std::span<const double> Intensity() const {
      return std::span(table->Intensity).first(display::TablePoints(*table));
    }
    display::Trace Spectrum() const { return {Frequency(), Intensity(), display::kBlue, inputs.legend, true}; }
    // What the plot divides a trace by, as it draws it.
    double DivisorOf(const display::Trace& trace) const {
      return display::DivisorOf(trace, settings.Normalise && trace.normalise);
    }
    // The traces that marks stand on, as drawn: the spectrum and the
    // content's further traces (not the held ones).
    std::vector<display::MarkableTrace> Markable() const {
      std::vector<display::MarkableTrace> traces{{"", Frequency(), Intensity(), DivisorOf(Spectrum())}};
      for (std::size_t i = 0; i < furtherTraces; ++i) {
        const display::Trace& trace = inputs.traces[i];
        traces.push_back({trace.legend, trace.frequency, trace.intensity, DivisorOf(trace)});
      }
      return traces;
    }
  };

  std::optional<Composed> Compose(const std::optional<display::PlotView>& shown) const {
    if (!content) return std::nullopt;
    PlotContent c = content();
    if (c.table == nullptr) return std::nullopt;
    Composed d{c.table, std::move(c.settings), std::move(c.inputs)};
    d.furtherTraces = d.inputs.traces.size();
    // ppm as the toggle asks, where the spectrometer frequency is known,
    // running right to left as NMR spectra are drawn.
    d.ppmAvailable = d.inputs.axis.Ppm();
    if (d.ppmAvailable && ppmAxis->isChecked()) {
      d.inputs.axis.reversed = true;
    } else {
      d.inputs.axis = {};
    }
    d.inputs.marks = marks.Drawn(d.Markable());
    // A stack (a scan) has no common intensity scale to compare a held run on.
    if (!d.inputs.stacked) {
      for (const display::HeldTrace& trace : held.Traces()) {
        d.inputs.traces.push_back({trace.frequency, trace.intensity, trace.colour, trace.legend, true});
      }
    }
    d.inputs.view = shown;
    return d;
  }

  PictureKey KeyOf(const Composed& d, QSize size, qreal ratio) const {
    const engine::PlotSettings& s = d.settings;
    const display::PlotInputs& in = d.inputs;
    return {size.width(),
            size.height(),
            ratio,
            contentRevision,
            views.Revision(),
            held.Revision(),
            marks.Revision(),
            s.Title,
            s.XLabel,
            s.YLabel,
            {s.PENSIZE, s.FONTTITLE, s.FONTAXIS, s.FONTSCALE, s.XOFFSET, s.YOFFSET},
            s.Normalise,
            std::bit_cast<std::uint64_t>(in.FNORM),
            in.AllPopulationsObserved,
            in.stacked,
            in.spins,
            in.surface,
            in.legend,
            std::bit_cast<std::uint64_t>(in.axis.sf),
            in.axis.reversed};
  }

  // The spectrum of the content, for the held traces.
  static display::ShownSpectrum ShownOf(const PlotContent& c) {
    display::ShownSpectrum shown{{}, {}, c.parameters};
    if (c.table != nullptr) {
      const std::size_t n = display::TablePoints(*c.table);
      shown.frequency = std::span(c.table->Frequency).first(n);
      shown.intensity = std::span(c.table->Intensity).first(n);
    }
    return shown;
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
  std::optional<display::PlotView> DesignedView() const {
    const auto designed = DesignedFrame();
    return designed ? std::optional(designed->View()) : std::nullopt;
  }

  void Note(const std::string& text) { status->setText(platform::ToQString(text)); }

  // After a change of the view: until the next paint, gestures work on the
  // new view in the same plot area.
  void FollowView() {
    if (frame) frame = views.Current() ? FrameOfView(*frame, *views.Current()) : DesignedFrame();
    area->update();
  }

  bool InsidePlot(QPointF p) const {
    return frame && p.x() >= frame->left && p.x() <= frame->right && p.y() >= frame->top && p.y() <= frame->bottom;
  }

  void UpdateReadOut();
  bool MarkPeakAt(QPointF p);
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
  item(file, "PeakList", "Peaks…", "PeakListClick",
       [this] {
         if (viewer_->peakList) viewer_->peakList();
       },
       "")
      ->setEnabled(false);
  QMenu* view = platform::AddMenu(v.menuBar, "PlotView", "View");
  item(view, "ResetView", "Reset View", "ResetViewClick", [this] { ResetView(); }, "Home");
  item(view, "PreviousView", "Previous View", "PreviousViewClick", [this] { PreviousView(); }, "Backspace");
  view->addSeparator();
  item(view, "Hold", "Hold", "HoldClick", {}, "H")->setCheckable(true);
  item(view, "ClearHeld", "Clear Held", "ClearHeldClick", [this] { ClearHeld(); }, "");
  item(view, "ClearMarks", "Clear Marks", "ClearMarksClick", [this] { ClearMarks(); }, "");
  view->addSeparator();
  // A view's frequencies stay valid on either axis, but not which end is
  // left: the toggle returns to the whole spectrum.
  v.ppmAxis = item(view, "PpmAxis", "ppm axis", "PpmAxisClick",
                   [this] {
                     viewer_->views.Clear();
                     viewer_->FollowView();
                   },
                   "");
  v.ppmAxis->setCheckable(true);
  v.ppmAxis->setEnabled(false);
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
  viewer_->held.ForgetRun();
  Redraw();
}

// The plot area is opaque and paints itself from its last picture until the
// content's revision tells it that the picture is out of date.
void TForm2::Redraw() {
  ++viewer_->contentRevision;
  viewer_->area->update();
}

void TForm2::SetExportSpectrum(std::function<void()> exportSpectrum) {
  viewer_->exportSpectrum = std::move(exportSpectrum);
  viewer_->actions.at("ExportSpectrum")->setEnabled(static_cast<bool>(viewer_->exportSpectrum));
}

void TForm2::SetPeakList(std::function<void()> peakList) {
  viewer_->peakList = std::move(peakList);
  viewer_->actions.at("PeakList")->setEnabled(static_cast<bool>(viewer_->peakList));
}

void TForm2::ShowPlot() {
  Viewer& v = *viewer_;
  v.failureReported = false;
  ++v.contentRevision;  // a new showing draws anew, and reports anew
  if (isVisible()) {
    update();
    raise();
    activateWindow();
    return;
  }
  v.views.Clear();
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
    const bool panned = v.drag == Viewer::Drag::Pan && v.panned && v.views.HasPrevious();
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

bool TForm2::PpmAxis() const { return viewer_->ppmAxis->isEnabled() && viewer_->ppmAxis->isChecked(); }

bool TForm2::RecalculateOnChange() const { return viewer_->actions.at("RecalculateOnChange")->isChecked(); }

void TForm2::ShowStatus(const std::string& text) { viewer_->Note(text); }

// --- Drawing ------------------------------------------------------------------

std::optional<display::PlotFrame> TForm2::DrawView(display::Canvas& canvas) const {
  const auto d = viewer_->Compose(viewer_->views.Current());
  if (!d) return std::nullopt;
  return display::DrawPlot(canvas, *d->table, d->settings, d->inputs);
}

void TForm2::FormCreate() {
  Viewer& v = *viewer_;
  QPainter painter(v.area);
  const QSize size = v.area->size();
  const qreal ratio = v.area->devicePixelRatioF();

  std::string failure;
  // The plot is drawn anew when anything it shows has changed (the traces,
  // the settings, the view, the held traces, the marks, the size);
  // otherwise the last drawing serves, and a crosshair or rubber band moving
  // over it costs no redrawing.
  std::optional<Viewer::Composed> d;
  try {
    d = v.Compose(v.views.Current());
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (d) v.stackShown = d->inputs.stacked;
  v.ppmAxis->setEnabled(d && d->ppmAvailable);
  const PictureKey key =
      d ? v.KeyOf(*d, size, ratio) : PictureKey{size.width(), size.height(), ratio, v.contentRevision};
  if (key != v.pictureKey || v.picture.size() != size * ratio) {
    v.picture = QPixmap(size * ratio);
    v.picture.setDevicePixelRatio(ratio);
    v.picture.fill(Qt::white);
    v.pictureKey = key;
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

const std::optional<display::PlotView>& TForm2::View() const { return viewer_->views.Current(); }

bool TForm2::SetView(const std::optional<display::PlotView>& view) {
  Viewer& v = *viewer_;
  if (!v.views.Show(view, view ? v.DesignedView() : std::nullopt)) {
    v.Note("Zoom limit reached");
    return false;
  }
  v.FollowView();
  return true;
}

void TForm2::ResetView() {
  if (View()) SetView(std::nullopt);
}

void TForm2::PreviousView() {
  Viewer& v = *viewer_;
  if (v.views.Back()) v.FollowView();
}

// --- Read-out and marks ---------------------------------------------------------

void TForm2::Viewer::UpdateReadOut() {
  nearest.clear();
  if (!cursor || !InsidePlot(*cursor)) {
    readOut->setText(QString::fromUtf8(kHint));
    return;
  }
  const auto d = Compose(views.Current());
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
    text += prefix + ReadOutText(frequency[*k], d->inputs.stacked ? intensity[*k] : value, spacing, d->inputs.axis.sf);
    const QPointF point(frame->X(frequency[*k]), frame->Y(value + offset));
    if (InsidePlot(point)) nearest.push_back({point, QColor(colour.red, colour.green, colour.blue)});
  };
  if (d->inputs.stacked) {
    // The trace of the stack whose slot the cursor is in.
    const double slot = std::floor(frame->IntensityAt(cursor->y()) / display::kStackStep);
    const std::size_t i = static_cast<std::size_t>(std::clamp(slot, 0.0, static_cast<double>(d->furtherTraces)));
    const display::Trace trace = i == 0 ? d->Spectrum() : d->inputs.traces[i - 1];
    readTrace(trace.frequency, trace.intensity, display::DivisorOf(trace, true),
              display::kStackStep * static_cast<double>(i), trace.legend + ": ", display::kBlue);
    readOut->setText(platform::ToQString(text));
    return;
  }
  readTrace(d->Frequency(), d->Intensity(), d->DivisorOf(d->Spectrum()), 0, "", display::kBlue);
  for (std::size_t i = 0; i < d->furtherTraces; ++i) {
    const display::Trace& trace = d->inputs.traces[i];
    const std::string name = trace.colour == display::kMeasuredColour || trace.legend.empty()
                                 ? std::string("measured")
                                 : trace.legend;
    readTrace(trace.frequency, trace.intensity, d->DivisorOf(trace), 0, name + ": ", trace.colour);
  }
  readOut->setText(platform::ToQString(text));
}

// The peak nearest the click among the spectrum and the further traces.
bool TForm2::Viewer::MarkPeakAt(QPointF p) {
  if (!InsidePlot(p)) return false;
  const auto d = Compose(views.Current());
  if (!d) return false;
  if (d->inputs.stacked) {
    Note("Peaks are marked on a single spectrum, not on a stack");
    return false;
  }
  switch (marks.MarkAt(*frame, p.x(), p.y(), d->Markable(), kMarkReach)) {
    case display::PeakMarks::Outcome::NoPeak:
      Note("No peak within " + std::to_string(static_cast<int>(kMarkReach)) + " pixels of the click");
      return false;
    case display::PeakMarks::Outcome::MarkedAlready:
      return false;
    case display::PeakMarks::Outcome::Marked:
      break;
  }
  Note("");
  area->update();
  return true;
}

std::vector<display::PeakMark> TForm2::Marks() const {
  const auto d = viewer_->Compose(viewer_->views.Current());
  if (!d) return {};
  return d->inputs.marks;
}

void TForm2::ClearMarks() {
  viewer_->marks.Clear();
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

// With Hold on, a single spectrum with points is kept aside: the run may
// replace it.
void TForm2::BeforeCalculate() {
  Viewer& v = *viewer_;
  std::optional<display::ShownSpectrum> shown;
  if (v.actions.at("Hold")->isChecked() && v.content) {
    const PlotContent content = v.content();
    if (!content.inputs.stacked) shown = Viewer::ShownOf(content);
    if (shown && shown->frequency.empty()) shown.reset();
  }
  v.held.BeforeCalculate(shown ? &*shown : nullptr);
}

void TForm2::AfterCalculate() {
  Viewer& v = *viewer_;
  v.Note("");
  ++v.contentRevision;  // a new table, fit or stack
  // A scan's stack and a single spectrum share no scale: a view of one
  // means nothing on the other.
  if (v.content && v.content().inputs.stacked != v.stackShown && (v.views.Current() || v.views.HasPrevious())) {
    v.views.Clear();
    v.frame.reset();
  }
  std::optional<display::ShownSpectrum> shown;
  if (v.content) shown = Viewer::ShownOf(v.content());
  if (const auto note = v.held.AfterCalculate(shown ? &*shown : nullptr)) v.Note(*note);
  // The marks of the replaced spectrum would mark peaks no longer drawn.
  v.marks.ForgetSpectrum();
  v.area->update();
  if (v.cursor) v.UpdateReadOut();
}

const std::vector<display::HeldTrace>& TForm2::HeldTraces() const { return viewer_->held.Traces(); }

void TForm2::ClearHeld() {
  viewer_->held.Clear();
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
    v.dragDesigned = v.DesignedView();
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
    } else if (v.dragDesigned && v.views.Move(moved, *v.dragDesigned)) {
      v.FollowView();  // one step of the history for the whole drag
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
  if (v.lastClickMarked) v.marks.RemoveLast();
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
  for (const char* name : {"SaveImage", "CopyImage", "ExportSpectrum", "PeakList", "", "ResetView", "PreviousView", "", "Hold",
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
