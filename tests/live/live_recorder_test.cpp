// The headless recorder run as a process, as an unattended station runs it: tlm-recorder from a
// folder of its own with conf.ini beside it, against our KISS test server, ended by a signal.

#include "headless/live_recorder.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "settings/folders.hpp"
#include "sources/kiss_capture.hpp"
#include "tests/live/live_test_support.hpp"
#include "tests/live/pty_pair.hpp"
#include "tests/live/sids_test_server.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/satnogs_standin.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/kiss_test_server.hpp"

namespace {

using test_support::RunEventsUntil;
using test_support::TempFolder;
using SidsBody = test_support::SidsTestServer::Answer;

// The recorder copied into a folder of its own: that folder is its program folder.
class RecorderProcess : public testing::Test {
 protected:
  RecorderProcess() {
    program = folder.Folder() + "/tlm-recorder";
    std::filesystem::copy_file(TLM_RECORDER, program);
    // A portable copy: its captures go beside it, not into the user's data folder.
    folder.Write(settings::kPortableMarker, "");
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
  Start({});

  ASSERT_TRUE(RunEventsUntil([&] { return Count(" bytes have been added to ") >= 20; }));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());
  output += QString::fromUtf8(process.readAllStandardOutput());

  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  const QStringList lines = Lines();
  ASSERT_GE(lines.size(), 2);
  const QRegularExpression connected("^Connected to 127\\.0\\.0\\.1:\\d+$");
  EXPECT_TRUE(lines.indexOf(connected) >= 0 &&
              lines.indexOf(connected) < lines.indexOf(QRegularExpression(".* \\| .*")));
  // Every stored frame was announced, and the captures hold exactly those, each one whole.
  EXPECT_EQ(RecordsInCaptures(), Count(" bytes have been added to "));
  EXPECT_EQ(Count(" | "), Count(" bytes have been added to "));
}

// SATNOGS_SYNC_MIN: the mirror of both satellites is fetched at start on a thread of its own, a
// line each, while the beacons keep being captured; the token is in no line.
TEST_F(RecorderProcess, KeepsTheSatnogsMirrorInStepBesideTheCaptures) {
  const std::string token = "recorder-test-token-0123456789";
  const std::string data = folder.File("uploads.jsonl");
  ASSERT_TRUE(test_support::GenerateUploads(
      data, 40, static_cast<long long>(std::time(nullptr)) - 2 * 86400, 5));
  const test_support::SatnogsStandin standin(data, token, {"--page-size", "10"});
  ASSERT_GT(standin.Port(), 0);
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 200, .timestamps = true});
  folder.Write("conf.ini", "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(server.Listen()) +
                               "\nSATNOGS_SYNC_MIN=60\nNORAD_PELIKO5=99001\nNORAD_ORVANIX=99002\n"
                               "SATNOGS_DB_API=" +
                               standin.Api() + "\n");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("SATNOGS_DB_TOKEN"), QString::fromStdString(token));
  process.setProcessEnvironment(environment);
  Start({});

  ASSERT_TRUE(RunEventsUntil(
      [&] { return Count("SatNOGS DB: 99001 ") + Count("SatNOGS DB: 99002 ") >= 2; }));
  const int captured = Count(" bytes have been added to ");
  ASSERT_TRUE(RunEventsUntil([&] { return Count(" bytes have been added to ") >= captured + 5; }));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());
  output += QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(Count("SatNOGS DB: keeping 99001, 99002 in step every 60 min in "), 1);
  const QRegularExpression synced(
      "^SatNOGS DB: 9900[12] [1-9]\\d* frames added, [1-9]\\d* files?$");
  EXPECT_EQ(Lines().filter(synced).size(), 2) << output.toStdString();
  EXPECT_FALSE(output.contains(QString::fromStdString(token)));
  std::size_t mirror_files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("satnogs"))) {
    mirror_files += entry.path().filename().string().starts_with("satnogs-");
  }
  EXPECT_GE(mirror_files, 2u);
}

