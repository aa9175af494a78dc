#pragma once
// A save dialog that checks the chosen file before it closes: a file the program must not
// replace is refused in the dialog itself, with the reason under the file list, and an earlier
// output of the program is replaced only after the operator agrees. The operator then picks
// another name where they are, instead of learning after the dialog closed that the file went
// elsewhere. Always Qt's own dialog, so that the check runs on every desktop.
//   chooses notes.csv (the operator's own)  => stays open: "notes.csv was not written by this
//                                               program and is kept; choose another name"
//   chooses pass.csv (an earlier export)    => "Replace it?" yes: closes; no: stays open
//   types "night" with "CSV tables (*.csv)" => checks and gives night.csv

#include <QFileDialog>
#include <functional>

#include "exports/export_naming.hpp"

class QLabel;

namespace ui {

// Checks a chosen path; asks the operator a yes/no question.
using SavePathCheck = std::function<exports::SaveCheck(const QString& path)>;
using SaveConfirm = std::function<bool(QWidget* dialog, const QString& question)>;

class CheckedSaveDialog final : public QFileDialog {
 public:
  CheckedSaveDialog(QWidget* parent, const QString& caption, const QString& start,
                    const QString& filter, SavePathCheck check, SaveConfirm confirm = {});

  // The chosen path, with the extension of the chosen filter when none was typed.
  QString ChosenPath() const;
  // The reason the last choice was refused, "" when none was.
  QString Refusal() const;

 protected:
  void accept() override;

 private:
  SavePathCheck check_;
  SaveConfirm confirm_;
  QLabel* reason_;
};

// A name typed without extension takes the one of the chosen filter: "(*.svg)" => ".svg".
QString WithFilterExtension(const QString& path, const QString& filter);

}  // namespace ui
