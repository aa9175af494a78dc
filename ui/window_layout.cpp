#include "ui/window_layout.hpp"

#include <algorithm>

namespace ui {

namespace {

// The tabs' height that `client` leaves, kept between their minimum and what leaves the chart
// its minimum.
int TabsHeightFor(QSize client, int tabs_height) {
  const int flexible = client.height() - kFixedHeight;
  const int most = std::max(kMinTabsHeight, flexible - kMinChartHeight);
  return std::clamp(tabs_height, kMinTabsHeight, most);
}

}  // namespace

int DraggedTabsHeight(QSize client, int tabs_height, int delta) {
  return TabsHeightFor(client, TabsHeightFor(client, tabs_height) + delta);
}

WindowLayout LayOutWindow(QSize client, int tabs_height, int counter_text_width) {
  const int extra_width = std::max(client.width(), kMinClientWidth) - kMinClientWidth;
  const int height = std::max(client.height(), kMinClientHeight);
  const int tabs = TabsHeightFor(QSize(client.width(), height), tabs_height);
  const int chart = height - kFixedHeight - tabs;
  const int tabs_extra = tabs - kClassicTabsHeight;
  const int chart_extra = chart - kClassicChartHeight;
  const int labels_y = 32 + tabs + 7;
  const int chart_y = labels_y + 24;
  const int status_y = chart_y + chart + 7;

  WindowLayout l;
  l.address = QRect(488 + extra_width, 8, 233, 17);
  l.tabs = QRect(8, 32, 721 + extra_width, tabs);
  l.split_handle = QRect(8, 32 + tabs, 721 + extra_width, 7);
  l.satellite = QRect(16, labels_y, 137, 17);
  l.obc_time = QRect(168, labels_y, 265, 17);
  l.rx_time = QRect(440 + extra_width, labels_y, 281, 17);
  l.chart_frame = QRect(8, chart_y, 721 + extra_width, chart);
  l.screenshot = QRect(8, status_y, 33, 21);
  const int counter_width = std::max(kClassicCounterWidth, counter_text_width);
  const int counter_right = 633 + extra_width;
  l.counter = QRect(counter_right - counter_width, status_y, counter_width, 19);
  l.status_line = QRect(48, status_y, l.counter.left() - 15 - 48, 19);
  l.navigator = QRect(640 + extra_width, status_y, 89, 25);

  l.tab_strip = QRect(0, 0, 721 + extra_width, 21);
  l.tab_panel = QRect(0, 20, 721 + extra_width, tabs - 20);
  l.tab_page = QRect(0, 0, 721 + extra_width, tabs);
  l.message_frame = QRect(8, 240, 705 + extra_width, 73);
  l.message_text = QRect(8, 48, 689 + extra_width, 17);
  l.log_frame = QRect(8, 24, 705 + extra_width, 289 + tabs_extra);

  l.chart = QRect(8, 16, 705 + extra_width, 305 + chart_extra);
  l.chart_style = QRect(672 + extra_width, 304 + chart_extra, 25, 17);
  l.value_grid = LayOutValueGrid(client.width());
  return l;
}

}  // namespace ui
