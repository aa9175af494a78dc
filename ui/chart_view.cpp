#include "ui/chart_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "ui/bar_decimation.hpp"
#include "ui/window_fonts.hpp"

namespace ui {

namespace {

constexpr double kTwipsPerPixel = 15.0;
// A bar drawn narrower than this gets no outline, or the outline would be all one sees.
constexpr double kOutlinedBarPixels = 3.0;
// One row's bar fills this much of its row when every row has a bar of its own.
constexpr double kRowBarShare = 0.8;
// Up to this many rows a line marks every record with a dot.
constexpr int kDottedLineRows = 100;
constexpr double kDotPixels = 5.0;

// The colour of a series that no group chart has coloured yet.
constexpr std::array<core::Rgb, core::kMaxSeries> kDefaultColours{
    {{0, 90, 200}, {200, 40, 40}, {0, 140, 0}}};

QColor ToQColor(const core::Rgb& rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

QString LatinText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Ticks and labels of the rows: one every RowSpacing() rows, from row 1 on, labelled with the
// description's row labels.
class RowTicker final : public QCPAxisTicker {
 public:
  explicit RowTicker(const ChartView* view) : view_(view) {}

  void generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                QVector<double>* sub_ticks, QVector<QString>* tick_labels) override {
    ticks.clear();
    if (sub_ticks != nullptr) sub_ticks->clear();
    if (tick_labels != nullptr) tick_labels->clear();
    const core::ChartDescription& chart = view_->Shown();
    const int rows = std::min(chart.row_count, static_cast<int>(chart.row_labels.size()));
    if (rows <= 0) return;
    const int spacing = std::max(1, view_->RowSpacing());
    const int first = std::max(1, static_cast<int>(std::ceil(range.lower)));
    const int last = std::min(rows, static_cast<int>(std::floor(range.upper)));
    // Labelled rows are 1, 1 + spacing, 1 + 2 * spacing, ...
    int row = 1 + (first - 1 + spacing - 1) / spacing * spacing;
    for (; row <= last; row += spacing) {
      ticks.push_back(row);
      if (tick_labels != nullptr) tick_labels->push_back(LatinText(chart.row_labels[row - 1]));
    }
  }

 private:
  const ChartView* view_;
};

}  // namespace

double PenPixels(int twips) {
  const double pixels = twips / kTwipsPerPixel;
  return pixels < 1.0 ? 0.0 : pixels;
}

ChartView::ChartView(QWidget* parent) : QCustomPlot(parent) {
  setBackground(Qt::white);
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
  axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
  // A wide line over 100,000 rows is stroked as one path and costs seconds; drawn segment by
  // segment it costs milliseconds, at the price of plainer joins.
  setPlottingHint(QCP::phFastPolylines);
  setNotAntialiasedElements(QCP::aeAxes | QCP::aeGrid | QCP::aeSubGrid | QCP::aeLegend);

  const QFont font = SansFont(kDefaultPointSize);
  xAxis->setTickLabelFont(font);
  yAxis->setTickLabelFont(font);
  xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new RowTicker(this)));
  xAxis->setSubTicks(false);
  xAxis->grid()->setVisible(false);
  xAxis->setRange(0.5, 1.5);
  yAxis->setRange(0, 1);

  bars_group_ = new QCPBarsGroup(this);
  bars_group_->setSpacingType(QCPBarsGroup::stAbsolute);
  bars_group_->setSpacing(0);

  legend->setVisible(false);  // until there is a series to name
  legend->setFont(font);
  legend->setBrush(Qt::NoBrush);
  legend->setBorderPen(Qt::NoPen);
  legend->setRowSpacing(0);
  legend->setColumnSpacing(12);
  legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  // The legend gets a row of its own above the plot: inside it, it hid the newest rows.
  auto* legend_row = new QCPLayoutGrid;
  plotLayout()->insertRow(0);
  plotLayout()->addElement(0, 0, legend_row);
  // The spacer takes the width the legend leaves, so the legend sits at the right and cannot
  // narrow the plot below it to its own width.
  legend_row->addElement(0, 0, new QCPLayoutElement(this));
  legend_row->addElement(0, 1, legend);
  legend_row->setColumnStretchFactor(1, 0.001);
  legend_row->setMargins(QMargins(0, 2, 0, 0));
  plotLayout()->setRowStretchFactor(0, 0.001);
  plotLayout()->setRowSpacing(0);

  connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
    KeepWithin(xAxis, RowLimits());
    FillSeries();
    UpdateRowAxis();
  });
  connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this] { KeepWithin(yAxis, value_limits_); });
}

