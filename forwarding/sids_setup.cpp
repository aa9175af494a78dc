#include "forwarding/sids_setup.hpp"

#include <charconv>

namespace forwarding {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

// The part of a URL after its scheme's "//" and before its path, query or fragment.
std::string_view Authority(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  url.remove_prefix(scheme_end + 3);
  return url.substr(0, url.find_first_of("/?#"));
}

std::optional<std::uint32_t> CatalogueNumber(const std::optional<std::string>& value,
                                             std::string_view key, SidsSetup& setup) {
  if (!value || value->empty()) return std::nullopt;
  std::uint32_t number = 0;
  const char* end = value->data() + value->size();
  const auto [stop, ec] = std::from_chars(value->data(), end, number);
  if (ec == std::errc() && stop == end && number > 0) return number;
  setup.notices.push_back("SiDS: " + std::string(key) + "=" + *value +
                          " is not a catalogue number; that satellite is not forwarded");
  return std::nullopt;
}

// The station position, or the reason it is missing or unusable.
std::optional<std::string> Position(const std::optional<std::string>& value, std::string_view key,
                                    char positive, char negative, double limit,
                                    std::string& problem) {
  if (!value || value->empty()) {
    if (problem.empty()) problem = "conf.ini sets no " + std::string(key);
    return std::nullopt;
  }
  auto degrees = HemisphereDegrees(*value, positive, negative, limit);
  if (!degrees && problem.empty()) {
    problem = std::string(key) + "=" + *value + " is not decimal degrees within +-" +
              std::to_string(static_cast<int>(limit));
  }
  return degrees;
}

}  // namespace

std::string UrlProblem(std::string_view url) {
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
    return "is not an http:// or https:// URL";
  }
  if (ServerName(url).empty()) return "names no host";
  if (url.find_first_of(" \t") != std::string_view::npos) return "holds a blank";
  return {};
}

std::optional<std::string> HemisphereDegrees(std::string_view degrees, char positive, char negative,
                                             double limit) {
  bool south_or_west = false;
  if (!degrees.empty() && (degrees.front() == '-' || degrees.front() == '+')) {
    south_or_west = degrees.front() == '-';
    degrees.remove_prefix(1);
  }
  const auto point = degrees.find('.');
  const std::string_view whole = degrees.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : degrees.substr(point + 1);
  const auto digits_only = [](std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (whole.empty() || !digits_only(whole) || !digits_only(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  double value = 0;
  std::from_chars(degrees.data(), degrees.data() + degrees.size(), value);
  if (value > limit) return std::nullopt;
  // Zero has no hemisphere; the positive letter is the usual one.
  const char letter = south_or_west && value != 0 ? negative : positive;
  return std::string(degrees) + letter;
}

std::string ServerName(std::string_view url) {
  std::string_view authority = Authority(url);
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);  // never log a password
  return std::string(authority);
}

std::string LoggedUrl(std::string_view url) {
  const std::string_view authority = Authority(url);
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  const auto start = static_cast<std::size_t>(authority.data() - url.data());
  return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

SidsSetup SetUpSids(const settings::SidsKeys& keys) {
  SidsSetup setup;
  setup.submit = keys.submit;
  const std::vector<std::string> urls =
      keys.urls.empty() ? std::vector<std::string>{std::string(kSatnogsDbUrl)} : keys.urls;
  for (const std::string& url : urls) {
    const std::string problem = UrlProblem(url);
    if (problem.empty()) {
      setup.servers.push_back(url);
    } else {
      setup.notices.push_back("SiDS: SIDS_URL " + LoggedUrl(url) + " " + problem + "; not used");
    }
  }
  if (keys.callsign && !keys.callsign->empty()) {
    setup.station.callsign = *keys.callsign;
  } else {
    setup.problem = "conf.ini sets no CALLSIGN";
  }
  if (auto latitude = Position(keys.latitude, "LATITUDE", 'N', 'S', 90, setup.problem)) {
    setup.station.latitude = std::move(*latitude);
  }
  if (auto longitude = Position(keys.longitude, "LONGITUDE", 'E', 'W', 180, setup.problem)) {
    setup.station.longitude = std::move(*longitude);
  }
  if (setup.servers.empty() && setup.problem.empty()) setup.problem = "no usable SIDS_URL";
  setup.norad_peliko5 = CatalogueNumber(keys.norad_peliko5, "NORAD_PELIKO5", setup);
  setup.norad_orvanix = CatalogueNumber(keys.norad_orvanix, "NORAD_ORVANIX", setup);
  return setup;
}

std::optional<std::uint32_t> NoradIdOf(const SidsSetup& setup, std::string_view satellite) {
  if (satellite == "PELIKO-5") return setup.norad_peliko5;
  if (satellite == "ORVANIX") return setup.norad_orvanix;
  return std::nullopt;
}

}  // namespace forwarding
