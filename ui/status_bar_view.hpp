#pragma once
// StatusBarView: the window's status bar in sections, below the classic client area: the live
// sources, the outputs and the limits, each one line of the station's status
// (core/station_status.hpp) with its details a line each in its tooltip, drawn in the failure
// colour while it reports a problem. A section with nothing to say is hidden; a line longer than
// its room ends in an ellipsis, and its tooltip still has it whole.
//   | 2 of 3 connected, 157 beacons; cannot connect to ... | SiDS 412 sent, 0 waiting | ... |

#include <QColor>
#include <QWidget>
#include <array>

#include "core/station_status.hpp"

class QStatusBar;

namespace ui {

// One section: a line that gives up its end before its room.
class StatusSectionLabel final : public QWidget {
 public:
  explicit StatusSectionLabel(QWidget* parent = nullptr);

  void Show(const core::StatusSection& section, const QColor& text_colour);
  const QString& Text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class StatusBarView final {
 public:
  // `problem` is the colour of a section that reports a problem.
  StatusBarView(QStatusBar* bar, QColor problem);

  void Render(const core::StationStatus& status);

 private:
  QColor problem_;
  std::array<StatusSectionLabel*, 3> sections_{};  // sources, outputs, limits
};

}  // namespace ui