// ALARM_COMMAND runs beside the recorder: one that hangs holds up no frame, and the recorder
// still ends at once on SIGTERM.
TEST_F(RecorderProcess, AHangingAlarmCommandDoesNotStopTheNextFrames) {
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 200, .timestamps = true});
  folder.Write("limits.ini", "Beacon Period = , , -2, -1\n");  // every beacon red
  folder.Write("conf.ini", "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(server.Listen()) +
                               "\nALARM_COMMAND=sleep 60\n");
  Start({});
  // Both satellites' first beacons turn red, maybe between two looks at the output.
  ASSERT_TRUE(RunEventsUntil([&] { return Count(": normal -> red") >= 1; }));
  const int before = Count(" bytes have been added to ");
  ASSERT_TRUE(RunEventsUntil([&] { return Count(" bytes have been added to ") >= before + 20; }));
  process.terminate();
  // Far below the command's 60 s: the recorder does not wait for it.
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(RecorderProcess, ConfigOptionNamesAnotherFileAndSigintEndsIt) {
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 200});
  const std::string config = WriteConfig("station.ini", server.Listen());
  Start({"--config", QString::fromStdString(config)});

  ASSERT_TRUE(RunEventsUntil([&] { return Count(" bytes have been added to ") >= 3; }));
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished());
  output += QString::fromUtf8(process.readAllStandardOutput());

  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(RecordsInCaptures(), Count(" bytes have been added to "));
}

TEST_F(RecorderProcess, ReconnectsAfterServerCloses) {
  tools::KissFeedOptions options;
  options.rate = 100;
  options.count = 2;
  options.close_after_count = true;
  tools::KissTestServer server(options);
  WriteConfig("conf.ini", server.Listen());
  Start({"--live"});

  ASSERT_TRUE(RunEventsUntil([&] { return Count(" bytes have been added to ") >= 4; }, 30000));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());

  EXPECT_GE(server.ConnectionsAccepted(), 2);
  EXPECT_GE(Count("Peer is closing the connection: connection to 127.0.0.1:"), 1);
  EXPECT_GE(Count("Connected to 127.0.0.1:"), 2);
}

// Beacons of both satellites, each different from the others.
std::vector<std::string> Beacons(int first, int count) {
  std::vector<std::string> beacons;
  for (int i = first; i < first + count; ++i) {
    tools::BeaconFields fields;
    fields.source = i % 2 == 0 ? "TK9WMA" : "TK9WMB";
    fields.obc_time += static_cast<std::uint32_t>(i);
    beacons.push_back(test_support::BeaconText(fields));
  }
  return beacons;
}

// A station that forwards: the SiDS server is down while the first beacons arrive, the recorder
// is stopped with them waiting and started again while the server is up and more beacons come.
// Every beacon reaches the server, and each one once.
TEST_F(RecorderProcess, ForwardsEveryBeaconOnceAcrossAServerOutageAndARestart) {
  const quint16 sids_port = test_support::UnusedPort();
  const auto write_config = [&](quint16 kiss_port) {
    folder.Write("conf.ini",
                 "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(kiss_port) +
                     "\nSIDS_SUBMIT=YES\nSIDS_URL=http://127.0.0.1:" + std::to_string(sids_port) +
                     "/api/telemetry/\nCALLSIGN=DL1ABC\nLATITUDE=48.15\n"
                     "LONGITUDE=11.58\nNORAD_PELIKO5=99001\nNORAD_ORVANIX=99002\n");
  };
  const std::vector<std::string> before = Beacons(0, 3);
  const std::vector<std::string> after = Beacons(3, 3);
  const tools::KissFeedOptions feed{.rate = 100, .timestamps = true};

  tools::KissTestServer first_pass(feed, before);
  write_config(first_pass.Listen());
  Start({"--live"});
  ASSERT_TRUE(RunEventsUntil([&] {
    return Count(" bytes have been added to ") == 3 && Count("no answer (Connection refused)") >= 1;
  }));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());
  EXPECT_EQ(process.exitCode(), 0);

  test_support::SidsTestServer sids;
  ASSERT_EQ(sids.Listen(sids_port), sids_port);
  tools::KissTestServer second_pass(feed, after);
  write_config(second_pass.Listen());
  output.clear();
  Start({"--live"});
  ASSERT_TRUE(RunEventsUntil([&] { return sids.accepted.size() >= 6; }, 30000));
  test_support::RunEventsFor(300);  // and nothing more comes
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());

  std::map<std::string, int> expected;
  for (const auto* beacons : {&before, &after}) {
    for (const std::string& beacon : *beacons) expected[test_support::Hex(beacon)] = 1;
  }
  EXPECT_EQ(sids.AcceptedFrames(), expected);
  EXPECT_EQ(sids.requests.size(), 6U);
  EXPECT_EQ(Count("SiDS: forwarding to http://127.0.0.1:" + QString::number(sids_port) +
                  "/api/telemetry/, 3 waiting"),
            1);
}

