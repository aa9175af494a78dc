#include "ui/chart_view.hpp"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "ui/bar_decimation.hpp"
#include "ui/layered_bars.hpp"
#include "ui/window_fonts.hpp"

namespace ui {

namespace {

constexpr double kTwipsPerPixel = 15.0;
// A bar drawn narrower than this gets no outline, or the outline would be all one sees.
constexpr double kOutlinedBarPixels = 3.0;
// One row's bar fills this much of its row when every row has a bar of its own.
constexpr double kRowBarShare = 0.8;
// The clear room between two lying labels, and between two standing upright.
constexpr int kLabelGapPixels = 10;
constexpr int kUprightGapPixels = 1;
// Up to this many rows a line marks every record with a dot.
constexpr int kDottedLineRows = 100;
constexpr double kDotPixels = 5.0;

// A pointer that moved less than this between press and release clicked.
constexpr double kClickPixels = 4.0;
// The read-out names a point only when the pointer is this close to it.
constexpr double kReadoutPixels = 40.0;
// ORVANIX's series beside PELIKO-5's on the time axis of a single channel; a sender that is
// neither is grey.
const QColor kOrvanixColour(230, 120, 0);
const QColor kUnknownSenderColour(128, 128, 128);
// The opacity of the satellite drawn over the other.
constexpr int kOverlayAlpha = 170;
// Bars on the time axis are as wide as the gaps between them allow, up to this.
constexpr double kMaxTimeBarPixels = 8.0;

// Limit bands are light enough for the bars over them to keep their colours.
constexpr int kLimitBandAlpha = 60;
constexpr double kLimitLinePixels = 1.5;

// The colour of a series that no group chart has coloured yet.
constexpr std::array<core::Rgb, core::kMaxSeries> kDefaultColours{
    {{0, 90, 200}, {200, 40, 40}, {0, 140, 0}}};

QColor ToQColor(const core::Rgb& rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

QString LatinText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Ticks and labels of the rows as the core lays them out for the room the view has; the labels
// stand upright when the core says so, for the drawing that asked for them.
class RowTicker final : public QCPAxisTicker {
 public:
  explicit RowTicker(ChartView* view) : view_(view) {}

  void generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                QVector<double>* sub_ticks, QVector<QString>* tick_labels) override {
    ticks.clear();
    if (sub_ticks != nullptr) sub_ticks->clear();
    if (tick_labels != nullptr) tick_labels->clear();
    const core::RowLabels layout =
        core::LayOutRowLabels(view_->Shown(), range.lower, range.upper, view_->LabelRoom());
    view_->xAxis->setTickLabelRotation(layout.upright ? -90 : 0);
    Take(layout.labels, ticks, tick_labels);
  }

  static void Take(const std::vector<core::AxisLabel>& labels, QVector<double>& ticks,
                   QVector<QString>* tick_labels) {
    for (const core::AxisLabel& label : labels) {
      ticks.push_back(label.key);
      if (tick_labels != nullptr) tick_labels->push_back(LatinText(label.text));
    }
  }

 private:
  ChartView* view_;
};

// Reception times, labelled at round steps with the date where the day changes.
class TimeTicker final : public QCPAxisTicker {
 public:
  explicit TimeTicker(const ChartView* view) : view_(view) {}
  void SetSpanDays(bool span_days) { span_days_ = span_days; }

  void generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                QVector<double>* sub_ticks, QVector<QString>* tick_labels) override {
    ticks.clear();
    if (sub_ticks != nullptr) sub_ticks->clear();
    if (tick_labels != nullptr) tick_labels->clear();
    RowTicker::Take(
        core::LayOutTimeLabels(range.lower, range.upper, span_days_, view_->LabelRoom()), ticks,
        tick_labels);
  }

 private:
  const ChartView* view_;
  bool span_days_ = false;
};

// The time axis of records that have no reception time: whole record numbers, "#n".
class RecordTicker final : public QCPAxisTicker {
 protected:
  double getTickStep(const QCPRange& range) override {
    return std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
  }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QStringLiteral("#") + QString::number(std::llround(tick));
  }
};

// The value axis' ticker: the tick count follows the plot's height. During a replot the axis rect
// still has the height of the last layout; what the view's own height changed since is added.
class ValueTicker final : public QCPAxisTicker {
 public:
  explicit ValueTicker(const QCustomPlot* plot) : plot_(plot) {}