void ChartView::ReserveCorner(int width) {
  reserved_corner_ = width;
  // The last label is centred on the plot's right end; half of it reaches into the margin.
  axisRect()->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
  axisRect()->setMargins(QMargins(0, 0, width + LabelPixels() / 2 + 2, 0));
}

QCPRange ChartView::RowLimits() const { return QCPRange(0.5, std::max(shown_.row_count, 1) + 0.5); }

// Zooming out stops at `limits`, and panning keeps the view inside them.
void ChartView::KeepWithin(QCPAxis* axis, const QCPRange& limits) {
  const QCPRange range = axis->range();
  QCPRange kept = range;
  if (range.size() >= limits.size()) {
    kept = limits;
  } else if (range.lower < limits.lower) {
    kept = QCPRange(limits.lower, limits.lower + range.size());
  } else if (range.upper > limits.upper) {
    kept = QCPRange(limits.upper - range.size(), limits.upper);
  }
  if (kept.lower != range.lower || kept.upper != range.upper) axis->setRange(kept);
}

void ChartView::Render(const core::ChartDescription& chart) {
  if (chart.revision == shown_revision_) return;
  shown_revision_ = chart.revision;
  shown_ = chart;
  Rebuild();
}

QColor ChartView::SeriesColour(int series) const {
  return ToQColor(shown_.series_colours[series].value_or(kDefaultColours[series]));
}

void ChartView::Rebuild() {
  ++rebuilds_;
  clearPlottables();  // removes their legend items too
  bars_.clear();
  lines_.clear();
  const int series_count = std::clamp(shown_.series_count, 0, core::kMaxSeries);
  const int rows = shown_.row_count;
  const bool bars = shown_.type == core::ChartType::kBars;
  if (rows > 0 && static_cast<int>(shown_.data.size()) >= rows * series_count) {
    for (int k = 0; k < series_count; ++k) {
      const QColor colour = SeriesColour(k);
      const QString name = LatinText(shown_.legends[k]);
      if (bars) {
        auto* series = new QCPBars(xAxis, yAxis);
        series->setName(name);
        series->setBrush(colour);
        series->setAntialiased(false);
        series->setAntialiasedFill(false);
        if (series_count > 1) series->setBarsGroup(bars_group_);
        bars_.push_back(series);
      } else {
        QCPGraph* graph = addGraph(xAxis, yAxis);
        graph->setName(name);
        graph->setPen(QPen(colour, PenPixels(shown_.pen_width)));
        if (rows <= kDottedLineRows) {
          graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, kDotPixels));
        }
        lines_.push_back(graph);
      }
    }
  }
  legend->setVisible(plottableCount() > 0);
  ResetView();
  FillSeries();
  UpdateRowAxis();
  replot();
}

void ChartView::ResetView() {
  const int rows = std::max(shown_.row_count, 1);
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  const std::size_t cells =
      std::min(shown_.data.size(), static_cast<std::size_t>(std::max(shown_.row_count, 0)) *
                                       static_cast<std::size_t>(std::max(shown_.series_count, 0)));
  for (std::size_t i = 0; i < cells; ++i) {
    low = std::min(low, shown_.data[i]);
    high = std::max(high, shown_.data[i]);
  }
  if (cells == 0) low = high = 0;
  if (shown_.type == core::ChartType::kBars) {  // bars stand on zero
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
  }
  if (high - low <= 0) {
    low -= 1;
    high += 1;
  }
  const double pad = (high - low) * 0.05;
  value_limits_ = QCPRange(low - pad, high + pad);
  yAxis->setRange(value_limits_);
  xAxis->setRange(0.5, rows + 0.5);
}

