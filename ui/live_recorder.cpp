#include "ui/live_recorder.hpp"

#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "core/session.hpp"
#include "sources/byte_file.hpp"
#include "sources/live_socket_state.hpp"
#include "sources/system_clock.hpp"
#include "ui/configuration.hpp"
#include "ui/live_client.hpp"

namespace ui {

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

}  // namespace

LiveRecorderArguments ParseLiveRecorderArguments(const std::vector<std::string>& args) {
  LiveRecorderArguments parsed;
  constexpr std::string_view kConfigEquals = "--config=";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--live") continue;
    if (arg == "--config" && i + 1 < args.size()) {
      parsed.config_path = args[++i];
    } else if (arg.starts_with(kConfigEquals) && arg.size() > kConfigEquals.size()) {
      parsed.config_path = arg.substr(kConfigEquals.size());
    } else {
      parsed.error = "unexpected argument: " + arg;
      return parsed;
    }
  }
  return parsed;
}

bool WantsLiveRecorder(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--live") return true;
  }
  return false;
}

int RunLiveRecorder(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const LiveRecorderArguments args =
      ParseLiveRecorderArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!args.error.empty()) {
    std::fprintf(stderr, "%s\nusage: tlm-decoder --live [--config PATH]\n", args.error.c_str());
    return 2;
  }
  const std::string program_folder = QCoreApplication::applicationDirPath().toStdString();
  Configuration config;
  if (args.config_path.empty()) {
    config = ReadConfigurationFile(program_folder + "/");
  } else {
    const sources::FileBytes file = sources::ReadByteFile(args.config_path);
    if (!file.Read()) {
      std::fprintf(stderr, "cannot read %s: %s\n", args.config_path.c_str(), file.error.c_str());
      return 2;
    }
    config = ParseConfiguration(file.bytes);
  }
  if (config.server.host.empty() || !config.server.port) {
    std::fprintf(stderr, "conf.ini names no TCP_SERVER and TCP_PORT to connect to\n");
    return 2;
  }
  if (!InstallSignalHandlers()) {
    std::perror("signal handlers");
    return 2;
  }
  QSocketNotifier signal_notifier(g_signal_pipe[1], QSocketNotifier::Read);
  QObject::connect(&signal_notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

  HeadlessPlatform platform;
  core::Session session(platform);
  core::InitChannels(session);
  LiveClient client(session, program_folder);
  client.SetServer(config.server);
  client.SetReconnectDelay(kRecorderReconnectDelay);
  QObject::connect(&client.Socket(), &KissSocket::StateChanged,
                   [](int state) { PrintLine(sources::SocketStateText(state)); });
  QObject::connect(&client, &LiveClient::FrameHandled,
                   [&session](const sources::LiveFrameOutcome&) {
                     core::FrameLog& log = session.display.frame_log;
                     PrintLine(log.Line(log.LineCount() - 1));
                     PrintLine(session.display.status_line);
                     // Standard output is this process's frame log; keeping the lines as well would
                     // only grow.
                     log.Clear();
                   });
  session.display.tcp_client_checked = true;
  client.TcpClientBox_Click();
  const int code = app.exec();
  session.display.tcp_client_checked = false;
  client.TcpClientBox_Click();
  return code;
}

}  // namespace ui
