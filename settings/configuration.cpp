#include "settings/configuration.hpp"

#include <charconv>
#include <iterator>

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

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A whole number of decimal digits from 0 to 65535, nothing else.
std::optional<std::uint16_t> PortNumber(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// A whole number of megabytes, up to about a petabyte; nothing else.
std::optional<std::uint64_t> Megabytes(std::string_view text) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

class Reader final {
 public:
  void Line(std::string_view line) {
    if (line.empty() || line.front() == '#') return;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string key = UpperCase(TrimBlanks(line.substr(0, equals)));
    const std::string_view value = TrimBlanks(line.substr(equals + 1));
    if (key == "IMAGE_PATH") {
      config_.image_path = std::string(value);
    } else if (key == "TCP_SERVER") {
      config_.server.host = UpperCase(value);
      ShowServer();
    } else if (key == "TCP_PORT") {
      const auto port = PortNumber(value);
      if (!port) return;
      config_.server.port = port;
      port_text_ = std::string(value);
      ShowServer();
    } else if (key == "SCREENSHOT") {
      config_.screenshot_visible = UpperCase(value) == "YES";
    } else if (key == "CAPTURE_PATH") {
      config_.capture_path = std::string(value);
    } else if (key == "MIN_FREE_MB") {
      if (const auto mb = Megabytes(value)) config_.min_free_mb = mb;
    } else if (key == "FOREIGN_CAPTURE_MB") {
      if (const auto mb = Megabytes(value)) config_.foreign_capture_mb = mb;
    } else {
      SidsLine(key, value);
    }
  }

  Configuration Result() && { return std::move(config_); }

 private:
  void SidsLine(const std::string& key, std::string_view value) {
    SidsKeys& sids = config_.sids;
    if (key == "SIDS_SUBMIT") {
      sids.submit = UpperCase(value) == "YES";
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
    }
  }

  void ShowServer() {
    config_.connection_text = "[" + config_.server.host + ":" + port_text_ + "]";
  }

  Configuration config_;
  std::string port_text_;  // the port as written on its last valid line
};

}  // namespace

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
  return ParseConfiguration(file.bytes);
}

}  // namespace settings
