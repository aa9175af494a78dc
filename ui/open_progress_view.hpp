#pragma once
// While an open command reads: the status line names the file being read and how far the
// command has come, and a Cancel button at its right end stops the command at the next file (or
// the next stretch of a long capture), keeping what was read. Outside a command the button is
// hidden and the status line is the model's.
//   "/arch/2022-07-20_ORVANIX.kss   (file 3 of 365, 640 beacons so far)"  [Cancel]

class QLineEdit;
class QPushButton;

namespace core {
class Session;
}

namespace ui {

class OpenProgressView final {
 public:
  // The button is made beside `status_line`, in the same parent.
  OpenProgressView(core::Session& session, QLineEdit* status_line);

  // After the status line shows the model's text.
  void Render();
  QPushButton* CancelButton() const { return cancel_; }

 private:
  core::Session& session_;
  QLineEdit* status_line_;
  QPushButton* cancel_;
};

}  // namespace ui
