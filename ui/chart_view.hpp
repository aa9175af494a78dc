#pragma once
// ChartView: draws a core::ChartDescription with QCustomPlot, as bars or lines over one row per
// record. Pen widths come in the chart's old width units, twips (15 to a pixel): 30 is a 2-pixel
// line and 1, less than a pixel, a hairline. Rows are labelled by the description's rule;
// the operator zooms and pans the value axis and the rows with the mouse wheel and by dragging,
// never beyond all rows and the value range with its margin, and a double-click shows
// everything again. With more rows than pixel columns, bars are drawn one per column holding
// the extremes of its rows, and lines through at most four rows a column that keep its extremes
// (see bar_decimation.hpp), so drawing costs the same for a hundred rows or a million. A line over
// few rows marks each record with a dot, so that a chart of one record shows it. The legend sits in
// a row of its own above the plot, where it hides no data.
//
// On top of that, for exploring: the description may ask for a time axis (keys are reception
// times, labelled by date and time; pauses between passes stay gaps; one series per satellite
// when both are shown); pointing at the chart shows a read-out of the nearest point; a click on
// a point names its record (RecordClicked); the wheel over an axis zooms that axis alone and
// Ctrl+wheel zooms time alone; the context menu saves the chart as PNG, SVG or PDF.
//
// A chart of one channel with limits shows them: a dashed line at each bound (dark yellow for
// the yellow bounds, red for the red ones) and light bands over the yellow and the red ranges,
// under the data; the value range takes the bounds in, so that every line is in sight. The value
// axis has as many labels as its height gives room for (ValueTickCount), so that a low plot on a
// small screen never stacks them.

#include <qcustomplot.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/chart_description.hpp"
#include "core/chart_labels.hpp"
#include "core/chart_points.hpp"
#include "core/series_reader.hpp"

class QLabel;

namespace ui {

// Twips to pixels: 15 twips to a pixel; below one pixel a hairline (width 0, one device pixel).
double PenPixels(int twips);

// The ticks the value axis asks for on a plot `plot_pixels` high with labels `label_pixels`
// high: at most the classic five, fewer where the labels would come closer than about three of
// their heights (the axis may round the step down and give half as many ticks again).
int ValueTickCount(int plot_pixels, int label_pixels);

class ChartView final : public QCustomPlot {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);

  // Draws `chart` unless its revision is the one on screen already.
  void Render(const core::ChartDescription& chart);

  // Every row and the whole value range in view again.
  void ResetView();
  // The key axis over the rows of records `first` to `last` (a pass), with a little room on
  // each side; the view stays as it is when no row of them is shown (a satellite the filter
  // hides).
  void ShowRecords(int first, int last);

  // A vertical line at the record the window shows (0: none); no line while the chart has no
  // row of that record (a satellite the filter hides). A zoomed view that does not show the
  // record moves to it, keeping its width.
  void SetCursorRecord(int record);
  // Where the line stands on the key axis, if it is drawn.
  std::optional<double> CursorKey() const;

  // Keeps the plot clear of a control lying over the chart's lower right corner (the chart
  // style box), so that the last row label is never under it.
  void ReserveCorner(int width);

  // The widest view the operator can zoom out to: all rows, and the value range with margin.
  QCPRange RowLimits() const;
  // The same along the key axis, whichever it is: rows, or the reception times with a margin.
  QCPRange KeyLimits() const;
  QCPRange ValueLimits() const { return value_limits_; }

  // What is on screen, for whoever needs to know (tests among them).
  const core::ChartDescription& Shown() const { return shown_; }
  int Rebuilds() const { return rebuilds_; }
  // Rows between two labels for the rows in view: the description's spacing for the whole
  // chart, the same rule applied to the rows in view after zooming.
  int RowSpacing() const;
  // The room the key axis' labels have, in pixels, as the core lays them out.
  core::LabelRoom LabelRoom() const;
  bool RowsSpanDays() const { return rows_span_days_; }