 protected:
  double getTickStep(const QCPRange& range) override {
    const int laid_out = plot_->plotLayout()->outerRect().height();
    const int plot =
        plot_->axisRect()->height() + (laid_out > 0 ? plot_->viewport().height() - laid_out : 0);
    setTickCount(ValueTickCount(plot, QFontMetrics(plot_->yAxis->tickLabelFont()).height()));
    return QCPAxisTicker::getTickStep(range);
  }

 private:
  const QCustomPlot* plot_;
};

}  // namespace

int ValueTickCount(int plot_pixels, int label_pixels) {
  constexpr int kClassicTicks = 5;
  return std::clamp(plot_pixels / (3 * std::max(1, label_pixels)), 1, kClassicTicks);
}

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
  row_ticker_ = QSharedPointer<QCPAxisTicker>(new RowTicker(this));
  time_ticker_ = QSharedPointer<QCPAxisTicker>(new TimeTicker(this));
  record_ticker_ = QSharedPointer<QCPAxisTicker>(new RecordTicker);
  xAxis->setTicker(row_ticker_);
  xAxis->setSubTicks(false);
  yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ValueTicker(this)));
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
  // Six entries (a group of both satellites) go on two rows, none cut.
  legend->setWrap(core::kMaxSeries);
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
    readout_->hide();  // its point moved away from it
    KeepWithin(xAxis, KeyLimits());
    FillSeries();
  });
  // The series are cut into as many columns as the plot has pixels; when the plot's width comes
  // out otherwise at the drawing (labels of another width moved the axes), they are cut again,
  // before they are drawn: columns of the old width drifted off the pixels, leaving some empty.
  connect(this, &QCustomPlot::afterLayout, this, [this] {
    if (axisRect()->width() != filled_pixels_) FillSeries();
  });

  cursor_ = new QCPItemStraightLine(this);
  cursor_->setObjectName(QStringLiteral("RecordCursor"));
  cursor_->setClipToAxisRect(true);
  cursor_->setSelectable(false);
  cursor_->point1->setTypeY(QCPItemPosition::ptAxisRectRatio);
  cursor_->point2->setTypeY(QCPItemPosition::ptAxisRectRatio);
  cursor_->setVisible(false);

  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("HoverReadout"));
  readout_->setFont(font);
  readout_->setStyleSheet(
      QStringLiteral("QLabel { color: black; background: rgba(255, 255, 225, 230); border: 1px "
                     "solid gray; padding: 1px; }"));
  readout_->hide();
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);  // the arrow keys move the navigator from here
  connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
    readout_->hide();
    KeepWithin(yAxis, value_limits_);
  });
}

void ChartView::SetCursorRecord(int record) {
  if (record == cursor_record_) return;
  cursor_record_ = record;
  PlaceCursor();
  BringCursorIntoView();
  replot(QCustomPlot::rpQueuedReplot);
}

// A record that the operator went to (Go to, the navigator, an alarm) outside a zoomed view
// would leave the chart showing other records with no line at all: the view moves to centre it,
// keeping its width (KeepWithin keeps it inside the records).
void ChartView::BringCursorIntoView() {
  const std::optional<double> key = CursorKey();
  const QCPRange view = xAxis->range();
  if (!key || (*key >= view.lower && *key <= view.upper)) return;
  xAxis->setRange(*key - view.size() / 2, *key + view.size() / 2);
}

// The bands reach to the value range's ends, which the view never leaves; the lines span the
// whole width whatever the key axis is, rows or time.
void ChartView::DrawLimits() {
  for (QCPAbstractItem* item : limit_items_) removeItem(item);
  limit_items_.clear();
  if (!shown_.limits) return;
  const core::ChannelLimits& limits = *shown_.limits;
  const QColor yellow = ToQColor(core::kLevelYellow);
  const QColor red = ToQColor(core::kLevelRed);
  const double bottom = -std::numeric_limits<double>::max();
  const double top = std::numeric_limits<double>::max();
  if (limits.yellow_high) AddLimitBand(*limits.yellow_high, limits.red_high.value_or(top), yellow);
  if (limits.yellow_low) AddLimitBand(limits.red_low.value_or(bottom), *limits.yellow_low, yellow);
  if (limits.red_high) AddLimitBand(*limits.red_high, top, red);
  if (limits.red_low) AddLimitBand(bottom, *limits.red_low, red);
  for (const std::optional<double>& bound : {limits.yellow_low, limits.yellow_high}) {
    if (bound) AddLimitLine(*bound, ToQColor(core::kLevelYellowLine));
  }
  for (const std::optional<double>& bound : {limits.red_low, limits.red_high}) {
    if (bound) AddLimitLine(*bound, ToQColor(core::kLevelRedLine));
  }
}

