#include "settings/configuration.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <variant>

#include "core/command_words.hpp"
#include "core/pass_tracker.hpp"
#include "settings/folders.hpp"
#include "settings/ini_text.hpp"
#include "sources/byte_file.hpp"

namespace settings {

namespace {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// A whole number of decimal digits from 1 to 65535, nothing else.
std::optional<std::uint16_t> PortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  unsigned long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// A whole number of up to nine digits (megabytes up to about a petabyte, minutes, seconds);
// nothing else.
std::optional<std::uint64_t> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A decimal number (sign, digits, point) from `low` to `high`; nothing else.
std::optional<double> Decimal(std::string_view text, double low, double high) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("-.0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// A whole number of minutes from 1 to a week: a pass gap longer than that joins days of beacons.
std::optional<int> GapMinutes(std::string_view text) {
  const auto value = WholeNumber(text);
  if (!value || *value < 1 || *value > 7 * 24 * 60) return std::nullopt;
  return static_cast<int>(*value);
}

// The key whose value no notice shows: the web view's token.
constexpr std::string_view kSecretKey = "HTTP_TOKEN";

bool HoldsControlCharacter(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
  });
}

// YES or NO in any case; anything else is a mistake worth a notice.
std::optional<bool> YesNo(std::string_view text) {
  const std::string upper = UpperCase(text);
  if (upper == "YES") return true;
  if (upper == "NO") return false;
  return std::nullopt;
}

class Reader final {
 public:
  void Line(std::string_view line) {
    ++line_number_;
    if (TrimBlanks(line).empty() || line.front() == '#') return;
    const auto equals = line.find('=');
    if (TrimBlanks(line).front() == '#') {
      Notice({}, "a comment's \"#\" must be the first character of its line");
      return;
    }
    if (equals == std::string_view::npos) {
      Notice({}, "no \"=\" in " + Quoted(TrimBlanks(line)));
      return;
    }
    const std::string key = UpperCase(TrimBlanks(line.substr(0, equals)));
    const std::string_view value = TrimBlanks(WithoutComment(line.substr(equals + 1)));
    // No setting means a control character: a NUL would cut the value where a C library reads
    // it, a line end would split a log line.
    if (HoldsControlCharacter(value)) {
      Notice(key, (key == kSecretKey ? "the value" : Quoted(value)) + " holds a control character");
      return;
    }
    const std::size_t notices = config_.notices.size();
    if (!KnownKey(key, value) && !SidsLine(key, value) && !SourceLine(key, value) &&
        !DashboardLine(key, value) && !OrbitLine(key, value)) {
      Notice(key, "unknown key");
    }
    if (config_.notices.size() == notices &&
        std::find(config_.keys.begin(), config_.keys.end(), key) == config_.keys.end()) {
      config_.keys.push_back(key);
    }
  }

  Configuration Result() && {
    // A SOURCE line naming what TCP_SERVER/TCP_PORT name in the end would connect twice.
    Configuration servers_only;
    servers_only.server = config_.server;
    const std::vector<SourceAddress> first = ReceiverSources(servers_only);
    for (std::size_t i = 0; i < config_.sources.size(); ++i) {
      if (!first.empty() && SameSource(first.front(), config_.sources[i])) {
        config_.notices.push_back(
            {source_lines_[i], "SOURCE", "names the source TCP_SERVER and TCP_PORT name already"});
        config_.sources.erase(config_.sources.begin() + static_cast<std::ptrdiff_t>(i));
        source_lines_.erase(source_lines_.begin() + static_cast<std::ptrdiff_t>(i));
        std::stable_sort(config_.notices.begin(), config_.notices.end(),
                         [](const ConfNotice& a, const ConfNotice& b) { return a.line < b.line; });
        break;
      }
    }
    return std::move(config_);
  }

 private:
  void Notice(const std::string& key, std::string reason) {
    config_.notices.push_back({line_number_, key, std::move(reason)});
  }

  void Unreadable(const std::string& key, std::string_view value, std::string_view what) {
    Notice(key, Quoted(value) + " is not " + std::string(what));
  }