  // The point nearest to a position on the widget, if the chart has any.
  std::optional<core::ChartPoint> PointAt(QPointF position);
  // The read-out of the point last pointed at; empty when none is shown.
  QString Readout() const;
  // Writes the chart as PNG, SVG or PDF, by the name's extension: "" or the reason it failed.
  // An existing file is never replaced. A `title` is written above the chart in the file (and
  // as the SVG's title) only, not on screen.
  std::string SaveTo(const QString& path, const QString& title = {});
  // The formats SaveTo writes, as a file dialog filter.
  static QString SaveFilter();

 signals:
  // The operator clicked a point: the record it stands for.
  void RecordClicked(int record);
  // The operator asked to save the chart (context menu).
  void SaveRequested();
  // A double-click showed everything again; its first click, which came before, was no pick.
  void ViewReset();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Rebuild();
  std::string SaveFile(const QString& path, const QString& suffix, const QString& title);
  void AddTimeSeries();
  QCPBars* AddBars(const QString& name, const QColor& colour, QCPBarsGroup* group);
  void ShowEverything();
  void SmoothUnlessDense(QCPGraph& graph, std::size_t points, int columns) const;
  void FillSeries();
  // The keys in view cut into buckets of `pixels` whole pixels each from the plot's left edge
  // (a group's bars a pixel each), the last reaching past the right edge where the plot's width
  // is no multiple of them.
  struct BarBuckets {
    int count = 1;
    double lo = 0;
    double hi = 1;
  };
  BarBuckets PixelBuckets(int pixels) const;
  void FillTimeSeries();
  void ShowReadout(QPointF position);
  const std::vector<core::ChartTrack>& Tracks();
  QColor TrackColour(int track, int series) const;
  // Whether a new drawing is the chart on screen with more records (a live frame): the
  // operator's zoom then stays.
  bool SameChartGrown(const core::ChartDescription& chart) const;
  void KeepWithin(QCPAxis* axis, const QCPRange& limits);
  double AxisPixels() const;
  int LabelPixels() const;
  QColor SeriesColour(int series) const;
  // " ORVANIX" when the chart shows that satellite alone, for the legend; "" for both.
  QString FilterSuffix() const;

  core::ChartDescription shown_;
  QCPRange value_limits_{0, 1};
  int reserved_corner_ = 0;
  std::uint64_t shown_revision_ = 0;
  int rebuilds_ = 0;
  int filled_pixels_ = 0;  // the plot's width when the series were last cut into columns
  QVector<QCPBars*> bars_;
  QVector<QCPGraph*> lines_;
  QCPBarsGroup* bars_group_ = nullptr;  // places the bars of a group side by side
  QSharedPointer<QCPAxisTicker> row_ticker_;
  QSharedPointer<QCPAxisTicker> time_ticker_;
  QSharedPointer<QCPAxisTicker> record_ticker_;  // the time axis of records without times
  bool rows_span_days_ = false;                  // the row labels carry their dates
  bool record_keys_ = false;                     // the time axis counts records

  // The time axis: one plottable per track and series, with its values in the track's order.
  struct TimeSeries {
    int track = 0;
    int series = 0;
  };
  std::vector<TimeSeries> time_series_;
  QVector<QCPBarsGroup*> track_groups_;
  // The tracks of the time axis, built on the first need and kept while the rows stay: the row
  // columns they were built from (held, so that no new column can take their place unnoticed),
  // their store and filter, the row count and the axis.
  std::vector<core::ChartTrack> tracks_;
  core::SharedColumn<int> tracks_rows_;
  core::SharedColumn<double> tracks_seconds_;
  core::ChartDescription::RowSource tracks_source_;
  int tracks_row_count_ = -1;
  bool tracks_time_axis_ = false;

  void PlaceCursor();
  void BringCursorIntoView();
  // The limit lines and bands of the description (none without limits).
  void DrawLimits();
  void AddLimitBand(double low, double high, const QColor& colour);
  void AddLimitLine(double value, const QColor& colour);

  QVector<QCPAbstractItem*> limit_items_;

  QCPItemStraightLine* cursor_ = nullptr;
  int cursor_record_ = 0;

  QLabel* readout_ = nullptr;
  QPointF press_position_;
  bool pressed_ = false;
};

}  // namespace ui