void ChartView::AddLimitBand(double low, double high, const QColor& colour) {
  if (!(high > low)) return;
  auto* band = new QCPItemRect(this);
  band->setObjectName(QStringLiteral("LimitBand"));
  band->setLayer(QStringLiteral("grid"));  // under the bars and lines
  band->setClipToAxisRect(true);
  band->setSelectable(false);
  band->topLeft->setTypeX(QCPItemPosition::ptAxisRectRatio);
  band->bottomRight->setTypeX(QCPItemPosition::ptAxisRectRatio);
  // Drawn only where the value range is: the open end of a band stops at the range's edge.
  band->topLeft->setCoords(0, std::min(high, value_limits_.upper));
  band->bottomRight->setCoords(1, std::max(low, value_limits_.lower));
  QColor fill = colour;
  fill.setAlpha(kLimitBandAlpha);
  band->setBrush(fill);
  band->setPen(Qt::NoPen);
  limit_items_.push_back(band);
}

void ChartView::AddLimitLine(double value, const QColor& colour) {
  auto* line = new QCPItemStraightLine(this);
  line->setObjectName(QStringLiteral("LimitLine"));
  line->setClipToAxisRect(true);
  line->setSelectable(false);
  line->point1->setTypeX(QCPItemPosition::ptAxisRectRatio);
  line->point2->setTypeX(QCPItemPosition::ptAxisRectRatio);
  line->point1->setCoords(0, value);
  line->point2->setCoords(1, value);
  line->setPen(QPen(colour, kLimitLinePixels, Qt::DashLine));
  limit_items_.push_back(line);
}

std::optional<double> ChartView::CursorKey() const {
  if (!cursor_->visible()) return std::nullopt;
  return cursor_->point1->coords().x();
}

// On the record's row: rows are in record order, so the row is found by halving.
void ChartView::PlaceCursor() {
  const std::vector<int>& records = shown_.row_records.Items();
  const auto at = std::lower_bound(records.begin(), records.end(), cursor_record_);
  std::optional<double> key;
  if (cursor_record_ > 0 && at != records.end() && *at == cursor_record_) {
    const auto row = static_cast<std::size_t>(at - records.begin());
    if (!shown_.time_axis) {
      key = static_cast<double>(row) + 1;
    } else if (record_keys_) {
      key = static_cast<double>(cursor_record_);
    } else if (row < shown_.row_seconds.size() && std::isfinite(shown_.row_seconds[row])) {
      key = shown_.row_seconds[row];
    }
  }
  cursor_->setVisible(key.has_value());
  if (!key) return;
  // A colour of the palette's own, so that it reads on any background.
  cursor_->setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
  cursor_->point1->setCoords(*key, 0);
  cursor_->point2->setCoords(*key, 1);
}

void ChartView::ReserveCorner(int width) {
  reserved_corner_ = width;
  // The last label is centred on the plot's right end; half of it reaches into the margin.
  axisRect()->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
  axisRect()->setMargins(QMargins(0, 0, width + LabelPixels() / 2 + 2, 0));
}

QCPRange ChartView::RowLimits() const { return QCPRange(0.5, std::max(shown_.row_count, 1) + 0.5); }

QCPRange ChartView::KeyLimits() const {
  if (!shown_.time_axis) return RowLimits();
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const core::ChartTrack& track : tracks_) {
    if (track.keys.empty()) continue;
    low = std::min(low, track.keys.front());
    high = std::max(high, track.keys.back());
  }
  if (low > high) return QCPRange(0, 60);
  // A margin for the bars at both ends, and a minute's view of a single beacon (or a record's
  // room on each side, when the keys are record numbers).
  const double pad = std::max((high - low) * 0.02, record_keys_ ? 1.0 : 30.0);
  return QCPRange(low - pad, high + pad);
}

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

bool ChartView::SameChartGrown(const core::ChartDescription& chart) const {
  // Descriptions that did not come from records (no rows looked at) are always new charts.
  return chart.filled_from.rows > 0 && shown_.filled_from.rows > 0 &&
         chart.filled_from.channels == shown_.filled_from.channels &&
         chart.filled_from.store_generation == shown_.filled_from.store_generation &&
         chart.filter == shown_.filter && chart.time_axis == shown_.time_axis &&
         chart.type == shown_.type && chart.row_count >= shown_.row_count;
}