  // The keys of the window and the recorder; false for a key that is none of them.
  bool KnownKey(const std::string& key, std::string_view value) {
    if (key == "IMAGE_PATH") {
      config_.image_path = std::string(value);
    } else if (key == "LIMITS") {
      if (value.empty()) return Unreadable(key, value, "a file name"), true;
      config_.limits_path = std::string(value);
    } else if (key == "ALARM_COMMAND") {
      config_.alarm_command = std::string(value);
    } else if (key == "PASS_GAP_MIN") {
      const auto minutes = GapMinutes(value);
      if (!minutes) return Unreadable(key, value, "a whole number of minutes (1 to 10080)"), true;
      config_.pass_gap_min = minutes;
    } else if (key == "STOP_GRACE_S") {
      const auto seconds = WholeNumber(value);
      if (!seconds || *seconds > kLongestStopGraceSeconds) {
        return Unreadable(key, value, "a whole number of seconds (0 to 20)"), true;
      }
      config_.stop_grace_s = static_cast<int>(*seconds);
    } else if (key == "SATNOGS_SYNC_MIN") {
      const auto minutes = WholeNumber(value);
      if (!minutes || *minutes < kShortestSatnogsSyncMin || *minutes > kLongestSatnogsSyncMin) {
        return Unreadable(key, value, "a whole number of minutes (10 to 10080)"), true;
      }
      config_.satnogs_sync_min = static_cast<int>(*minutes);
    } else if (key == "SATNOGS_DB_TOKEN_FILE" || key == "SATNOGS_DB_API") {
      if (value.empty()) return Unreadable(key, value, "a file name or URL"), true;
      (key == "SATNOGS_DB_API" ? config_.satnogs_db_api : config_.satnogs_db_token_file) = value;
    } else if (key == "TCP_SERVER") {
      config_.server.host = UpperCase(value);
      ShowServer();
    } else if (key == "TCP_PORT") {
      const auto port = PortNumber(value);
      if (!port) return Unreadable(key, value, "a port number (1 to 65535)"), true;
      config_.server.port = port;
      port_text_ = std::string(value);
      ShowServer();
    } else if (key == "KISS_SERVER_PORT" || key == "HTTP_PORT") {
      const auto port = PortNumber(value);
      if (!port) return Unreadable(key, value, "a port number (1 to 65535)"), true;
      (key == "HTTP_PORT" ? config_.http_port : config_.kiss_server_port) = port;
    } else if (key == "KISS_SERVER_ADDRESS" || key == "HTTP_ADDRESS") {
      if (value.empty()) return Unreadable(key, value, "an IP address"), true;
      (key == "HTTP_ADDRESS" ? config_.http_address : config_.kiss_server_address) = value;
    } else if (key == kSecretKey) {
      // Empty: no token, as without the line.
      config_.http_token = value.empty() ? std::nullopt : std::optional<std::string>(value);
    } else if (key == "SCREENSHOT") {
      const auto yes = YesNo(value);
      if (!yes) return Unreadable(key, value, "YES or NO"), true;
      config_.screenshot_visible = *yes;
    } else if (key == "CAPTURE_PATH") {
      config_.capture_path = std::string(value);
    } else if (key == "MIN_FREE_MB" || key == "FOREIGN_CAPTURE_MB") {
      const auto mb = WholeNumber(value);
      if (!mb) return Unreadable(key, value, "a whole number of megabytes (0 to 999999999)"), true;
      (key == "MIN_FREE_MB" ? config_.min_free_mb : config_.foreign_capture_mb) = mb;
    } else {
      return false;
    }
    return true;
  }

  // The keys of forwarding to SiDS servers; false for a key that is none of them.
  bool SidsLine(const std::string& key, std::string_view value) {
    SidsKeys& sids = config_.sids;
    if (key == "SIDS_SUBMIT") {
      const auto yes = YesNo(value);
      if (!yes) return Unreadable(key, value, "YES or NO"), true;
      sids.submit = *yes;
    } else if (key == "SIDS_URL") {
      // A URL's path may depend on its case; several lines name several servers.
      if (!value.empty()) sids.urls.emplace_back(value);
    } else if (key == "CALLSIGN") {
      sids.callsign = UpperCase(value);
    } else if (key == "LATITUDE") {
      sids.latitude = std::string(value);
    } else if (key == "LONGITUDE") {
      sids.longitude = std::string(value);
    } else if (key == "NORAD_PELIKO5") {
      sids.norad_peliko5 = std::string(value);
    } else if (key == "NORAD_ORVANIX") {
      sids.norad_orvanix = std::string(value);
    } else {
      return false;
    }
    return true;
  }

  // A receiver of the station besides TCP_SERVER/TCP_PORT; false for a key that is not SOURCE.
  bool SourceLine(const std::string& key, std::string_view value) {
    if (key != "SOURCE") return false;
    auto parsed = ParseSourceAddress(value);
    if (const std::string* reason = std::get_if<std::string>(&parsed)) {
      Notice(key, Quoted(value) + ": " + *reason);
      return true;
    }
    const SourceAddress& address = std::get<SourceAddress>(parsed);
    for (const SourceAddress& earlier : config_.sources) {
      if (SameSource(earlier, address)) {
        Notice(key, Quoted(value) + ": names a source an earlier SOURCE line names");
        return true;
      }
    }
    config_.sources.push_back(address);
    source_lines_.push_back(line_number_);
    return true;
  }

  // The keys of the MQTT and InfluxDB outputs; false for a key that is none of them. The
  // values keep their case: a password, a token and a topic depend on it.
  bool DashboardLine(const std::string& key, std::string_view value) {
    DashboardKeys& keys = config_.dashboards;
    std::optional<std::string>* target = key == "MQTT_URL"        ? &keys.mqtt_url
                                         : key == "MQTT_USER"     ? &keys.mqtt_user
                                         : key == "MQTT_PASSWORD" ? &keys.mqtt_password
                                         : key == "MQTT_TOPIC"    ? &keys.mqtt_topic
                                         : key == "INFLUX_URL"    ? &keys.influx_url
                                         : key == "INFLUX_TOKEN"  ? &keys.influx_token
                                                                  : nullptr;
    if (target == nullptr) return false;
    *target = std::string(value);
    return true;
  }

