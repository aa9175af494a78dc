#pragma once
// SourcesDialog: every receiver of the live client at a glance, for a station with more than one
// (conf.ini's SOURCE lines). One row per source: its name, its state, the pass it is in (since
// when, beacons), the frames another source had brought already, and the last failure with its
// reason, so an operator sees which antenna or TNC is away and why while the lamp stays green
// for the others. The rows follow every state change at once and the counts once a second.
//   127.0.0.1:8001 | Connected | since 2022-07-20 10:11:12 UTC, 37 beacons | 0  |
//   /dev/ttyUSB0   | Error     |                                           | 12 | cannot open
//                                                                   /dev/ttyUSB0: no such device
// Clicking the connection lamp opens it (AttachSourcesDialog). The dialog widens to show every
// column whole, the last failure included, as far as the screen allows.

#include <QDialog>
#include <QTimer>
#include <QTreeWidget>

#include "live/live_client.hpp"

namespace ui {

class SourcesDialog final : public QDialog {
  Q_OBJECT

 public:
  enum Column { kName, kState, kPass, kDuplicates, kLastFailure, kColumns };

  explicit SourcesDialog(live::LiveClient& client, QWidget* parent = nullptr);

  // Shows every source's state as it is now.
  void Refresh();
  const QTreeWidget& Rows() const { return rows_; }

 private:
  void FitColumns();

  live::LiveClient& client_;
  QTreeWidget rows_;
  QTimer counts_timer_;
};

// With more than one source, a click on the window's connection lamp opens the dialog.
void AttachSourcesDialog(live::LiveClient& client, QWidget& window);

}  // namespace ui