// A SiDS server that answers every form with a gigabyte of chunked body: the recorder keeps at
// most 64 KiB of each answer and closes the connection there, so its memory stays small, and the
// failure is still named with the server's status.
TEST_F(RecorderProcess, EndlessChunkedSidsAnswersKeepTheRecorderSmall) {
  test_support::SidsTestServer sids;
  const SidsBody endless{503, "", test_support::SidsTestServer::Body::kHugeChunked};
  sids.answers = {endless, endless, endless};
  const quint16 sids_port = sids.Listen();
  tools::KissTestServer kiss({.rate = 100, .timestamps = true}, Beacons(0, 3));
  folder.Write("conf.ini",
               "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(kiss.Listen()) +
                   "\nSIDS_SUBMIT=YES\nSIDS_URL=http://127.0.0.1:" + std::to_string(sids_port) +
                   "/\nCALLSIGN=DL1ABC\nLATITUDE=48.15\nLONGITUDE=11.58\n"
                   "NORAD_PELIKO5=99001\nNORAD_ORVANIX=99002\n");
  Start({"--live"});
  ASSERT_TRUE(RunEventsUntil(
      [&] { return Count("answered 503 Service Unavailable; ") >= 3 && sids.answers.empty(); },
      60000))
      << output.toStdString();
  const long peak_kb = test_support::PeakKilobytes(std::to_string(process.processId()));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());
  EXPECT_GT(peak_kb, 0);
  EXPECT_LT(peak_kb, 100 * 1000);
  // Each answer was left after a few buffers of it.
  EXPECT_LT(sids.huge_bytes_written, qint64{3} * (qint64{64} << 20));
}

// With no server listening, the recorder says where it tried to connect and why it could not;
// the retries every 5 s repeat the same failure, which is counted, not printed again, and the
// count is said when the recorder ends. conf.ini lines it cannot read are named on stderr.
TEST_F(RecorderProcess, NamesTheFailureOnceAndCountsItsRepeats) {
  const quint16 port = test_support::UnusedPort();
  folder.Write("conf.ini", "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(port) +
                               "   # the TNC\nMIN_FREE_MB=lots\n");
  Start({"--live"});
  const QString failure =
      "Error: cannot connect to 127.0.0.1:" + QString::number(port) + ": connection refused\n";
  ASSERT_TRUE(RunEventsUntil([&] { return Count(failure) == 1; }));
  // At least one more attempt, 5 s later.
  test_support::RunEventsFor(7000);
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());
  output += QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_EQ(Count(failure), 1);
  EXPECT_EQ(Count("Connecting to 127.0.0.1:"), 1);
  const QRegularExpression repeats(
      "the same failure \\d+ more times?: cannot connect to "
      "127\\.0\\.0\\.1:" +
      QString::number(port) + ": connection refused\n");
  EXPECT_EQ(output.count(repeats), 1) << output.toStdString();
  const QString errors = QString::fromUtf8(process.readAllStandardError());
  EXPECT_TRUE(errors.contains("conf.ini line 3: MIN_FREE_MB: \"lots\" is not a whole number"))
      << errors.toStdString();
}

TEST_F(RecorderProcess, ConfigWithoutServerIsRefused) {
  folder.Write("conf.ini", "SCREENSHOT=YES\r\n");
  Start({"--live"});
  ASSERT_TRUE(process.waitForFinished());
  EXPECT_EQ(process.exitCode(), 2);
  const QString error = QString::fromUtf8(process.readAllStandardError());
  EXPECT_TRUE(error.startsWith("tlm-recorder: ") && error.contains("TCP_SERVER"))
      << error.toStdString();
}

// tlm-recorder's own command line: what it prints, where, and its exit status, for the runs that
// end at once. A usage error (status 2, which the service unit does not restart) names the
// program and the offending argument and shows the recorder's usage, never the decoder's.
struct CommandLineCase {
  std::string name;
  QStringList args;
  int exit_code;
  bool to_stdout;             // the text goes to standard output, the other stream stays empty
  QString first_line;         // the text's first line starts with this
  QStringList also_contains;  // and the text holds each of these
};

std::ostream& operator<<(std::ostream& out, const CommandLineCase& c) { return out << c.name; }

class RecorderCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(RecorderCommandLine, PrintsAndEndsAsDocumented) {
  const CommandLineCase& c = GetParam();
  QProcess process;
  process.start(QStringLiteral(TLM_RECORDER), c.args);
  ASSERT_TRUE(process.waitForFinished(20000));
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  const QString err = QString::fromUtf8(process.readAllStandardError());
  const QString& text = c.to_stdout ? out : err;

  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), c.exit_code) << err.toStdString();
  EXPECT_TRUE(text.section('\n', 0, 0).startsWith(c.first_line)) << text.toStdString();
  for (const QString& part : c.also_contains) {
    EXPECT_TRUE(text.contains(part)) << part.toStdString() << " not in\n" << text.toStdString();
  }
  EXPECT_TRUE((c.to_stdout ? err : out).isEmpty()) << (c.to_stdout ? err : out).toStdString();
  EXPECT_FALSE(text.contains("tlm-decoder --live [")) << "the decoder's usage instead of ours";
}

