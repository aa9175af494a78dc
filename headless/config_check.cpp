#include "headless/config_check.hpp"

#include "forwarding/sids_setup.hpp"
#include "headless/startup_check.hpp"

#include <filesystem>

namespace headless {

namespace {

std::string LimitsLine(const StationStart& start) {
  const std::string path = forwarding::EscapedText(start.limits.path);
  if (!start.limits.error.empty() || !std::filesystem::exists(start.limits.path)) {
    return "none (no " + path + ")";
  }
  return path;
}

}  // namespace

int CheckConfiguration(const settings::CommandLine& line, const settings::Environment& env,
                       std::ostream& out) {
  const StationStart start = CheckStationStart(line, env);
  out << "conf.ini  " << forwarding::EscapedText(start.config_path) << '\n';
  if (start.limits.path.empty()) {
    // conf.ini could not be read: its one reason says so.
    out << start.reasons.front().text << "\nthe recorder would not start\n";
    return start.ExitStatus();
  }
  out << "captures  "
      << (start.capture_folder.empty() ? std::string(settings::kNoDataFolder)
                                       : forwarding::EscapedText(start.capture_folder))
      << '\n';
  out << "limits    " << LimitsLine(start) << '\n';
  for (const StartReason& reason : start.reasons) out << reason.text << '\n';
  const std::size_t count = start.reasons.size();
  if (start.Refused()) {
    out << "the recorder would not start\n";
  } else if (count == 0) {
    out << "every line was read\n";
  } else {
    out << count << (count == 1 ? " line" : " lines") << " had no effect\n";
  }
  return start.ExitStatus();
}

}  // namespace headless
