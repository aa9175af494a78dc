#pragma once
// What the window's Alarms and Passes tables share: whole rows selected and nothing edited,
// rows of one height (so a view never measures the rows it does not show), each column as wide
// as its usual text at any font size, and the header texts from the core's column titles.

#include <QTableView>
#include <QVariant>
#include <span>
#include <string_view>

namespace ui {

// `widest` holds one usual text per column.
void SetUpWatchTable(QTableView& table, std::span<const char* const> widest);

// The header text of `section` from `titles`; nothing for any other role or orientation.
QVariant ColumnTitle(std::span<const std::string_view> titles, int section,
                     Qt::Orientation orientation, int role);

}  // namespace ui
