#include "ui/alarm_list_view.hpp"

#include <QHeaderView>

#include "core/alarm_columns.hpp"
#include "core/rgb.hpp"
#include "ui/watch_table.hpp"

namespace ui {

namespace {

bool SameAlarm(const core::Alarm& a, const core::Alarm& b) {
  return a.record == b.record && a.rx_time == b.rx_time && a.change == b.change;
}

QString Latin(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The level columns take the level's colour, as the value fields do.
QVariant LevelBrush(core::Level level) {
  switch (level) {
    case core::Level::kYellow:
      return QColor(core::kLevelYellow.r, core::kLevelYellow.g, core::kLevelYellow.b);
    case core::Level::kRed:
      return QColor(core::kLevelRed.r, core::kLevelRed.g, core::kLevelRed.b);
    case core::Level::kNormal:
      break;
  }
  return {};
}

constexpr int kValueColumn = 3;
constexpr int kOldLevelColumn = 4;
constexpr int kNewLevelColumn = 5;

}  // namespace

AlarmListModel::AlarmListModel(const core::Session& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {}

const core::Alarm& AlarmListModel::AlarmAt(int row) const {
  const std::vector<core::Alarm>& alarms = session_.alarms.Alarms();
  return alarms[alarms.size() - 1 - static_cast<std::size_t>(row)];
}

int AlarmListModel::RecordAt(int row) const {
  if (row < 0 || row >= shown_ || static_cast<std::size_t>(row) >= session_.alarms.Alarms().size())
    return 0;
  return AlarmAt(row).record;
}

bool AlarmListModel::Refresh() {
  const std::vector<core::Alarm>& alarms = session_.alarms.Alarms();
  const int count = static_cast<int>(alarms.size());
  if (count == shown_ && (count == 0 || SameAlarm(alarms.back(), newest_))) return false;
  // Alarms added after the ones shown go in above them; anything else (an open command
  // starting afresh, the oldest alarms let go) is a new list.
  const bool grown = shown_ > 0 && count > shown_ && SameAlarm(alarms.front(), oldest_) &&
                     SameAlarm(alarms[static_cast<std::size_t>(shown_ - 1)], newest_);
  if (grown) {
    beginInsertRows({}, 0, count - shown_ - 1);
    shown_ = count;
    endInsertRows();
  } else {
    beginResetModel();
    shown_ = count;
    endResetModel();
  }
  if (count > 0) {
    oldest_ = alarms.front();
    newest_ = alarms.back();
  }
  return true;
}

int AlarmListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int AlarmListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : core::kAlarmColumnCount;
}

QVariant AlarmListModel::data(const QModelIndex& index, int role) const {
  // The monitor may have moved on since the last Refresh (an open command empties it and reads
  // while the window paints): rows beyond its alarms show nothing until then.
  if (!index.isValid() || index.row() >= shown_ ||
      static_cast<std::size_t>(index.row()) >= session_.alarms.Alarms().size()) {
    return {};
  }
  const core::Alarm& alarm = AlarmAt(index.row());
  if (role == Qt::DisplayRole) {
    const core::AlarmRow row = core::AlarmColumns(alarm, session_.date_format);
    return Latin(row[static_cast<std::size_t>(index.column())]);
  }
  const bool level_column = index.column() == kOldLevelColumn || index.column() == kNewLevelColumn;
  // Only a level change has level colours; stale and fresh keep the theme's.
  if (!level_column || alarm.kind != core::AlarmKind::kLevel) return {};
  const QVariant brush =
      LevelBrush(index.column() == kOldLevelColumn ? alarm.change.from : alarm.change.to);
  if (role == Qt::BackgroundRole) return brush;
  if (role == Qt::ForegroundRole && brush.isValid()) {
    return QColor(Qt::black);  // on the level colours, whatever the theme's text colour
  }
  return {};
}

QVariant AlarmListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return ColumnTitle(core::kAlarmColumnTitles, section, orientation, role);
}

AlarmListView::AlarmListView(const core::Session& session, QWidget* parent)
    : QTableView(parent), model_(new AlarmListModel(session, this)) {
  setModel(model_);
  static constexpr const char* kWidest[core::kAlarmColumnCount] = {"2022-07-20 10:00:00.000 UTC",
                                                                   "PELIKO-5",
                                                                   "OBDH Temperature",
                                                                   "-12345.5",
                                                                   "Old level",
                                                                   "New level"};
  SetUpWatchTable(*this, kWidest);
  connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
    const int record = model_->RecordAt(index.row());
    if (index.isValid() && record > 0) emit AlarmChosen(record);
  });
}

void AlarmListView::Refresh() {
  if (!model_->Refresh()) return;
  // Wider only, never narrower than the operator or the first texts made it.
  const int wanted = sizeHintForColumn(kValueColumn);
  if (wanted > columnWidth(kValueColumn)) setColumnWidth(kValueColumn, wanted);
}

}  // namespace ui
