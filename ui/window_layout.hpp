#pragma once
// WindowLayout: where the main window's stretching controls go for a client area of any size.
// At the classic size (737 x 753) every control sits where it always has; a larger window gives
// its extra width to the tabs, the chart and the status line, and its extra height to the chart,
// while the split handle between the tabs and the chart moves height from one to the other (the
// frame log on the ASCII tab grows with the tabs; the value grid grows in width, see
// value_grid_layout.hpp). A smaller window takes the chart down to kMinChartHeight, where its
// plot keeps at least 120 pixels inside the axes; the tabs keep the whole value grid and the
// message frame. Below kMinClientHeight the client area stops shrinking: the window shows it in
// a scrolling view, down to kMinViewHeight, so nothing overlaps on a 1366 x 768 screen or an
// 800 x 600 one (1600 x 1200 at 2x) whatever the panels and the status bar take.
//
// The record counter is as wide as its text needs (at least the classic 65 pixels), growing to
// the left at the status line's expense: "#1000000 / 1000000" is never cut.

#include <QRect>
#include <QSize>

#include "ui/value_grid_layout.hpp"

namespace ui {

inline constexpr int kClassicTabsHeight = 321;
inline constexpr int kClassicChartHeight = 329;  // the chart frame
// The tab strip, the whole value grid and the message frame.
inline constexpr int kMinTabsHeight = kClassicTabsHeight;
// The frame, the legend's two rows and the time axis' two-line labels around a 120-pixel plot.
inline constexpr int kMinChartHeight = 250;
inline constexpr int kClassicCounterWidth = 65;
// Above the tabs, the handle, the labels, below the chart and the status row: 650 of 753 are
// the tabs' and the chart's.
inline constexpr int kFixedHeight = 32 + 7 + 24 + 7 + 33;
inline constexpr int kMinClientWidth = 737;
inline constexpr int kMinClientHeight = kFixedHeight + kMinTabsHeight + kMinChartHeight;
// The least height of the view that scrolls over the client area.
inline constexpr int kMinViewHeight = 240;

struct WindowLayout {
  // In the client area.
  QRect tabs, split_handle, address, satellite, obc_time, rx_time, chart_frame, screenshot,
      status_line, counter, navigator;
  // In the tabs: the tab strip, the panel, the pages, the message frame and its text, and the
  // frame log's frame.
  QRect tab_strip, tab_panel, tab_page, message_frame, message_text, log_frame;
  // In the chart frame.
  QRect chart, chart_style;
  ValueGridLayout value_grid;
};

// `tabs_height`: the height the operator gave the tabs with the split handle (the classic 321
// unless moved); the layout keeps it where the window leaves room. `counter_text_width`: the
// pixels the counter's text needs.
WindowLayout LayOutWindow(QSize client, int tabs_height, int counter_text_width);

// The tabs' height after the handle was dragged by `delta` pixels, within what `client` allows.
int DraggedTabsHeight(QSize client, int tabs_height, int delta);

}  // namespace ui
