#include "headless/startup_check.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "forwarding/sids_setup.hpp"
#include "forwarding/station_outputs.hpp"
#include "headless/satnogs_sync.hpp"
#include "settings/web_view_address.hpp"

namespace headless {

namespace {

// Where the package puts the example that a new station starts from.
constexpr std::string_view kExampleConfig = "/usr/share/doc/tlm-decoder-headless/examples/conf.ini";

std::string Shown(const std::string& path) { return forwarding::EscapedText(path); }

void Add(StationStart& start, StartReasonKind kind, std::string text) {
  start.reasons.push_back({kind, std::move(text)});
}

void AddNotices(StationStart& start, const std::string& path,
                const std::vector<settings::ConfNotice>& notices) {
  for (const settings::ConfNotice& notice : notices) {
    Add(start, StartReasonKind::kNoEffect, Shown(path) + " " + settings::NoticeText(notice));
  }
}

std::string NoReceiverText(const StationStart& start) {
  if (start.config_missing) {
    return "there is no " + Shown(start.config_path) +
           ", so no receiver to connect to: copy the example there (" +
           std::string(kExampleConfig) + ") and set TCP_SERVER and TCP_PORT or SOURCE";
  }
  return Shown(start.config_path) +
         " names no receiver to connect to: no TCP_SERVER and TCP_PORT, and no SOURCE it can use";
}

// The outputs say these lines themselves when they start: the check only collects them.
void CheckOutputs(StationStart& start) {
  const forwarding::SidsSetup sids = forwarding::SetUpSids(start.config.sids);
  for (const std::string& notice : sids.notices) Add(start, StartReasonKind::kOutput, notice);
  if (start.config.sids.submit && !sids.problem.empty()) {
    Add(start, StartReasonKind::kOutput, forwarding::SidsOffText(sids));
  }
  for (std::string& line : forwarding::UnusableDashboards(start.config.dashboards)) {
    Add(start, StartReasonKind::kOutput, std::move(line));
  }
  const SatnogsSyncSetup sync =
      SetUpSatnogsSync(start.config, start.capture_folder, std::getenv("SATNOGS_DB_TOKEN"));
  if (!sync.problem.empty()) Add(start, StartReasonKind::kOutput, sync.problem);
}

// Whether a server of `what` ("the KISS feed") could listen on `address`:`port` now.
std::string ListenProblem(const std::string& what, const std::string& address, std::uint16_t port) {
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  const sockaddr* socket_address = nullptr;
  socklen_t length = 0;
  if (::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    socket_address = reinterpret_cast<const sockaddr*>(&v4);
    length = sizeof v4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    socket_address = reinterpret_cast<const sockaddr*>(&v6);
    length = sizeof v6;
  } else {
    return "cannot serve " + what + " on " + Shown(address) + ": not an IP address";
  }
  const int fd = ::socket(socket_address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "cannot serve " + what + ": " + std::string(std::strerror(errno));
  // As the servers bind: another program's socket in TIME_WAIT does not count.
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const bool bound = ::bind(fd, socket_address, length) == 0;
  const int error = errno;
  ::close(fd);
  if (bound) return {};
  return "cannot serve " + what + " on " + Shown(address) + ":" + std::to_string(port) + ": " +
         std::strerror(error);
}

}  // namespace

bool StationStart::Refused() const {
  return std::any_of(reasons.begin(), reasons.end(), [](const StartReason& reason) {
    return reason.kind == StartReasonKind::kRefusal;
  });
}

int StationStart::ExitStatus() const {
  if (Refused()) return kRefusesToStart;
  return reasons.empty() ? kStartsClean : kStartsWithNotices;
}

std::string KissFeedProblem(const std::string& address, std::uint16_t port) {
  return ListenProblem("the KISS feed", address, port);
}

std::string WebViewProblem(const settings::Configuration& config) {
  if (!config.http_port) return {};
  if (std::string problem = settings::WebViewAddressProblem(config); !problem.empty()) {
    return problem;
  }
  // The web server takes "localhost" for 127.0.0.1.
  const bool named = settings::IsLoopbackAddress(config.http_address) &&
                     config.http_address.find_first_of(".:") == std::string::npos;
  return ListenProblem("the web view", named ? "127.0.0.1" : config.http_address,
                       *config.http_port);
}

StationStart CheckStationStart(const settings::CommandLine& line,
                               const settings::Environment& env) {
  StationStart start;
  start.config_path = settings::ConfigFilePath(env, line.config_path);
  std::string error;
  start.config =
      settings::ReadConfigurationPath(start.config_path, &error, line.config_path.has_value());
  if (!error.empty()) {
    // Nothing else can be told of a file that was not read.
    Add(start, StartReasonKind::kRefusal, "cannot read " + Shown(start.config_path) + ": " + error);
    return start;
  }
  std::error_code ignored;
  start.config_missing = !std::filesystem::exists(start.config_path, ignored);
  AddNotices(start, start.config_path, start.config.notices);

  start.limits = settings::ReadStationLimits(start.config_path, start.config);
  if (!start.limits.error.empty()) {
    Add(start, StartReasonKind::kRefusal,
        "cannot read " + Shown(start.limits.path) + ": " + start.limits.error);
  }
  AddNotices(start, start.limits.path, start.limits.file.notices);

  start.capture_folder = settings::CaptureFolder(env, line.capture_dir, start.config.capture_path);
  if (start.capture_folder.empty()) {
    Add(start, StartReasonKind::kRefusal, std::string(settings::kNoDataFolder));
  }
  if (settings::ReceiverSources(start.config).empty()) {
    Add(start, StartReasonKind::kRefusal, NoReceiverText(start));
  }
  if (const std::string problem =
          settings::AlarmCommandProblem(start.config.alarm_command.value_or(""));
      !problem.empty()) {
    Add(start, StartReasonKind::kRefusal, Shown(start.config_path) + " " + problem);
  }
  CheckOutputs(start);
  if (start.config.kiss_server_port) {
    const std::string problem =
        KissFeedProblem(start.config.kiss_server_address, *start.config.kiss_server_port);
    if (!problem.empty()) Add(start, StartReasonKind::kRefusal, problem);
  }
  if (const std::string problem = WebViewProblem(start.config); !problem.empty()) {
    Add(start, StartReasonKind::kRefusal, problem);
  }
  return start;
}

}  // namespace headless