void ChartView::Render(const core::ChartDescription& chart) {
  if (chart.revision == shown_revision_) return;
  shown_revision_ = chart.revision;
  // The operator's zoom survives new records of the same chart; following the newest keeps the
  // zoomed width and moves it to the newest record.
  const QCPRange limits = KeyLimits();
  const QCPRange view = xAxis->range();
  const bool zoomed = SameChartGrown(chart) && view.size() < limits.size() * 0.999;
  const QCPRange value_view = yAxis->range();
  shown_ = chart;
  Rebuild();
  if (!zoomed) return;
  QCPRange kept = view;
  if (chart.follow_newest) {
    const double newest = KeyLimits().upper;
    kept = QCPRange(newest - view.size(), newest);
  }
  xAxis->setRange(kept);
  yAxis->setRange(value_view);
  replot();
}

QColor ChartView::SeriesColour(int series) const {
  const QColor colour = ToQColor(shown_.series_colours[series].value_or(kDefaultColours[series]));
  // ORVANIX alone keeps the colour it has beside PELIKO-5: one colour per satellite.
  if (shown_.filter == core::SatelliteFilter::kOrvanix) {
    return shown_.series_count == 1 ? kOrvanixColour : colour.lighter(150);
  }
  return colour;
}

QString ChartView::FilterSuffix() const {
  switch (shown_.filter) {
    case core::SatelliteFilter::kPeliko5:
      return QStringLiteral(" PELIKO-5");
    case core::SatelliteFilter::kOrvanix:
      return QStringLiteral(" ORVANIX");
    case core::SatelliteFilter::kBoth:
      break;
  }
  return {};
}

QColor ChartView::TrackColour(int track, int series) const {
  const std::optional<core::Satellite> satellite =
      static_cast<std::size_t>(track) < tracks_.size() ? tracks_[track].satellite : std::nullopt;
  if (satellite == core::Satellite::kOrvanix) {
    // Beside PELIKO-5: its own colour; in a group the channel's colour stays, lighter. Drawn
    // after PELIKO-5, it lets it show through where the two meet.
    QColor colour = shown_.series_count == 1 ? kOrvanixColour : SeriesColour(series).lighter(150);
    colour.setAlpha(kOverlayAlpha);
    return colour;
  }
  if (satellite == core::Satellite::kUnknown) return kUnknownSenderColour;
  return SeriesColour(series);
}

// The tracks depend on the rows alone: another channel over the same rows (the same columns,
// taken from the same store) keeps them, which at ten million rows saves a second a click.
const std::vector<core::ChartTrack>& ChartView::Tracks() {
  const bool same_rows =
      tracks_rows_.SameAs(shown_.row_records) && tracks_seconds_.SameAs(shown_.row_seconds) &&
      tracks_source_.store_generation == shown_.filled_from.store_generation &&
      tracks_source_.filter == shown_.filter && tracks_row_count_ == shown_.row_count &&
      tracks_time_axis_ == shown_.time_axis && !shown_.row_records.empty();
  if (!same_rows) {
    tracks_.clear();
    // The row axis needs no tracks to find the nearest point.
    if (shown_.time_axis) tracks_ = core::BuildTracks(shown_);
    tracks_rows_ = shown_.row_records;
    tracks_seconds_ = shown_.row_seconds;
    tracks_source_ = shown_.filled_from;
    tracks_source_.filter = shown_.filter;
    tracks_row_count_ = shown_.row_count;
    tracks_time_axis_ = shown_.time_axis;
  }
  return tracks_;
}

