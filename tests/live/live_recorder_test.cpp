// The headless recorder run as a process, as an unattended station runs it: from a folder of
// its own with conf.ini beside it, against our KISS test server, ended by a signal.

#include "headless/live_recorder.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <csignal>
#include <filesystem>

#include "sources/kiss_capture.hpp"
#include "tests/live/live_test_support.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/kiss_test_server.hpp"

namespace {

using test_support::RunEventsUntil;
using test_support::TempFolder;

// The recorder copied into a folder of its own: that folder is its program folder.
class RecorderProcess : public testing::Test {
 protected:
  RecorderProcess() {
    program = folder.Folder() + "/tlm-recorder";
    std::filesystem::copy_file(LIVE_RECORDER_PROBE, program);
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [this] { output += QString::fromUtf8(process.readAllStandardOutput()); });
  }
  ~RecorderProcess() override {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }

  std::string WriteConfig(const std::string& name, quint16 port) {
    return folder.Write(
        name, "# station\r\nTCP_SERVER = 127.0.0.1\r\nTCP_PORT=" + std::to_string(port) + "\r\n");
  }
  void Start(const QStringList& args) {
    process.start(QString::fromStdString(program), args);
    ASSERT_TRUE(process.waitForStarted());
  }
  int Count(const QString& text) const { return static_cast<int>(output.count(text)); }
  QStringList Lines() const { return output.split('\n', Qt::SkipEmptyParts); }

  // Every capture the recorder wrote, read back into one fresh session.
  int RecordsInCaptures() {
    test_support::SessionFixture reread;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Folder())) {
      if (entry.path().extension() == ".kss")
        sources::ReadKissFile(reread.session, entry.path().string());
    }
    return reread.session.RecordCount();
  }

  TempFolder folder;
  std::string program;
  QProcess process;
  QString output;
};

TEST_F(RecorderProcess, RecordsEveryBeaconAndEndsCleanlyOnSigterm) {
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 200, .timestamps = true});
  WriteConfig("conf.ini", server.Listen());
  Start({"--live"});

  ASSERT_TRUE(RunEventsUntil([&] { return Count(" bytes has been added to ") >= 20; }));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());
  output += QString::fromUtf8(process.readAllStandardOutput());

  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  const QStringList lines = Lines();
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines.indexOf("Connected") >= 0 &&
              lines.indexOf("Connected") < lines.indexOf(QRegularExpression(".* \\| .*")));
  // Every stored frame was announced, and the captures hold exactly those, each one whole.
  EXPECT_EQ(RecordsInCaptures(), Count(" bytes has been added to "));
  EXPECT_EQ(Count(" | "), Count(" bytes has been added to "));
}

TEST_F(RecorderProcess, ConfigOptionNamesAnotherFileAndSigintEndsIt) {
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 200});
  const std::string config = WriteConfig("station.ini", server.Listen());
  Start({"--live", "--config", QString::fromStdString(config)});

  ASSERT_TRUE(RunEventsUntil([&] { return Count(" bytes has been added to ") >= 3; }));
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished());
  output += QString::fromUtf8(process.readAllStandardOutput());

  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(RecordsInCaptures(), Count(" bytes has been added to "));
}

TEST_F(RecorderProcess, ReconnectsAfterServerCloses) {
  tools::KissFeedOptions options;
  options.rate = 100;
  options.count = 2;
  options.close_after_count = true;
  tools::KissTestServer server(options);
  WriteConfig("conf.ini", server.Listen());
  Start({"--live"});

  ASSERT_TRUE(RunEventsUntil([&] { return Count(" bytes has been added to ") >= 4; }, 30000));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());

  EXPECT_GE(server.ConnectionsAccepted(), 2);
  EXPECT_GE(Count("Peer is closing the connection\n"), 1);
  EXPECT_GE(Count("Connected\n"), 2);
}

TEST_F(RecorderProcess, ConfigWithoutServerIsRefused) {
  folder.Write("conf.ini", "SCREENSHOT=YES\r\n");
  Start({"--live"});
  ASSERT_TRUE(process.waitForFinished());
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("TCP_SERVER"));
}

}  // namespace