  // The keys of the orbit stage; false for a key that is none of them.
  bool OrbitLine(const std::string& key, std::string_view value) {
    OrbitKeys& orbit = config_.orbit;
    if (key == "TLE_FILE") {
      if (value.empty()) return Unreadable(key, value, "a file name"), true;
      orbit.tle_file = std::string(value);
      return true;
    }
    struct Number {
      std::string_view key;
      std::optional<double>* target;
      double low, high;
      std::string_view what;
    };
    const Number numbers[] = {
        {"ALTITUDE", &orbit.altitude_m, -500, 9000, "a height in metres (-500 to 9000)"},
        {"MIN_ELEVATION", &orbit.min_elevation_deg, 0, 89, "a number of degrees (0 to 89)"},
        {"DOWNLINK_HZ_PELIKO5", &orbit.downlink_hz_peliko5, 1, 1e11,
         "a frequency in hertz (1 to 100000000000)"},
        {"DOWNLINK_HZ_ORVANIX", &orbit.downlink_hz_orvanix, 1, 1e11,
         "a frequency in hertz (1 to 100000000000)"},
    };
    for (const Number& number : numbers) {
      if (key != number.key) continue;
      const auto parsed = Decimal(value, number.low, number.high);
      if (!parsed) return Unreadable(key, value, number.what), true;
      *number.target = parsed;
      return true;
    }
    return false;
  }

  void ShowServer() {
    config_.connection_text = "[" + config_.server.host + ":" + port_text_ + "]";
  }

  Configuration config_;
  std::string port_text_;          // the port as written on its last valid line
  std::vector<int> source_lines_;  // the line of each of config_.sources
  int line_number_ = 0;
};

}  // namespace

std::string NoticeText(const ConfNotice& notice) {
  std::string text = "line " + std::to_string(notice.line) + ": ";
  if (!notice.key.empty()) text += Escaped(notice.key) + ": ";
  return text + notice.reason + "; the line has no effect";
}

std::string NoticeSummary(const std::string& path, const std::vector<ConfNotice>& notices) {
  if (notices.empty()) return {};
  std::string text = path + " " + NoticeText(notices.front());
  if (notices.size() > 1) {
    text += " (and " + std::to_string(notices.size() - 1) + " more " +
            (notices.size() == 2 ? "line" : "lines") +
            " that had no effect: tlm-decoder --check-config lists them)";
  }
  return text;
}

Configuration ParseConfiguration(std::string_view text) {
  Reader reader;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    reader.Line(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::move(reader).Result();
}

std::vector<SourceAddress> ReceiverSources(const Configuration& config) {
  std::vector<SourceAddress> all;
  all.reserve(config.sources.size() + 1);
  if (!config.server.host.empty() && config.server.port) {
    SourceAddress first;
    first.kind = SourceKind::kTcp;
    first.host = config.server.host;
    first.port = *config.server.port;
    all.push_back(std::move(first));
  }
  all.insert(all.end(), config.sources.begin(), config.sources.end());
  return all;
}

sources::CaptureLimits CaptureLimitsOf(const Configuration& config) {
  sources::CaptureLimits limits;
  if (config.min_free_mb) limits.min_free_bytes = *config.min_free_mb * sources::kMegabyte;
  if (config.foreign_capture_mb) {
    limits.foreign_bytes_per_day = *config.foreign_capture_mb * sources::kMegabyte;
  }
  return limits;
}

Configuration ReadConfigurationFile(const std::string& folder) {
  return ReadConfigurationPath(folder + std::string(kConfigurationFileName));
}

Configuration ReadConfigurationPath(const std::string& path, std::string* error, bool must_exist) {
  const sources::FileBytes file = sources::ReadByteFile(path, kConfigurationLimit);
  if (!file.Read() && error != nullptr && (must_exist || !file.missing)) *error = file.error;
  Configuration config = ParseConfiguration(file.bytes);
  for (std::optional<std::string>* value :
       {&config.capture_path, &config.image_path, &config.limits_path, &config.orbit.tle_file,
        &config.satnogs_db_token_file}) {
    if (*value) *value = PathFromConfigFolder(path, **value);
  }
  return config;
}

std::string AlarmCommandProblem(std::string_view command_line) {
  const auto split = core::SplitCommandWords(command_line);
  const std::string* reason = std::get_if<std::string>(&split);
  return reason == nullptr ? std::string() : "ALARM_COMMAND cannot be used: " + *reason;
}

std::optional<std::uint32_t> NoradId(std::string_view text) {
  const auto value = WholeNumber(text);
  if (!value || *value == 0) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::chrono::seconds StopGrace(const Configuration& config) {
  return std::chrono::seconds(config.stop_grace_s.value_or(kDefaultStopGraceSeconds));
}

double MinElevationDegrees(const Configuration& config) {
  return config.orbit.min_elevation_deg.value_or(0);
}

double PassGapSeconds(const Configuration& config) {
  return config.pass_gap_min ? *config.pass_gap_min * 60.0 : core::kDefaultPassGapSeconds;
}

}  // namespace settings
