#include "ui/pass_table_view.hpp"

#include <QHeaderView>
#include <algorithm>

#include "ui/watch_table.hpp"

namespace ui {

namespace {

constexpr int kCountColumns = 3;  // beacons onwards: numbers, aligned right

}  // namespace

PassTableModel::PassTableModel(const core::Session& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {}

void PassTableModel::Refresh() {
  if (!passes_.CatchUp(session_)) return;
  // A pass seldom ends or begins, but the open ones change with every beacon: the few rows of a
  // table of passes are simply read again.
  beginResetModel();
  shown_ = passes_.Count();
  endResetModel();
}

void PassTableModel::SetPassGap(double gap_seconds) {
  beginResetModel();
  passes_ = core::PassList(gap_seconds);
  shown_ = 0;
  endResetModel();
}

const core::ListedPass& PassTableModel::PassAt(int row) const {
  return passes_.At(passes_.Count() - 1 - row);
}

int PassTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int PassTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : core::kPassColumnCount;
}

QVariant PassTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= std::min(shown_, passes_.Count())) return {};
  if (role == Qt::DisplayRole) {
    const auto columns = core::PassColumns(PassAt(index.row()).summary);
    const std::string& text = columns[static_cast<std::size_t>(index.column())];
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  }
  if (role == Qt::TextAlignmentRole && index.column() >= kCountColumns) {
    return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role == Qt::ToolTipRole) {
    const core::ListedPass& pass = PassAt(index.row());
    return QStringLiteral("Records %1 to %2: click to show them")
        .arg(pass.first_record)
        .arg(pass.last_record);
  }
  return {};
}

QVariant PassTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return ColumnTitle(core::kPassColumnTitles, section, orientation, role);
}

PassTableView::PassTableView(const core::Session& session, QWidget* parent)
    : QTableView(parent), model_(new PassTableModel(session, this)) {
  setModel(model_);
  static constexpr const char* kWidest[core::kPassColumnCount] = {"PELIKO-5",
                                                                  "2022-07-20 10:00:00",
                                                                  "2022-07-20 10:00:00",
                                                                  "Beacons",
                                                                  "Expected",
                                                                  "Complete (%)",
                                                                  "Resets",
                                                                  "Alarms",
                                                                  "Sources"};
  SetUpWatchTable(*this, kWidest);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (!index.isValid() || index.row() >= model_->rowCount()) return;
    const core::ListedPass& pass = model_->PassAt(index.row());
    emit PassChosen(pass.first_record, pass.last_record);
  });
}

}  // namespace ui
