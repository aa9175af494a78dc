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

#include <qcustomplot.h>

#include <cstdint>

#include "core/chart_description.hpp"

namespace ui {

// Twips to pixels: 15 twips to a pixel; below one pixel a hairline (width 0, one device pixel).
double PenPixels(int twips);

class ChartView final : public QCustomPlot {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);

  // Draws `chart` unless its revision is the one on screen already.
  void Render(const core::ChartDescription& chart);

  // Every row and the whole value range in view again.
  void ResetView();

  // Keeps the plot clear of a control lying over the chart's lower right corner (the chart
  // style box), so that the last row label is never under it.
  void ReserveCorner(int width);

  // The widest view the operator can zoom out to: all rows, and the value range with margin.
  QCPRange RowLimits() const;
  QCPRange ValueLimits() const { return value_limits_; }

  // What is on screen, for whoever needs to know (tests among them).
  const core::ChartDescription& Shown() const { return shown_; }
  int Rebuilds() const { return rebuilds_; }
  // Rows between two labels for the rows in view: the description's spacing for the whole
  // chart, the same rule applied to the rows in view after zooming.
  int RowSpacing() const;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Rebuild();
  void FillSeries();
  void UpdateRowAxis();
  void KeepWithin(QCPAxis* axis, const QCPRange& limits);
  double AxisPixels() const;
  int LabelPixels() const;
  QColor SeriesColour(int series) const;

  core::ChartDescription shown_;
  QCPRange value_limits_{0, 1};
  int reserved_corner_ = 0;
  std::uint64_t shown_revision_ = 0;
  int rebuilds_ = 0;
  QVector<QCPBars*> bars_;
  QVector<QCPGraph*> lines_;
  QCPBarsGroup* bars_group_ = nullptr;  // places the bars of a group side by side
};

}  // namespace ui