void ChartView::Rebuild() {
  ++rebuilds_;
  clearPlottables();  // removes their legend items too
  bars_.clear();
  lines_.clear();
  time_series_.clear();
  qDeleteAll(track_groups_);  // their bars went with the plottables
  track_groups_.clear();
  readout_->hide();
  rows_span_days_ = !shown_.time_axis && shown_.rows_span_days;
  record_keys_ = shown_.time_axis && !core::AnyRowTimed(shown_);
  PlaceCursor();
  if (!shown_.time_axis) {
    xAxis->setTicker(row_ticker_);
  } else {
    xAxis->setTicker(record_keys_ ? record_ticker_ : time_ticker_);
    xAxis->setTickLabelRotation(0);
  }
  if (shown_.time_axis) {
    AddTimeSeries();
    legend->setVisible(plottableCount() > 0);
    ShowEverything();
    return;
  }
  const int series_count = std::clamp(shown_.series_count, 0, core::kMaxSeries);
  const int rows = shown_.row_count;
  const bool bars = shown_.type == core::ChartType::kBars;
  if (rows > 0 && shown_.HasValues()) {
    for (int k = 0; k < series_count; ++k) {
      const QColor colour = SeriesColour(k);
      const QString name = LatinText(shown_.legends[k]) + FilterSuffix();
      if (bars) {
        AddBars(name, colour, series_count > 1 ? bars_group_ : nullptr);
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
  ShowEverything();
}

QCPBars* ChartView::AddBars(const QString& name, const QColor& colour, QCPBarsGroup* group) {
  auto* bars = new LayeredBars(xAxis, yAxis);
  bars->setName(name);
  bars->setBrush(colour);
  bars->setAntialiased(false);
  bars->setAntialiasedFill(false);
  if (group != nullptr) bars->setBarsGroup(group);
  bars_.push_back(bars);
  return bars;
}

void ChartView::ShowEverything() {
  ResetView();
  FillSeries();
  replot();
}

void ChartView::AddTimeSeries() {
  const std::vector<core::ChartTrack>& tracks = Tracks();
  const int series_count = std::clamp(shown_.series_count, 0, core::kMaxSeries);
  if (!shown_.HasValues()) return;
  const bool bars = shown_.type == core::ChartType::kBars;
  // The date goes into the labels once the records reach over more than one day.
  static_cast<TimeTicker*>(time_ticker_.data())->SetSpanDays(core::SpansDayChange(tracks));
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    QCPBarsGroup* group = nullptr;
    if (bars && series_count > 1) {
      group = new QCPBarsGroup(this);
      group->setSpacingType(QCPBarsGroup::stAbsolute);
      group->setSpacing(0);
      track_groups_.push_back(group);
    }
    for (int k = 0; k < series_count; ++k) {
      time_series_.push_back(TimeSeries{static_cast<int>(t), k});
      const QColor colour = TrackColour(static_cast<int>(t), k);
      QString name = LatinText(shown_.legends[k]) + FilterSuffix();
      if (tracks[t].satellite) {
        const std::string_view satellite = core::SatelliteText(*tracks[t].satellite);
        name += QLatin1Char(' ') +
                (satellite.empty() ? QStringLiteral("other") : LatinText(std::string(satellite)));
      }
      if (bars) {
        AddBars(name, colour, group);
      } else {
        QCPGraph* graph = addGraph(xAxis, yAxis);
        graph->setName(name);
        QPen pen(colour, PenPixels(shown_.pen_width));
        // In a group the channels keep their colours, so ORVANIX's lines are told by the dashes.
        if (tracks[t].satellite == core::Satellite::kOrvanix && series_count > 1) {
          pen.setStyle(Qt::DashLine);
        }
        graph->setPen(pen);
        if (tracks[t].rows.size() <= static_cast<std::size_t>(kDottedLineRows)) {
          graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, kDotPixels));
        }
        lines_.push_back(graph);
      }
    }
  }
}

void ChartView::ResetView() {
  const int rows = std::max(shown_.row_count, 1);
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  const int series_count = std::clamp(shown_.series_count, 0, core::kMaxSeries);
  const bool any = shown_.row_count > 0 && series_count > 0 && shown_.HasValues();
  for (int k = 0; any && k < series_count; ++k) {
    const core::SeriesExtremes extremes = core::SeriesReader(shown_, k).Over(0, shown_.row_count);
    low = std::min(low, extremes.low);
    high = std::max(high, extremes.high);
  }
  // No value at all, or none left to read: the records went with a new open that has not
  // drawn its chart yet.
  if (!any || !(low <= high)) low = high = 0;
  if (const std::optional<core::ChannelLimits>& limits = shown_.limits) {
    for (const std::optional<double>& bound :
         {limits->red_low, limits->yellow_low, limits->yellow_high, limits->red_high}) {
      if (!bound) continue;
      low = std::min(low, *bound);
      high = std::max(high, *bound);
    }
  }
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
  DrawLimits();
  if (shown_.time_axis) {
    xAxis->setRange(KeyLimits());
  } else {
    xAxis->setRange(0.5, rows + 0.5);
  }
}

