#pragma once
// AlarmListView: the "Alarms" tab, every alarm of the records held, newest first: time,
// satellite, channel, value, old and new level, the levels in their colours. The table reads
// core::AlarmMonitor::Alarms() through a model and asks core::AlarmColumns for the texts of the
// rows in view only, so 100,000 alarms cost what 20 do. New alarms come in at the top; the rows
// the operator looks at further down stay where they are. A click on a row goes to the record
// that made the alarm (a stale change has none). The Value column widens to show its texts
// whole ("no beacon for 95 s (period 30 s)").

#include <QAbstractTableModel>
#include <QTableView>
#include <string>

#include "core/session.hpp"

namespace ui {

class AlarmListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit AlarmListModel(const core::Session& session, QObject* parent = nullptr);

  // Takes in what changed in the alarm list since the last call; whether anything did.
  bool Refresh();
  // The record that made the alarm of a row, 0 when none did (stale, fresh) or no such row.
  int RecordAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  // The alarm of a row: row 0 is the newest.
  const core::Alarm& AlarmAt(int row) const;

  const core::Session& session_;
  int shown_ = 0;
  // The oldest and newest alarms shown, to tell alarms added at the end from a new list.
  core::Alarm oldest_;
  core::Alarm newest_;
};

class AlarmListView final : public QTableView {
  Q_OBJECT

 public:
  explicit AlarmListView(const core::Session& session, QWidget* parent = nullptr);

  void Refresh();
  const AlarmListModel& Model() const { return *model_; }

 signals:
  void AlarmChosen(int record);

 private:
  AlarmListModel* model_;
};

}  // namespace ui
