#include "headless/live_recorder.hpp"

#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/session.hpp"
#include "forwarding/output_status.hpp"
#include "headless/satnogs_sync.hpp"
#include "headless/startup_check.hpp"
#include "headless/stop_grace.hpp"
#include "live/alarm_command.hpp"
#include "live/alarm_outlet.hpp"
#include "live/dashboard_feed.hpp"
#include "live/guarded_application.hpp"
#include "live/kiss_feed_server.hpp"
#include "live/live_client.hpp"
#include "live/sids_sender.hpp"
#include "settings/configuration.hpp"
#include "settings/folders.hpp"
#include "sources/live_socket_state.hpp"
#include "sources/repeated_failure.hpp"
#include "sources/system_clock.hpp"
#include "web/station_web_view.hpp"

namespace headless {

namespace {

// The platform of a process without a window: no pointer, no keys, messages to stderr.
class HeadlessPlatform final : public core::Platform {
 public:
  void YieldToEventLoop() override { QCoreApplication::processEvents(); }
  void SetBusyPointer(bool) override {}
  std::int16_t AsyncKeyState(core::Key) override { return 0; }
  void ShowMessage(std::string_view text, std::string_view title, core::MessageIcon) override {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
  }
  core::LocalClockReading LocalNow() override { return sources::SystemLocalNow(); }
  core::TimeZoneInfo TimeZone() override { return sources::SystemTimeZone(); }
  bool StartProgram(const std::string&, const std::vector<std::string>&, ProgramFinished) override {
    return false;
  }
};

// The signal handler only writes a byte into a socket pair; the event loop reads it and quits
// between two events, never in the middle of a frame.
int g_signal_pipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[0], &byte, 1);
}

bool InstallSignalHandlers() {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_pipe) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void PrintLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A state line of the socket. While the server stays away, each retry would print the same
// "Connecting" and failure lines: only the first failure of a run is printed, its repeats are
// counted and said when the run ends.
void PrintState(const live::KissLink& socket, int state, sources::RepeatedFailure& failures) {
  const std::string text = sources::SocketStateText(state);
  switch (state) {
    case sources::kSocketError:
    case sources::kSocketPeerClosing: {
      const std::string failure = socket.Failure().empty() ? text : socket.Failure();
      const sources::RepeatedFailure::Say say = failures.Failed(failure);
      if (say.summary) PrintLine(*say.summary);
      if (say.print) PrintLine(text + ": " + failure);
      return;
    }
    case sources::kSocketConnected:
      if (const auto summary = failures.Ended()) PrintLine(*summary);
      PrintLine(text + " to " + socket.Address());
      return;
    case sources::kSocketConnecting:
      if (!failures.InRun()) PrintLine(text + " to " + socket.Address());
      return;
    case sources::kSocketClosed:
      // With several receivers a bare "Closed" would not say which one.
      if (!failures.InRun()) PrintLine(text + " " + socket.Address());
      return;
    default:
      if (!failures.InRun()) PrintLine(text);
  }
}

}  // namespace