void ChartView::ShowRecords(int first, int last) {
  const std::vector<int>& records = shown_.row_records.Items();
  const auto from = std::lower_bound(records.begin(), records.end(), first);
  const auto to = std::upper_bound(from, records.end(), last);
  if (from == to) return;
  const auto first_row = static_cast<std::size_t>(from - records.begin());
  const auto end_row = static_cast<std::size_t>(to - records.begin());
  QCPRange keys(static_cast<double>(first_row) + 0.5, static_cast<double>(end_row) + 0.5);
  if (shown_.time_axis && record_keys_) {
    keys = QCPRange(first - 0.5, last + 0.5);
  } else if (shown_.time_axis) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (std::size_t row = first_row; row < end_row && row < shown_.row_seconds.size(); ++row) {
      const double seconds = shown_.row_seconds[row];
      if (!std::isfinite(seconds)) continue;
      low = std::min(low, seconds);
      high = std::max(high, seconds);
    }
    if (low > high) return;
    // Room for the bars at both ends, and a minute's view of a single beacon.
    const double pad = std::max((high - low) * 0.02, 30.0);
    keys = QCPRange(low - pad, high + pad);
  }
  xAxis->setRange(keys);
  replot();
}

double ChartView::AxisPixels() const {
  const int axis = axisRect()->width();
  return axis > 10 ? axis : std::max(width() - 60, 10);
}

int ChartView::LabelPixels() const {
  const QString widest =
      rows_span_days_ ? QStringLiteral("0000-00-00") : QStringLiteral("00:00:00");
  return QFontMetrics(xAxis->tickLabelFont()).horizontalAdvance(widest) + kLabelGapPixels;
}

int ChartView::RowSpacing() const {
  const QCPRange range = xAxis->range();
  return core::LayOutRowLabels(shown_, range.lower, range.upper, LabelRoom()).spacing;
}

core::LabelRoom ChartView::LabelRoom() const {
  const QFontMetrics metrics(xAxis->tickLabelFont());
  // Upright labels are told apart by the height of their digits: the rows of a long chart at
  // the classic size stand some ten pixels apart, closer than whole lines of text.
  const int digits = metrics.tightBoundingRect(QStringLiteral("00:00:00")).height();
  core::LabelRoom room;
  room.axis = AxisPixels();
  room.lying_time = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + kLabelGapPixels;
  room.lying_date = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + kLabelGapPixels;
  room.upright_time = digits + kUprightGapPixels;
  // Two lines, which may sit a pixel off the centre of one.
  room.upright_date = metrics.lineSpacing() + digits + kUprightGapPixels + 1;
  return room;
}

ChartView::BarBuckets ChartView::PixelBuckets(int pixels) const {
  const QCPRange range = xAxis->range();
  const int columns = std::max(1, static_cast<int>(AxisPixels()));
  const int count = (columns + pixels - 1) / pixels;
  return {count, range.lower, range.lower + range.size() / columns * count * pixels};
}

// The rows in view (and one beyond each side, so lines run on to the edges) as bars or lines
// decimated per pixel column: what is drawn costs the same for a hundred rows or a million.
// A line of more than two points a pixel column is the zig-zag of each column's lowest and
// highest value, a band of strokes: smoothed edges and a wide pen show nothing more there and
// cost the most of any drawing (a second for a group of a million beacons), so such a line is
// drawn with the thin unsmoothed pen that Qt strokes fastest, a sparser one as chosen.
void ChartView::SmoothUnlessDense(QCPGraph& graph, std::size_t points, int columns) const {
  const bool dense = points > 2 * static_cast<std::size_t>(std::max(columns, 1));
  graph.setAntialiased(!dense);
  QPen pen = graph.pen();
  pen.setWidthF(dense ? 0.0 : PenPixels(shown_.pen_width));
  graph.setPen(pen);
}

