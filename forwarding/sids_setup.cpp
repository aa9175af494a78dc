#include "forwarding/sids_setup.hpp"

#include <algorithm>
#include <charconv>
#include <set>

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

// The parts of a URL that matter for showing it: what lies between the scheme's "://" and its
// last "@" is taken for a user name and password, whatever characters they hold, so that a
// password with "/", "?" or "#" in it is never shown; the host (and port) follow up to the
// next "/", "?" or "#".
struct UrlParts {
  std::string_view scheme;     // "https://"
  std::string_view user_info;  // "u:secret@", "" when there is none
  std::string_view host;       // "db.example:8443"
  std::string_view rest;       // "/api/?k=v"
};

std::optional<UrlParts> SplitUrl(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  UrlParts parts;
  parts.scheme = url.substr(0, scheme_end + 3);
  std::string_view after = url.substr(scheme_end + 3);
  const auto at = after.rfind('@');
  if (at != std::string_view::npos) {
    parts.user_info = after.substr(0, at + 1);
    after.remove_prefix(at + 1);
  }
  const auto host_end = after.find_first_of("/?#");
  parts.host = after.substr(0, host_end);
  parts.rest = host_end == std::string_view::npos ? std::string_view() : after.substr(host_end);
  return parts;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Two SIDS_URL lines name the same server when they differ only in user name, password or the
// case of scheme and host.
std::string ServerKey(std::string_view url) {
  const auto parts = SplitUrl(url);
  if (!parts) return std::string(url);
  return Lower(parts->scheme) + Lower(parts->host) + std::string(parts->rest);
}

std::optional<std::uint32_t> CatalogueNumber(const std::optional<std::string>& value,
                                             std::string_view key, SidsSetup& setup) {
  if (!value || value->empty()) return std::nullopt;
  std::uint32_t number = 0;
  const char* end = value->data() + value->size();
  const auto [stop, ec] = std::from_chars(value->data(), end, number);
  if (ec == std::errc() && stop == end && number > 0) return number;
  setup.notices.push_back("SiDS: " + std::string(key) + "=" + EscapedText(*value) +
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
    problem = std::string(key) + "=" + EscapedText(*value) + " is not decimal degrees within +-" +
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
  // The sender would take the host from before such a character, and the password after it
  // would travel in the request's path.
  if (SplitUrl(url)->user_info.find_first_of("/?#") != std::string_view::npos) {
    return "holds \"/\", \"?\" or \"#\" before its last \"@\" (write them %2F, %3F, %23 in a "
           "user name or password, and an \"@\" after the host %40)";
  }
  if (std::any_of(url.begin(), url.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    return "holds a control character";
  }
  return {};
}

std::string EscapedText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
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
  const auto parts = SplitUrl(url);
  return parts ? EscapedText(parts->host) : std::string();
}

std::string LoggedUrl(std::string_view url) {
  const auto parts = SplitUrl(url);
  if (!parts) return EscapedText(url);
  return EscapedText(parts->scheme) + EscapedText(parts->host) + EscapedText(parts->rest);
}

SidsSetup SetUpSids(const settings::SidsKeys& keys) {
  SidsSetup setup;
  setup.submit = keys.submit;
  const std::vector<std::string> urls =
      keys.urls.empty() ? std::vector<std::string>{std::string(kSatnogsDbUrl)} : keys.urls;
  std::set<std::string> server_keys;
  for (const std::string& url : urls) {
    const std::string problem = UrlProblem(url);
    if (problem.empty()) {
      if (server_keys.insert(ServerKey(url)).second) {
        setup.servers.push_back(url);
      } else {
        setup.notices.push_back("SiDS: SIDS_URL " + LoggedUrl(url) +
                                " names a server already given; it gets each frame once");
      }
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

std::string SidsOffText(const SidsSetup& setup) {
  return setup.problem.empty() ? std::string() : "SiDS forwarding off: " + setup.problem;
}

std::optional<std::uint32_t> NoradIdOf(const SidsSetup& setup, std::string_view satellite) {
  if (satellite == "PELIKO-5") return setup.norad_peliko5;
  if (satellite == "ORVANIX") return setup.norad_orvanix;
  return std::nullopt;
}

}  // namespace forwarding
