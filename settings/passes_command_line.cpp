#include "settings/passes_command_line.hpp"

#include <charconv>
#include <cmath>

#include "orbit/iso_time.hpp"

namespace settings {
namespace {

std::optional<double> Number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<orbit::Station> Location(std::string_view text) {
  std::vector<double> parts;
  while (true) {
    const auto comma = text.find(',');
    const auto value = Number(text.substr(0, comma));
    if (!value) return std::nullopt;
    parts.push_back(*value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (parts.size() < 2 || parts.size() > 3 || std::fabs(parts[0]) > 90 ||
      std::fabs(parts[1]) > 180 || (parts.size() == 3 && (parts[2] < -500 || parts[2] > 9000))) {
    return std::nullopt;
  }
  return orbit::Station{parts[0], parts[1], parts.size() == 3 ? parts[2] : 0};
}

}  // namespace

PassesCommandLine ParsePassesCommandLine(const std::vector<std::string>& args) {
  PassesCommandLine line;
  const auto fail = [&line](std::string reason) {
    if (line.error.empty()) line.error = std::move(reason);
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> value;
    if (const auto equals = option.find('='); option.starts_with("--") && equals != option.npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    }
    if (option == "-h" || option == "--help") {
      line.help = true;
      continue;
    }
    const bool takes_value = option == "--tle" || option == "--from" || option == "--days" ||
                             option == "--config" || option == "--location" ||
                             option == "--min-elevation" || option == "--output-dir";
    if (!takes_value) {
      fail(option.starts_with("-") ? "unknown option " + option : "unexpected argument " + option);
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        fail(option + " needs a value");
        continue;
      }
      value = args[++i];
    }
    if (option == "--tle") {
      line.tle_path = *value;
    } else if (option == "--from") {
      line.from_unix = orbit::ReadIsoUtc(*value);
      if (!line.from_unix) fail("--from needs a UTC time such as 2026-12-15T10:00:00Z");
    } else if (option == "--days") {
      const auto days = Number(*value);
      if (!days || *days < 0.01 || *days > 366) {
        fail("--days needs a number of days (0.01 to 366)");
      } else {
        line.days = *days;
      }
    } else if (option == "--config") {
      line.config_path = *value;
    } else if (option == "--location") {
      line.location = Location(*value);
      if (!line.location) {
        fail(
            "--location needs LAT,LON or LAT,LON,ALT_M (degrees -90 to 90, -180 to 180; "
            "metres -500 to 9000)");
      }
    } else if (option == "--min-elevation") {
      line.min_elevation_deg = Number(*value);
      if (!line.min_elevation_deg || *line.min_elevation_deg < 0 || *line.min_elevation_deg > 89) {
        fail("--min-elevation needs a number of degrees (0 to 89)");
      }
    } else {
      line.output_dir = *value;
    }
  }
  if (line.help) {
    line.error.clear();
  } else if (line.config_path && line.location) {
    fail("--config and --location exclude each other");
  }
  return line;
}

}  // namespace settings
