#include "ui/qt_platform.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {

// Runs the event loop until `done` holds; a program that never reports ends the wait with a
// failure after a generous guard instead of hanging the test run.
void WaitUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(20000, &loop, [&] { loop.exit(1); });
  ASSERT_EQ(loop.exec(), 0) << "the program never reported its end";
}

struct Finished {
  bool succeeded = false;
  std::string reason;
};

TEST(QtPlatform, StartedProgramReportsItsEndThroughTheCallback) {
  ui::QtPlatform platform;
  std::optional<Finished> ok, failed;
  ASSERT_TRUE(platform.StartProgram("true", {}, [&](bool s, const std::string& r) {
    ok = {s, r};
  }));
  ASSERT_TRUE(platform.StartProgram("false", {}, [&](bool s, const std::string& r) {
    failed = {s, r};
  }));
  WaitUntil([&] { return ok && failed; });
  EXPECT_TRUE(ok->succeeded);
  EXPECT_TRUE(ok->reason.empty());
  EXPECT_FALSE(failed->succeeded);
  EXPECT_EQ(failed->reason, "the program ended with code 1");
}

TEST(QtPlatform, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  QTemporaryDir folder;
  const std::string name = folder.path().toStdString() + "/a b;echo c";
  ui::QtPlatform platform;
  bool done = false;
  ASSERT_TRUE(
      platform.StartProgram("touch", {name}, [&](bool, const std::string&) { done = true; }));
  WaitUntil([&] { return done; });
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(name)));
}

TEST(QtPlatform, MissingProgramIsNotStarted) {
  ui::QtPlatform platform;
  bool called = false;
  EXPECT_FALSE(platform.StartProgram("no-such-program-here", {},
                                     [&](bool, const std::string&) { called = true; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST(QtPlatform, ProgramIsLookedForInTheProgramFolderFirst) {
  QTemporaryDir folder;
  QFile own(folder.filePath(QStringLiteral("true")));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("#!/bin/sh\n");
  own.close();
  own.setPermissions(own.permissions() | QFileDevice::ExeOwner);
  EXPECT_EQ(ui::QtPlatform::FindProgram(QStringLiteral("true"), folder.path()), own.fileName());
  EXPECT_FALSE(ui::QtPlatform::FindProgram(QStringLiteral("true"), QStringLiteral("/nonexistent"))
                   .isEmpty());
  EXPECT_EQ(ui::QtPlatform::FindProgram(own.fileName(), QString()), own.fileName());
  EXPECT_TRUE(
      ui::QtPlatform::FindProgram(folder.filePath(QStringLiteral("none")), QString()).isEmpty());
}

TEST(QtPlatform, BusyPointerIsAStateNotAStack) {
  ui::QtPlatform platform;
  platform.SetBusyPointer(true);
  platform.SetBusyPointer(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  platform.SetBusyPointer(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtPlatform, KeyStateComesFromTheApplicationsEvents) {
  ui::QtPlatform platform;
  QWidget widget;
  widget.show();
  QTest::keyPress(&widget, Qt::Key_Shift);
  EXPECT_EQ(platform.AsyncKeyState(core::Key::kShift), core::kKeyDownNewlyPressed);
  EXPECT_EQ(platform.AsyncKeyState(core::Key::kShift), core::kKeyDownAlreadyReported);
  QTest::keyRelease(&widget, Qt::Key_Shift);
  EXPECT_EQ(platform.AsyncKeyState(core::Key::kShift), 0);
}

TEST(QtPlatform, YieldShowsTheModelThenLetsPendingEventsRun) {
  ui::QtPlatform platform;
  std::vector<std::string> order;
  platform.SetRefresh([&] { order.push_back("refresh"); });
  QTimer::singleShot(0, [&] { order.push_back("event"); });
  platform.YieldToEventLoop();
  EXPECT_EQ(order, (std::vector<std::string>{"refresh", "event"}));
}

TEST(QtPlatform, YieldsCloseTogetherLetEventsRunOnceAnInterval) {
  ui::QtPlatform platform;
  platform.SetYieldInterval(200);
  int refreshes = 0;
  platform.SetRefresh([&] { ++refreshes; });
  platform.YieldToEventLoop();
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  platform.YieldToEventLoop();  // right after the first: nothing runs
  EXPECT_FALSE(ran);
  EXPECT_EQ(refreshes, 1);
  QTest::qSleep(250);
  platform.YieldToEventLoop();
  EXPECT_TRUE(ran);
  EXPECT_EQ(refreshes, 2);
}

TEST(QtPlatform, MessageBoxCarriesTextTitleAndIcon) {
  ui::QtPlatform platform;
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    box->accept();
  });
  platform.ShowMessage("Es wurden zu viele Dateien ausgewählt!", "Open",
                       core::MessageIcon::kWarning);
  EXPECT_EQ(text, QStringLiteral("Es wurden zu viele Dateien ausgewählt!"));
  EXPECT_EQ(title, QStringLiteral("Open"));
  EXPECT_EQ(icon, QMessageBox::Warning);
}

}  // namespace
