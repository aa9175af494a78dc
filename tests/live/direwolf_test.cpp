// direwolf, the software modem of many stations, as a real source: it decodes audio of our
// beacons (tests/live/afsk_audio.hpp) read from its standard input, as if from a radio, and
// hands the frames to the decoder over its KISS TCP port and over its pseudo-terminal.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "exports/jsonl_export.hpp"
#include "live/live_client.hpp"
#include "settings/source_address.hpp"
#include "sources/live_socket_state.hpp"
#include "sources/live_stream_assembler.hpp"
#include "tests/live/afsk_audio.hpp"
#include "tests/live/live_test_support.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::RunEventsUntil;
using test_support::TempFolder;

// direwolf reading raw audio from its standard input, its KISS TCP port on 127.0.0.1 at a port
// the system handed out, and with `pty` its pseudo-terminal too. It ends when its input does,
// and never outlives the object. direwolf -p points /tmp/kisstnc at its pseudo-terminal; the
// link is put back as it was once it is gone, so a station's own direwolf keeps its link.
class Direwolf final {
 public:
  static constexpr const char* kPtyLink = "/tmp/kisstnc";

  Direwolf(const TempFolder& folder, bool pty) : folder_(folder), pty_(pty) {
    std::error_code error;
    link_before_ = std::filesystem::read_symlink(kPtyLink, error);
  }
  ~Direwolf() {
    if (process_.state() != QProcess::NotRunning) {
      process_.closeWriteChannel();
      if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
      }
    }
    std::error_code error;
    if (!pty_device_.empty() && std::filesystem::read_symlink(kPtyLink, error) == pty_device_) {
      std::filesystem::remove(kPtyLink, error);
      if (!link_before_.empty()) std::filesystem::create_symlink(link_before_, kPtyLink, error);
    }
  }
  Direwolf(const Direwolf&) = delete;
  Direwolf& operator=(const Direwolf&) = delete;

  // Whether it is ready: its KISS port open (and its pseudo-terminal made). Output() says why not.
  bool Start() {
    port_ = test_support::UnusedPort();
    const std::string config = folder_.Folder() + "/direwolf.conf";
    std::filesystem::remove(config);
    folder_.Write("direwolf.conf",
                  "ADEVICE stdin null\nARATE " + std::to_string(test_support::kAfskSampleRate) +
                      "\nACHANNELS 1\nCHANNEL 0\nMODEM 1200\nAGWPORT 0\nKISSPORT " +
                      std::to_string(port_) + "\n");
    QStringList args = {"-c", QString::fromStdString(config),
                        "-t", "0",
                        "-q", "hd",
                        "-r", QString::number(test_support::kAfskSampleRate)};
    if (pty_) args << "-p";
    args << "-";
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                     [this] { output_ += QString::fromUtf8(process_.readAllStandardOutput()); });
    process_.start("direwolf", args);
    if (!process_.waitForStarted(5000)) return false;
    const QRegularExpression device("Virtual KISS TNC is available on (\\S+)");
    return RunEventsUntil([&] {
             if (process_.state() == QProcess::NotRunning) return true;
             if (pty_ && device.match(output_).hasMatch()) {
               pty_device_ = device.match(output_).captured(1).toStdString();
             }
             return output_.contains(QString("on port %1").arg(port_)) &&
                    (!pty_ || !pty_device_.empty());
           }) &&
           process_.state() == QProcess::Running;
  }

  // Audio as the radio's receiver would give it.
  void Hear(const std::string& audio) {
    process_.write(audio.data(), static_cast<qint64>(audio.size()));
  }

  quint16 Port() const { return port_; }
  const std::string& PtyDevice() const { return pty_device_; }
  std::string Output() const { return output_.toStdString(); }

 private:
  const TempFolder& folder_;
  bool pty_;
  QProcess process_;
  QString output_;
  quint16 port_ = 0;
  std::string pty_device_;
  std::filesystem::path link_before_;
};