int RunLiveRecorder(int argc, char* argv[], const settings::CommandLine& line) {
  live::GuardedApplication<QCoreApplication> app(argc, argv);
  const std::int64_t started_ms = QDateTime::currentMSecsSinceEpoch();
  const settings::Environment env =
      settings::ProcessEnvironment(QCoreApplication::applicationDirPath().toStdString());
  // The checks of --check-config: what the outputs say of themselves they say when they start.
  const StationStart start = CheckStationStart(line, env);
  for (const StartReason& reason : start.reasons) {
    if (reason.kind == StartReasonKind::kOutput) continue;
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 reason.text.c_str());
  }
  if (start.Refused()) return kRefusesToStart;
  const settings::Configuration& config = start.config;
  const std::string& capture_folder = start.capture_folder;
  if (!InstallSignalHandlers()) {
    std::perror("signal handlers");
    return 2;
  }
  QSocketNotifier signal_notifier(g_signal_pipe[1], QSocketNotifier::Read);
  QObject::connect(&signal_notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

  HeadlessPlatform platform;
  core::Session session(platform);
  core::InitChannels(session);
  session.alarms.SetLimits(start.limits.file.limits);
  // ALARM_COMMAND runs beside the recorder for every alarm; its failures are printed.
  live::AlarmCommand alarm_command(config.alarm_command.value_or(""), session.date_format);
  QObject::connect(&alarm_command, &live::AlarmCommand::Notice,
                   [](const std::string& line) { PrintLine(line); });
  // Its output is each frame's log line and capture; records kept for a window that never opens
  // would only grow.
  session.records.KeepNewestOnly();
  live::LiveClient client(session, capture_folder);
  PrintLine("captures go to " + capture_folder);
  client.SetServer(config.server);
  client.SetCaptureLimits(settings::CaptureLimitsOf(config));
  client.SetReconnectDelay(kRecorderReconnectDelay);
  for (const settings::SourceAddress& source : config.sources) client.AddSource(source);
  // Each source's failures are counted on their own, so one receiver away for the night does
  // not hide another's.
  std::vector<sources::RepeatedFailure> failures(client.SourceCount());
  QObject::connect(&client, &live::LiveClient::SourceStateChanged,
                   [&client, &failures](std::size_t source, int state) {
                     PrintState(client.Link(source), state, failures[source]);
                   });
  QObject::connect(&client, &live::LiveClient::DuplicateHeard,
                   [&session](std::size_t, std::size_t) {
                     core::FrameLog& log = session.display.frame_log;
                     PrintLine(log.Line(log.LineCount() - 1));
                     log.Clear();
                   });
  QObject::connect(&client, &live::LiveClient::FrameHandled,
                   [&session](const sources::LiveFrameOutcome& outcome) {
                     core::FrameLog& log = session.display.frame_log;
                     // The frame's line comes before the alarm lines of its beacon.
                     PrintLine(log.Line(log.LineCount() - 1 - outcome.alarms.size()));
                     PrintLine(session.display.status_line);
                     for (const std::string& alarm : outcome.alarms) PrintLine(alarm);
                     core::NoteLimits(session.status, session.alarms);
                     // Standard output is this process's frame log; keeping the lines as well would
                     // only grow.
                     log.Clear();
                   });
  // Forwarding prints only what is worth knowing: failures, drops, the state of its spools.
  forwarding::SpoolOptions spool;
  spool.min_free_bytes = settings::CaptureLimitsOf(config).min_free_bytes;
  live::SidsSender sender(forwarding::SetUpSids(config.sids), capture_folder, {}, spool);
  QObject::connect(&sender, &live::SidsSender::Notice,
                   [](const std::string& line) { PrintLine(line); });
  if (config.sids.submit) {
    sender.SetEnabled(true);
    live::ForwardFrames(client, sender);
  }
  // The queues go to the station's status, which the web view serves.
  const auto note_sids = [&sender, &session] {
    core::OutputOf(session.status, core::Output::kSids) =
        forwarding::OutputStatusOf(sender.Counts(), sender.Enabled());
  };
  if (config.sids.submit) note_sids();
  QObject::connect(&sender, &live::SidsSender::QueueChanged, note_sids);
  live::KissFeedServer feed;
  QObject::connect(&feed, &live::KissFeedServer::Notice,
                   [](const std::string& line) { PrintLine(line); });
  if (config.kiss_server_port) {
    const std::string failure = feed.Listen(config.kiss_server_address, *config.kiss_server_port);
    if (!failure.empty()) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                   failure.c_str());
      return 2;
    }
    PrintLine("KISS feed on " + feed.Address());
    live::ServeFrames(client, feed);
  }
  // The dashboards whose keys conf.ini sets; their failures and drops are printed as they come.
  forwarding::StationOutputs dashboards(config.dashboards, config.sids.callsign.value_or(""),
                                        {capture_folder, spool, {}, live::HostName()});
  live::DashboardFeed dashboard_feed(session, dashboards);
  QObject::connect(&dashboard_feed, &live::DashboardFeed::Notice,
                   [](const std::string& line) { PrintLine(line); });
  for (const auto which : {forwarding::Dashboard::kMqtt, forwarding::Dashboard::kInflux}) {
    if (dashboards.Configured(which)) dashboards.SetEnabled(which, true);
  }
  dashboard_feed.Connect(client);
  const auto note_dashboards = [&session, &dashboards] {
    forwarding::NoteDashboards(session.status, dashboards);
  };
  QObject::connect(&dashboard_feed, &live::DashboardFeed::QueueChanged, note_dashboards);
  dashboard_feed.Poll();
  note_dashboards();
  // With HTTP_PORT, a read-only web view of what the recorder does; its series come from the
  // day captures, since the recorder keeps only the newest record.
  std::optional<web::StationWebView> web_view;
  if (config.http_port) {
    const web::WebFacts facts{TLM_VERSION, started_ms, capture_folder, true};
    web_view.emplace(session, facts, config.http_token.value_or(""));
    QObject::connect(&*web_view, &web::StationWebView::Notice,
                     [](const std::string& line) { PrintLine(line); });
    const std::string failure = web_view->Listen(config.http_address, *config.http_port);
    if (!failure.empty()) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                   failure.c_str());
      return 2;
    }
    web_view->Follow(client);
  }
  // With SATNOGS_SYNC_MIN, the local mirror of SatNOGS DB kept in step on a thread of its own;
  // its lines are printed by the event loop, between two frames' lines.
  const SatnogsSyncSetup sync_setup =
      SetUpSatnogsSync(config, capture_folder, std::getenv("SATNOGS_DB_TOKEN"));
  if (!sync_setup.problem.empty()) PrintLine(sync_setup.problem);
  std::optional<SatnogsSync> satnogs_sync;
  if (sync_setup.plan) {
    PrintLine(SatnogsSyncStartLine(*sync_setup.plan));
    satnogs_sync.emplace(*sync_setup.plan, forwarding::FetchSatnogs,
                         [&app](const std::string& line) {
                           QMetaObject::invokeMethod(
                               &app, [line] { PrintLine(line); }, Qt::QueuedConnection);
                         });
    satnogs_sync->Start();
  }
  // The stale rule, checked every second while a source is connected: a line per change.
  live::AlarmOutlet alarm_outlet(session);
  alarm_outlet.Connect(client);
  QObject::connect(&alarm_outlet, &live::AlarmOutlet::Line,
                   [](const std::string& line) { PrintLine(line); });
  QObject::connect(&alarm_outlet, &live::AlarmOutlet::Raised, &alarm_command,
                   &live::AlarmCommand::Run);
  QObject::connect(&alarm_outlet, &live::AlarmOutlet::Raised, &dashboard_feed,
                   &live::DashboardFeed::OfferAlarm);
  session.display.tcp_client_checked = true;
  client.ApplyTcpClientBox();
  const int code = app.exec();
  satnogs_sync.reset();
  DeliverBeforeStop(config.sids.submit ? &sender : nullptr, dashboards,
                    settings::StopGrace(config));
  dashboard_feed.Poll();
  if (sender.Enabled()) PrintLine(sender.QueueText());
  for (const std::string& text : dashboards.QueueTexts()) PrintLine(text);
  for (sources::RepeatedFailure& source_failures : failures) {
    if (const auto summary = source_failures.Ended()) PrintLine(*summary);
  }
  if (const std::string counts = client.CountsText(); !counts.empty()) PrintLine(counts);
  session.display.tcp_client_checked = false;
  client.ApplyTcpClientBox();
  return code;
}

}  // namespace headless