double ChartView::AxisPixels() const {
  const int axis = axisRect()->width();
  return axis > 10 ? axis : std::max(width() - 60, 10);
}

int ChartView::LabelPixels() const {
  return QFontMetrics(xAxis->tickLabelFont()).horizontalAdvance(QStringLiteral("00:00:00")) + 10;
}

int ChartView::RowSpacing() const {
  const int rows = shown_.row_count;
  if (rows <= 0) return 1;
  const QCPRange range = xAxis->range();
  const int first = std::max(1, static_cast<int>(std::ceil(range.lower)));
  const int last = std::min(rows, static_cast<int>(std::floor(range.upper)));
  const int visible = std::max(1, last - first + 1);
  // Labels that are spaced automatically must not overlap one another.
  auto automatic = [this](int n) {
    return std::max(1, static_cast<int>(std::ceil(n * LabelPixels() / AxisPixels())));
  };
  if (visible >= rows) {
    return shown_.automatic_spacing ? automatic(rows) : std::max(1, shown_.label_spacing);
  }
  return visible <= 100 ? automatic(visible) : std::max(1, core::ManualSpacing(visible));
}

void ChartView::UpdateRowAxis() {
  // The fixed spacing of long charts puts about fifty labels side by side; standing upright
  // they still fit.
  const QCPRange range = xAxis->range();
  const double labels = range.size() / RowSpacing();
  xAxis->setTickLabelRotation(labels * LabelPixels() > AxisPixels() ? -90 : 0);
}

// The rows in view (and one beyond each side, so lines run on to the edges) as bars or lines
// decimated per pixel column: what is drawn costs the same for a hundred rows or a million.
void ChartView::FillSeries() {
  if (bars_.isEmpty() && lines_.isEmpty()) return;
  const int rows = shown_.row_count;
  const QCPRange range = xAxis->range();
  const int first = std::clamp(static_cast<int>(std::floor(range.lower)) - 1, 0, rows);
  const int last = std::clamp(static_cast<int>(std::ceil(range.upper)), first, rows);
  const int columns = std::max(1, static_cast<int>(AxisPixels()));
  for (int k = 0; k < lines_.size(); ++k) {
    const LineSeries series =
        DecimateLine(shown_.data, shown_.series_count, k, first, last, columns);
    lines_[k]->setData(QVector<double>(series.keys.begin(), series.keys.end()),
                       QVector<double>(series.values.begin(), series.values.end()), true);
  }
  if (bars_.isEmpty()) return;
  const int series_count = static_cast<int>(bars_.size());
  const int buckets = std::max(1, columns / series_count);
  const double pixels_per_row = AxisPixels() / std::max(range.size(), 1e-9);
  for (int k = 0; k < series_count; ++k) {
    const BarSeries series =
        DecimateBars(shown_.data, shown_.series_count, k, first, last, buckets);
    const bool one_per_row = series.width == 1.0;
    const double width = series.width * (one_per_row ? kRowBarShare : 1.0) / series_count;
    QCPBars* bars = bars_[k];
    bars->setData(QVector<double>(series.keys.begin(), series.keys.end()),
                  QVector<double>(series.values.begin(), series.values.end()), true);
    bars->setWidth(width);
    if (width * pixels_per_row < kOutlinedBarPixels) {
      bars->setPen(Qt::NoPen);
    } else {
      bars->setPen(QPen(SeriesColour(k).darker(150), PenPixels(shown_.pen_width)));
    }
  }
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  ResetView();
  FillSeries();
  UpdateRowAxis();
  replot();
}

}  // namespace ui