// Three PELIKO-5 beacons, each different.
std::vector<std::string> Beacons() {
  std::vector<std::string> beacons;
  for (int i = 0; i < 3; ++i) {
    tools::BeaconFields fields;
    fields.obc_time = 1658311872 + static_cast<std::uint32_t>(i);
    tools::SetChannel(fields, 7, 3700 + 100 * i);
    beacons.push_back(test_support::BeaconText(fields));
  }
  return beacons;
}

class DirewolfSource : public testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("direwolf").isEmpty()) {
      GTEST_SKIP() << "direwolf is not installed (scripts/setup installs Debian's direwolf)";
    }
  }
  void Click(bool checked) {
    session.display.tcp_client_checked = checked;
    client.ApplyTcpClientBox();
  }

  // Once `source` is connected, direwolf hears the beacons: every one is decoded from its
  // frame, as sent, and its record names the source.
  void HearBeaconsThrough(Direwolf& direwolf, std::size_t source) {
    client.SetReconnectDelay(std::chrono::milliseconds(100));
    Click(true);
    ASSERT_TRUE(RunEventsUntil([&] {
      return client.Link(source).State() == sources::kSocketConnected;
    })) << client.Status(source).last_failure
        << "\n"
        << direwolf.Output();
    const std::vector<std::string> beacons = Beacons();
    direwolf.Hear(test_support::AfskAudio(beacons));
    ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 3; }))
        << session.RecordCount() << " records\n"
        << direwolf.Output();
    const exports::RecordFormat json = exports::JsonLinesFormat(session);
    for (int n = 1; n <= 3; ++n) {
      const core::TelemetryRecord& record = *session.records.Slot(n);
      EXPECT_EQ(record.obc_time.seconds, 1658311872u + static_cast<std::uint32_t>(n - 1));
      EXPECT_EQ(record.values[7], 3700 + 100 * (n - 1));
      std::string line;
      json.append_record(line, record);
      EXPECT_NE(line.find("\"receiver\": \"" + client.Link(source).Address() + "\""),
                std::string::npos)
          << line.substr(0, 140);
    }
    // The frames as direwolf passed them on are the beacons as they were sent.
    std::multiset<std::string> captured;
    sources::KissStreamAssembler assembler;
    assembler.Feed(TempFolder::Read(folder.Folder() + "/2022-07-20_PELIKO-5.kss"),
                   [&captured](std::string_view raw) {
                     const std::string text = sources::LiveFrameText(raw);
                     if (text.size() >= sources::kLiveMinimumLength) captured.insert(text);
                   });
    EXPECT_EQ(captured, std::multiset<std::string>(beacons.begin(), beacons.end()));
  }

  test_support::SessionFixture fixture;
  core::Session& session = fixture.session;
  TempFolder folder;
  live::LiveClient client{session, folder.Folder()};
};

TEST_F(DirewolfSource, BeaconsHeardByDirewolfArriveOverItsKissTcpPort) {
  Direwolf direwolf(folder, false);
  ASSERT_TRUE(direwolf.Start()) << direwolf.Output();
  client.SetServer({"127.0.0.1", direwolf.Port()});
  HearBeaconsThrough(direwolf, 0);
}

// The pseudo-terminal is read by the name direwolf gives it, as SOURCE=serial:/tmp/kisstnc
// reads it through the link.
TEST_F(DirewolfSource, BeaconsHeardByDirewolfArriveOverItsPseudoTerminal) {
  Direwolf direwolf(folder, true);
  ASSERT_TRUE(direwolf.Start()) << direwolf.Output();
  settings::SourceAddress address;
  address.kind = settings::SourceKind::kSerial;
  address.device = direwolf.PtyDevice();
  address.baud = settings::kDefaultBaud;
  client.AddSource(address);
  HearBeaconsThrough(direwolf, 1);
}

}  // namespace
