#include "forwarding/satnogs_tle.hpp"

#include <nlohmann/json.hpp>

#include "forwarding/http_get.hpp"
#include "forwarding/satnogs_db_fetch.hpp"

namespace forwarding {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kTleAnswerLimit = 1024 * 1024;

std::string Text(const Json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int Checksum(std::string_view line) {
  int sum = 0;
  for (const char c : line.substr(0, 68)) {
    if (c >= '0' && c <= '9') sum += c - '0';
    if (c == '-') sum += 1;
  }
  return sum % 10;
}

}  // namespace

bool IsTleLine(std::string_view line, int number, std::uint32_t norad) {
  if (line.size() != 69 || line[0] != static_cast<char>('0' + number) || line[1] != ' ') {
    return false;
  }
  std::string id = std::to_string(norad);
  if (id.size() > 5) return false;
  id.insert(0, 5 - id.size(), '0');
  return line.substr(2, 5) == id && line[68] - '0' == Checksum(line);
}

std::optional<SatnogsTle> ParseSatnogsTle(std::string_view body, std::uint32_t norad,
                                          std::string& error) {
  const Json sets = Json::parse(body, nullptr, false);
  if (!sets.is_array()) {
    error = "the answer is not a JSON array";
    return std::nullopt;
  }
  const Json* newest = nullptr;
  for (const Json& entry : sets) {
    if (!entry.is_object()) continue;
    if (newest == nullptr || Text(entry, "updated") > Text(*newest, "updated")) newest = &entry;
  }
  if (newest == nullptr) {
    error = "SatNOGS DB holds no element set of " + std::to_string(norad);
    return std::nullopt;
  }
  SatnogsTle tle{Text(*newest, "tle0"), Text(*newest, "tle1"), Text(*newest, "tle2"),
                 Text(*newest, "tle_source"), Text(*newest, "updated")};
  if (tle.name.empty() || tle.name.find('\n') != std::string::npos ||
      !IsTleLine(tle.line1, 1, norad) || !IsTleLine(tle.line2, 2, norad)) {
    error = "the newest element set (updated " + tle.updated + ") is not a valid TLE of " +
            std::to_string(norad);
    return std::nullopt;
  }
  return tle;
}

std::string TleFileText(const SatnogsTle& tle) {
  return tle.name + "\n" + tle.line1 + "\n" + tle.line2 + "\n";
}

bool IsTleFileOf(std::string_view text, std::uint32_t norad) {
  const auto first = text.find('\n');
  const auto second = text.find('\n', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos ||
      text.size() != text.find('\n', second + 1) + 1) {
    return false;
  }
  return first > 0 && IsTleLine(text.substr(first + 1, second - first - 1), 1, norad) &&
         IsTleLine(text.substr(second + 1, text.size() - second - 2), 2, norad);
}

SatnogsTleFetch FetchSatnogsTle(const std::string& api, const std::string& token,
                                std::uint32_t norad, std::chrono::milliseconds timeout) {
  SatnogsTleFetch fetch;
  std::string root = api;
  while (root.ends_with('/')) root.pop_back();
  HttpUrl url;
  if (const std::string error =
          ParseWebUrl(root + "/tle/?norad_cat_id=" + std::to_string(norad), url);
      !error.empty()) {
    fetch.failure = "the API address " + api + ": " + error;
    return fetch;
  }
  const HttpGetAnswer answer =
      HttpGet(url, {"Authorization: Token " + token}, timeout, kTleAnswerLimit);
  if (answer.status == 401 || answer.status == 403) {
    fetch.token_refused = true;
    fetch.failure = SatnogsTokenRefusal(answer.status, answer.reason);
  } else if (answer.status != 200 || !answer.body_whole) {
    fetch.failure = answer.status == 0 ? answer.reason
                                       : "SatNOGS DB answered " + std::to_string(answer.status) +
                                             " " + answer.reason;
  } else {
    fetch.tle = ParseSatnogsTle(answer.body, norad, fetch.failure);
  }
  return fetch;
}

}  // namespace forwarding
