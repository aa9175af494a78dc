#include "ui/checked_save_dialog.hpp"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

namespace ui {

namespace {

bool AskYesNo(QWidget* dialog, const QString& question) {
  return QMessageBox::question(dialog, dialog->windowTitle(), question,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

QString WithFilterExtension(const QString& path, const QString& filter) {
  const qsizetype star = filter.indexOf(QLatin1String("*."));
  if (!QFileInfo(path).suffix().isEmpty() || star < 0) return path;
  return path + filter.mid(star + 1, filter.indexOf(QLatin1Char(')'), star) - star - 1);
}

CheckedSaveDialog::CheckedSaveDialog(QWidget* parent, const QString& caption, const QString& start,
                                     const QString& filter, SavePathCheck check,
                                     SaveConfirm confirm)
    : QFileDialog(parent, caption, start, filter),
      check_(std::move(check)),
      confirm_(confirm ? std::move(confirm) : SaveConfirm(AskYesNo)),
      reason_(new QLabel(this)) {
  setObjectName(QStringLiteral("CheckedSaveDialog"));
  setOption(QFileDialog::DontUseNativeDialog, true);
  setOption(QFileDialog::DontConfirmOverwrite, true);  // the check asks, with its reason
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  if (QFileInfo(start).isFile() || !QFileInfo(start).exists()) selectFile(start);
  reason_->setObjectName(QStringLiteral("SaveRefusal"));
  reason_->setWordWrap(true);
  reason_->hide();
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addWidget(reason_, grid->rowCount(), 0, 1, grid->columnCount());
  }
}

QString CheckedSaveDialog::ChosenPath() const {
  const QStringList files = selectedFiles();
  return files.isEmpty() ? QString() : WithFilterExtension(files.front(), selectedNameFilter());
}

QString CheckedSaveDialog::Refusal() const {
  return reason_->isHidden() ? QString() : reason_->text();
}

void CheckedSaveDialog::accept() {
  const QString path = ChosenPath();
  // A folder typed or chosen is entered by the dialog itself.
  if (!check_ || path.isEmpty() || QFileInfo(path).isDir()) {
    QFileDialog::accept();
    return;
  }
  const exports::SaveCheck verdict = check_(path);
  const QString reason = QString::fromStdString(verdict.reason);
  switch (verdict.verdict) {
    case exports::SaveCheck::Verdict::kFree:
      break;
    case exports::SaveCheck::Verdict::kReplaceOwn:
      if (!confirm_(this, reason)) return;
      break;
    case exports::SaveCheck::Verdict::kRefused:
      reason_->setText(reason);
      reason_->show();
      return;
  }
  reason_->hide();
  QFileDialog::accept();
}

}  // namespace ui
