#pragma once
// Info: the about window. White, fixed in size, a close box only (and Esc); it lives beside the
// main window without blocking it, and the main window keeps one instance and raises it when asked
// again. The version line and the disclaimer are written each time it opens.

#include <QWidget>

class QKeyEvent;
class QLabel;

namespace ui {

inline constexpr int kInfoWidth = 567;
inline constexpr int kInfoHeight = 340;

class Info final : public QWidget {
  Q_OBJECT

 public:
  explicit Info(QWidget* parent = nullptr);

  // Shows the window, or brings it to the front when it is open.
  void Open();

  static QString VersionText();
  static QString DisclaimerText();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* version_line_ = nullptr;
  QLabel* disclaimer_ = nullptr;
};

}  // namespace ui
