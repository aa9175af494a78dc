#include "ui/watch_table.hpp"

#include <QHeaderView>

namespace ui {

void SetUpWatchTable(QTableView& table, std::span<const char* const> widest) {
  table.setSelectionBehavior(QAbstractItemView::SelectRows);
  table.setEditTriggers(QAbstractItemView::NoEditTriggers);
  table.setAlternatingRowColors(true);
  table.setWordWrap(false);
  table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + 4);
  table.verticalHeader()->hide();
  table.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table.horizontalHeader()->setStretchLastSection(true);
  for (std::size_t c = 0; c < widest.size(); ++c) {
    table.setColumnWidth(static_cast<int>(c),
                         table.fontMetrics().horizontalAdvance(QLatin1String(widest[c])) + 16);
  }
}

QVariant ColumnTitle(std::span<const std::string_view> titles, int section,
                     Qt::Orientation orientation, int role) {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
      static_cast<std::size_t>(section) >= titles.size()) {
    return {};
  }
  const std::string_view title = titles[static_cast<std::size_t>(section)];
  return QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
}

}  // namespace ui
