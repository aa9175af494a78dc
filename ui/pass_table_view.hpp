#pragma once
// PassTableView: the "Passes" tab, one row per pass of the records held, newest first:
// satellite, start and end (UTC), beacons heard and expected, completeness, resets and alarms
// (core::PassList, core::PassColumns). A click on a pass names its first and last record
// (PassChosen), where the window takes the chart's view and the navigator.

#include <QAbstractTableModel>
#include <QTableView>

#include "core/pass_list.hpp"
#include "core/session.hpp"

namespace ui {

class PassTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit PassTableModel(const core::Session& session, QObject* parent = nullptr);

  // Takes in the records added since the last call.
  void Refresh();
  // The gap that ends a pass (conf.ini's PASS_GAP_MIN): the passes are worked out again.
  void SetPassGap(double gap_seconds);
  // The pass of a row: row 0 is the newest.
  const core::ListedPass& PassAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const core::Session& session_;
  core::PassList passes_;
  int shown_ = 0;
};

class PassTableView final : public QTableView {
  Q_OBJECT

 public:
  explicit PassTableView(const core::Session& session, QWidget* parent = nullptr);

  void Refresh() { model_->Refresh(); }
  void SetPassGap(double gap_seconds) { model_->SetPassGap(gap_seconds); }
  const PassTableModel& Model() const { return *model_; }

 signals:
  void PassChosen(int first_record, int last_record);

 private:
  PassTableModel* model_;
};

}  // namespace ui
