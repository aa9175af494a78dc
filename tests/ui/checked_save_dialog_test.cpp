// The export's save dialog checks the chosen file before it closes: a file the program did not
// write is refused in the dialog, with the reason, and an earlier output is replaced only when
// the operator agrees.
#include "ui/checked_save_dialog.hpp"

#include <gtest/gtest.h>

#include <QLabel>

#include "tests/support/temp_folder.hpp"

namespace {

using Verdict = exports::SaveCheck::Verdict;

class CheckedSave : public testing::Test {
 protected:
  CheckedSave()
      : own(folder.Write("own.csv", "own header\n")),
        foreign(folder.Write("notes.csv", "my notes\n")),
        dialog(
            nullptr, QStringLiteral("Write CSV File"), QString::fromStdString(own),
            QStringLiteral("CSV tables (*.csv);;All Files (*)"),
            [](const QString& path) {
              return exports::CheckSavePath(path.toStdString(), {}, [](std::string_view line) {
                return line == "own header";
              });
            },
            [this](QWidget*, const QString& question) {
              questions << question;
              return agree;
            }) {
    dialog.show();
  }

  // The operator picks `path` and presses Save.
  void Choose(const std::string& path) {
    dialog.selectFile(QString::fromStdString(path));
    static_cast<QDialog&>(dialog).accept();  // the Save button
  }

  test_support::TempFolder folder;
  std::string own;
  std::string foreign;
  QStringList questions;
  bool agree = false;
  ui::CheckedSaveDialog dialog;
};

TEST_F(CheckedSave, RefusesAFileItDidNotWriteAndStaysOpenWithTheReason) {
  Choose(foreign);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.Refusal(),
            QStringLiteral("notes.csv was not written by this program and is kept; choose "
                           "another name"));
  EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("SaveRefusal"))->isVisible());
  EXPECT_TRUE(questions.isEmpty());

  // A free name typed without extension is taken, with the filter's.
  Choose(folder.File("night"));
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ChosenPath(), QString::fromStdString(folder.File("night.csv")));
  EXPECT_EQ(dialog.Refusal(), QString());
}

TEST_F(CheckedSave, AsksBeforeReplacingAnEarlierOutput) {
  Choose(own);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0],
            QStringLiteral("own.csv was written by this program before. Replace it?"));
  EXPECT_TRUE(dialog.isVisible());  // "No": the operator chooses again

  agree = true;
  Choose(own);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ChosenPath(), QString::fromStdString(own));
}

}  // namespace