void ChartView::FillSeries() {
  filled_pixels_ = axisRect()->width();
  if (bars_.isEmpty() && lines_.isEmpty()) return;
  if (shown_.time_axis) {
    FillTimeSeries();
    return;
  }
  const int rows = shown_.row_count;
  const QCPRange range = xAxis->range();
  const int first = std::clamp(static_cast<int>(std::floor(range.lower)) - 1, 0, rows);
  const int last = std::clamp(static_cast<int>(std::ceil(range.upper)), first, rows);
  const int columns = std::max(1, static_cast<int>(AxisPixels()));
  for (int k = 0; k < lines_.size(); ++k) {
    const LineSeries series = DecimateLine(core::SeriesReader(shown_, k), first, last, columns);
    lines_[k]->setData(QVector<double>(series.keys.begin(), series.keys.end()),
                       QVector<double>(series.values.begin(), series.values.end()), true);
    SmoothUnlessDense(*lines_[k], series.keys.size(), columns);
  }
  if (bars_.isEmpty()) return;
  const int series_count = static_cast<int>(bars_.size());
  const BarBuckets buckets = PixelBuckets(series_count);
  const double pixels_per_row = AxisPixels() / std::max(range.size(), 1e-9);
  for (int k = 0; k < series_count; ++k) {
    const BarSeries series = DecimateBars(core::SeriesReader(shown_, k), first, last, buckets.lo,
                                          buckets.hi, buckets.count);
    const double width = series.width * (series.tiled ? 1.0 : kRowBarShare) / series_count;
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

// The points in view (and for lines one beyond each side, so they run on to the edges),
// decimated per pixel column over time.
void ChartView::FillTimeSeries() {
  const QCPRange range = xAxis->range();
  const int columns = std::max(1, static_cast<int>(AxisPixels()));
  const double pixels_per_second = AxisPixels() / std::max(range.size(), 1e-9);
  const int series_count = std::max(1, shown_.series_count);
  std::size_t line = 0;
  std::size_t bar = 0;
  for (const TimeSeries& series : time_series_) {
    const core::ChartTrack& track = tracks_[static_cast<std::size_t>(series.track)];
    const std::vector<double>& keys = track.keys;
    const core::SeriesReader values(shown_, track, series.series);
    const auto lower = std::lower_bound(keys.begin(), keys.end(), range.lower);
    const auto upper = std::upper_bound(keys.begin(), keys.end(), range.upper);
    const std::size_t first = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(lower - keys.begin()) - 1));
    const std::size_t last =
        std::min(keys.size(), static_cast<std::size_t>(upper - keys.begin()) + 1);
    if (shown_.type != core::ChartType::kBars) {
      const LineSeries points = DecimateTimeLine(keys, values, first, last, range.lower,
                                                 range.upper, columns, core::kPassGapSeconds);
      QCPGraph* graph = lines_[static_cast<qsizetype>(line++)];
      graph->setData(QVector<double>(points.keys.begin(), points.keys.end()),
                     QVector<double>(points.values.begin(), points.values.end()), true);
      SmoothUnlessDense(*graph, points.keys.size(), columns);
      continue;
    }
    const BarBuckets buckets = PixelBuckets(series_count);
    // Only the points in view: one beyond an edge would be put into the edge's column, a bar
    // where nothing was heard (a pause running past the edge).
    const BarSeries points = DecimateTimeBars(
        keys, values, static_cast<std::size_t>(lower - keys.begin()),
        static_cast<std::size_t>(upper - keys.begin()), buckets.lo, buckets.hi, buckets.count);
    QCPBars* plot = bars_[static_cast<qsizetype>(bar++)];
    plot->setData(QVector<double>(points.keys.begin(), points.keys.end()),
                  QVector<double>(points.values.begin(), points.values.end()), true);
    double width = 0;  // in pixels
    if (points.tiled) {
      // The bars of a group share their span, edge to edge, as on the row axis.
      plot->setWidthType(QCPBars::wtPlotCoords);
      plot->setWidth(points.width / series_count);
      width = points.width / series_count * pixels_per_second;
    } else {
      // As wide as the nearest neighbours allow, so bars of one pass never overlap.
      double spacing = series_count;
      for (std::size_t i = 1; i < points.keys.size(); ++i) {
        const double step = (points.keys[i] - points.keys[i - 1]) * pixels_per_second;
        if (step > 0) spacing = std::min(spacing, step);
      }
      width = std::clamp(spacing * kRowBarShare / series_count, 1.0, kMaxTimeBarPixels);
      plot->setWidthType(QCPBars::wtAbsolute);
      plot->setWidth(width);
    }
    if (width < kOutlinedBarPixels) {
      plot->setPen(Qt::NoPen);
    } else {
      plot->setPen(
          QPen(TrackColour(series.track, series.series).darker(150), PenPixels(shown_.pen_width)));
    }
  }
}

std::optional<core::ChartPoint> ChartView::PointAt(QPointF position) {
  const QCPRange keys = xAxis->range();
  const QCPRange values = yAxis->range();
  const double key_pixels = AxisPixels() / std::max(keys.size(), 1e-12);
  const double value_pixels = axisRect()->height() / std::max(values.size(), 1e-12);
  return core::NearestPoint(shown_, Tracks(), xAxis->pixelToCoord(position.x()),
                            yAxis->pixelToCoord(position.y()), key_pixels, value_pixels);
}