const QString kUsageLine =
    QStringLiteral("usage: tlm-recorder [--config PATH] [--capture-dir DIR]");

INSTANTIATE_TEST_SUITE_P(
    Options, RecorderCommandLine,
    testing::Values(
        CommandLineCase{"Version",
                        {"--version"},
                        0,
                        true,
                        "tlm-recorder " TLM_VERSION_TEXT,
                        {"tlm-recorder " TLM_VERSION_TEXT "\n"}},
        CommandLineCase{"Help",
                        {"--help"},
                        0,
                        true,
                        kUsageLine,
                        {"--config PATH", "--capture-dir DIR", "--version", "TCP_SERVER",
                         "systemctl --user enable --now tlm-decoder-recorder.service",
                         "loginctl enable-linger", "Files of this copy:"}},
        CommandLineCase{"ShortHelpBeforeAWrongOption", {"--bogus", "-h"}, 0, true, kUsageLine, {}},
        CommandLineCase{"UnknownOption",
                        {"--bogus"},
                        2,
                        false,
                        "tlm-recorder: ",
                        {"--bogus", kUsageLine, "Try 'tlm-recorder --help'"}},
        CommandLineCase{
            "AFile", {"pass.kss"}, 2, false, "tlm-recorder: ", {"pass.kss", kUsageLine}},
        CommandLineCase{
            "ABatchOption", {"--csv"}, 2, false, "tlm-recorder: ", {"--csv", kUsageLine}},
        CommandLineCase{"TheBatch",
                        {"--batch", "kiss", "pass.kss"},
                        2,
                        false,
                        "tlm-recorder: ",
                        {"--batch", "tlm-batch", kUsageLine}},
        CommandLineCase{"AWindowOption",
                        {"--screenshot", "w.png"},
                        2,
                        false,
                        "tlm-recorder: ",
                        {"--screenshot", kUsageLine}},
        CommandLineCase{"ConfigWithoutValue",
                        {"--config"},
                        2,
                        false,
                        "tlm-recorder: ",
                        {"--config", kUsageLine}},
        CommandLineCase{"ConfigThatCannotBeRead",
                        {"--config", "/nonexistent/tlm-recorder-test/station.ini"},
                        2,
                        false,
                        "tlm-recorder: cannot read /nonexistent/tlm-recorder-test/station.ini",
                        {}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Two receivers of one pass, each missing a different part, and a program reading the
// recorder's KISS feed: the captures hold the union once, the feed brings each beacon once, and
// the run ends with the counts.
TEST_F(RecorderProcess, TwoReceiversAreRecordedOnceAndServedOnTheKissFeed) {
  constexpr int kPass = 40;
  constexpr std::uint32_t kDropSeeds[] = {5, 6};
  std::vector<std::unique_ptr<tools::KissTestServer>> servers;
  std::set<std::int64_t> heard;
  std::size_t sent = 0;
  std::vector<quint16> ports;
  for (const std::uint32_t drop_seed : kDropSeeds) {
    tools::KissFeedOptions options{.rate = 100, .count = kPass, .timestamps = true};
    options.replay_start_ms = 1658311872005;
    options.drop_percent = 30;
    options.drop_seed = drop_seed;
    for (std::int64_t i = 0; i < kPass; ++i) {
      if (tools::KissFeedDrops(i, 30, drop_seed)) continue;
      heard.insert(i);
      ++sent;
    }
    servers.push_back(std::make_unique<tools::KissTestServer>(options));
    ports.push_back(test_support::UnusedPort());
  }
  const quint16 feed_port = test_support::UnusedPort();
  folder.Write("conf.ini", "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(ports[0]) +
                               "\nSOURCE=tcp://127.0.0.1:" + std::to_string(ports[1]) +
                               "\nKISS_SERVER_PORT=" + std::to_string(feed_port) + "\n");
  Start({});
  ASSERT_TRUE(RunEventsUntil([&] { return Count("KISS feed on 127.0.0.1:") == 1; }))
      << output.toStdString();
  QTcpSocket feed;
  QByteArray fed;
  QObject::connect(&feed, &QTcpSocket::readyRead, [&] { fed += feed.readAll(); });
  feed.connectToHost(QHostAddress::LocalHost, feed_port);
  ASSERT_TRUE(RunEventsUntil([&] { return Count("KISS feed: 127.0.0.1:") == 1; }))
      << output.toStdString();
  // The receivers come up only now, so the feed's client is there before their first frame: the
  // recorder finds them at its next attempt.
  for (std::size_t s = 0; s < servers.size(); ++s)
    ASSERT_EQ(servers[s]->Listen(ports[s]), ports[s]);
  ASSERT_TRUE(RunEventsUntil([&] { return Count("Connected to ") == 2; })) << output.toStdString();

  // Every frame either goes on or is a copy of one that went on.
  const int copies = static_cast<int>(sent - heard.size());
  ASSERT_TRUE(RunEventsUntil([&] {
    return Count(" bytes have been added to ") == static_cast<int>(heard.size()) &&
           Count("(the same frame heard via ") == copies;
  })) << output.toStdString();
  // The feed's client has them all too before the recorder ends: a frame still on its way when
  // the recorder goes is not the feed's to keep. A data frame starts with FEND and command 0.
  ASSERT_TRUE(RunEventsUntil([&] {
    return fed.count(QByteArrayView("\xC0\x00", 2)) == static_cast<qsizetype>(heard.size());
  })) << fed.size()
      << " bytes fed";
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());
  output += QString::fromUtf8(process.readAllStandardOutput());

  EXPECT_EQ(RecordsInCaptures(), static_cast<int>(heard.size()));
  // Every frame on the feed once, each behind its timestamp frame.
  test_support::SessionFixture from_feed;
  const std::string fed_path = folder.Write("fed.kss", fed.toStdString());
  sources::ReadKissFile(from_feed.session, fed_path);
  EXPECT_EQ(from_feed.session.RecordCount(), static_cast<int>(heard.size()));
  EXPECT_EQ(Count(QString::fromStdString("2 sources: " + std::to_string(heard.size()) +
                                         " frames; duplicates 127.0.0.1:")),
            1)
      << output.toStdString();
}

}  // namespace

namespace {

// A TCP receiver and a serial TNC (a socat pseudo-terminal): each says when it connected, and
// when the recorder ends, each says it closed, by its name.
TEST_F(RecorderProcess, EverySourceSaysItClosedByItsName) {
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 50});
  const quint16 port = server.Listen();
  test_support::PtyPair pty(folder.Folder() + "/tnc", folder.Folder() + "/tnc-side");
  ASSERT_TRUE(pty.Start());
  folder.Write("conf.ini", "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(port) +
                               "\nSOURCE=serial:" + pty.Device() + "?baud=19200\n");
  Start({});
  ASSERT_TRUE(RunEventsUntil([&] { return Count("Connected to ") == 2; })) << output.toStdString();
  process.terminate();
  ASSERT_TRUE(process.waitForFinished());
  output += QString::fromUtf8(process.readAllStandardOutput());

  const QStringList lines = Lines();
  EXPECT_EQ(lines.count(QString("Closed 127.0.0.1:%1").arg(port)), 1) << output.toStdString();
  EXPECT_EQ(lines.count(QString::fromStdString("Closed " + pty.Device())), 1)
      << output.toStdString();
  EXPECT_EQ(lines.filter(QRegularExpression("^Closed")).size(), 2) << output.toStdString();
}

// A baud rate no serial port runs at, or no number at all, on a TNC that is there (a socat
// pseudo-terminal): the line is refused with the value and the rates that are, and with no other
// receiver the recorder does not start.
class RecorderBaud : public RecorderProcess, public testing::WithParamInterface<const char*> {};

TEST_P(RecorderBaud, RefusedRateGivesAClearLine) {
  test_support::PtyPair pty(folder.Folder() + "/tnc", folder.Folder() + "/tnc-side");
  ASSERT_TRUE(pty.Start());
  const std::string baud = GetParam();
  folder.Write("conf.ini", "SOURCE=serial:" + pty.Device() + "?baud=" + baud + "\n");
  Start({});
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 2);
  const QString errors = QString::fromUtf8(process.readAllStandardError());
  EXPECT_TRUE(errors.contains(QString::fromStdString(
      "conf.ini line 1: SOURCE: \"serial:" + pty.Device() + "?baud=" + baud + "\": \"" + baud +
      "\" is not a baud rate (a whole number from 50 to 4000000)")))
      << errors.toStdString();
  EXPECT_TRUE(errors.contains("names no receiver to connect to")) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rates, RecorderBaud, testing::Values("12345678", "fast"));

}  // namespace
