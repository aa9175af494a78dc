#include "settings/limits_file.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "settings/ini_text.hpp"
#include "sources/byte_file.hpp"

namespace settings {

namespace {

constexpr std::size_t kLimitsFileLimit = 1024 * 1024;

bool SameCaption(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<int> ChannelOfCaption(std::string_view caption) {
  for (int c = 0; c < core::kChannelCount; ++c) {
    if (SameCaption(core::kFieldTable[static_cast<std::size_t>(c)].caption, caption)) return c;
  }
  return std::nullopt;
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto comma = text.find(',');
    parts.push_back(TrimBlanks(text.substr(0, comma)));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

std::optional<double> Number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  // "nan" would compare false with every value and never fire, "inf" bound nothing.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// The limits of one line's value, or why it cannot be read.
std::string ReadBounds(std::string_view value, core::ChannelLimits& limits) {
  const std::vector<std::string_view> parts = SplitAtCommas(value);
  if (parts.size() != 4 && parts.size() != 5) {
    return Quoted(value) +
           " is not four bounds (red low, yellow low, yellow high, red high) "
           "and a persistence";
  }
  std::optional<double>* bounds[] = {&limits.red_low, &limits.yellow_low, &limits.yellow_high,
                                     &limits.red_high};
  for (std::size_t i = 0; i < 4; ++i) {
    if (parts[i].empty()) continue;
    *bounds[i] = Number(parts[i]);
    if (!*bounds[i]) return Quoted(parts[i]) + " is not a number";
  }
  if (parts.size() == 5 && !parts[4].empty()) {
    const std::optional<double> persistence = Number(parts[4]);
    if (!persistence || *persistence < 1 || *persistence > 1000000 ||
        *persistence != static_cast<int>(*persistence)) {
      return Quoted(parts[4]) + " is not a persistence (a whole number of beacons from 1)";
    }
    limits.persistence = static_cast<int>(*persistence);
  }
  // The bounds that are given must rise from red low to red high.
  std::vector<double> given;
  for (const auto* bound : bounds) {
    if (*bound) given.push_back(**bound);
  }
  if (!std::is_sorted(given.begin(), given.end())) {
    return Quoted(value) +
           " has bounds out of order (red low <= yellow low <= yellow high <= "
           "red high)";
  }
  return {};
}

}  // namespace

LimitsFile ParseLimits(std::string_view text) {
  LimitsFile file;
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (TrimBlanks(line).empty() || line.front() == '#') continue;
    const auto notice = [&](std::string key, std::string reason) {
      file.notices.push_back(ConfNotice{number, std::move(key), std::move(reason)});
    };
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      notice({}, "no \"=\" in " + Quoted(TrimBlanks(line)));
      continue;
    }
    const std::string_view caption = TrimBlanks(line.substr(0, equals));
    const std::optional<int> channel = ChannelOfCaption(caption);
    if (!channel) {
      notice(std::string(caption), "is not the caption of a channel");
      continue;
    }
    core::ChannelLimits limits;
    const std::string why = ReadBounds(TrimBlanks(WithoutComment(line.substr(equals + 1))), limits);
    if (!why.empty()) {
      notice(std::string(caption), why);
      continue;
    }
    file.limits[static_cast<std::size_t>(*channel)] = limits;
  }
  return file;
}

LimitsFile ReadLimitsPath(const std::string& path, std::string* error, bool must_exist) {
  const sources::FileBytes file = sources::ReadByteFile(path, kLimitsFileLimit);
  if (!file.Read() && error != nullptr && (must_exist || !file.missing)) *error = file.error;
  return ParseLimits(file.bytes);
}

std::string LimitsFilePath(const std::string& config_path,
                           const std::optional<std::string>& option) {
  return option ? *option : PathFromConfigFolder(config_path, std::string(kLimitsFileName));
}

StationLimits ReadStationLimits(const std::string& config_path, const Configuration& config) {
  StationLimits limits;
  limits.path = LimitsFilePath(config_path, config.limits_path);
  limits.file = ReadLimitsPath(limits.path, &limits.error, config.limits_path.has_value());
  return limits;
}

}  // namespace settings