QString ChartView::Readout() const { return readout_->isVisible() ? readout_->text() : QString(); }

void ChartView::ShowReadout(QPointF position) {
  const std::optional<core::ChartPoint> point =
      axisRect()->rect().contains(position.toPoint()) ? PointAt(position) : std::nullopt;
  const bool near =
      point && std::fabs(xAxis->coordToPixel(point->key) - position.x()) <= kReadoutPixels;
  if (!near) {
    readout_->hide();
    return;
  }
  readout_->setText(LatinText(core::PointReadout(shown_, *point)));
  readout_->adjustSize();
  // Beside the pointer, inside the plot, on the side away from the point.
  const QRect plot = axisRect()->rect();
  int x = static_cast<int>(position.x()) + 12;
  if (x + readout_->width() > plot.right())
    x = static_cast<int>(position.x()) - 12 - readout_->width();
  const int y = std::max(plot.top(), static_cast<int>(position.y()) - readout_->height() - 8);
  readout_->move(std::max(plot.left(), x), y);
  readout_->show();
  readout_->raise();
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  press_position_ = event->position();
  QCustomPlot::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
  QCustomPlot::mouseMoveEvent(event);
  if (event->buttons() == Qt::NoButton) {
    ShowReadout(event->position());
  } else {
    readout_->hide();
  }
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
  QCustomPlot::mouseReleaseEvent(event);
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     (event->position() - press_position_).manhattanLength() < kClickPixels;
  pressed_ = false;
  if (!click || !axisRect()->rect().contains(event->position().toPoint())) return;
  if (const std::optional<core::ChartPoint> point = PointAt(event->position())) {
    emit RecordClicked(shown_.RecordOfRow(point->row));
  }
}

void ChartView::wheelEvent(QWheelEvent* event) {
  // Over an axis QCustomPlot zooms that axis alone already; Ctrl keeps the value axis still
  // anywhere.
  const bool time_only = event->modifiers().testFlag(Qt::ControlModifier);
  if (time_only) axisRect()->setRangeZoom(Qt::Horizontal);
  QCustomPlot::wheelEvent(event);
  if (time_only) axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
  // The read-out named the point under the pointer before the zoom; after it, another one.
  ShowReadout(event->position());
}

void ChartView::leaveEvent(QEvent* event) {
  readout_->hide();
  QCustomPlot::leaveEvent(event);
}

void ChartView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(tr("Save chart as..."), this, &ChartView::SaveRequested);
  menu.addAction(tr("Show everything"), this, &ChartView::ShowEverything);
  menu.exec(event->globalPos());
}

QString ChartView::SaveFilter() {
  return QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
}

std::string ChartView::SaveTo(const QString& path, const QString& title) {
  if (QFileInfo::exists(path)) return "it exists already and is never replaced";
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf") &&
      suffix != QLatin1String("svg")) {
    return "the name must end in .png, .svg or .pdf";
  }
  // The title goes into a row of its own above the legend for the file, and out again after.
  QCPTextElement* heading = nullptr;
  if (!title.isEmpty()) {
    plotLayout()->insertRow(0);
    heading = new QCPTextElement(this, title, font());
    plotLayout()->addElement(0, 0, heading);
    plotLayout()->setRowStretchFactor(0, 0.001);
  }
  const std::string failure =
      SaveFile(path, suffix, title.isEmpty() ? LatinText(shown_.legends[0]) : title);
  if (heading != nullptr) {
    plotLayout()->remove(heading);
    plotLayout()->simplify();
    replot();
  }
  return failure;
}

std::string ChartView::SaveFile(const QString& path, const QString& suffix, const QString& title) {
  bool saved = false;
  if (suffix == QLatin1String("png")) {
    saved = savePng(path, width(), height());
  } else if (suffix == QLatin1String("pdf")) {
    saved = savePdf(path, width(), height());
  } else if (suffix == QLatin1String("svg")) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size());
    svg.setViewBox(rect());
    svg.setTitle(title);
    QCPPainter painter;
    saved = painter.begin(&svg);
    if (saved) {
      toPainter(&painter, width(), height());
      saved = painter.end();
    }
  }
  if (!saved || !QFileInfo::exists(path)) return "it could not be written";
  return {};
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  pressed_ = false;  // the release that ends the double-click is no click
  ShowEverything();
  emit ViewReset();
}

}  // namespace ui
