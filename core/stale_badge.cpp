#include "core/stale_badge.hpp"

#include <algorithm>
#include <cmath>

#include "core/session.hpp"

namespace core {

namespace {

std::string Count(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string StaleBadgeText(double silent_seconds) {
  const long long s = std::llround(std::floor(std::max(0.0, silent_seconds)));
  std::string ago;
  if (s < 60) {
    ago = std::to_string(s) + " s";
  } else if (s < 3600) {
    ago = std::to_string(s / 60) + " min";
  } else if (s < 86400) {
    ago = Count(s / 3600, "hour", "hours");
  } else {
    ago = Count(s / 86400, "day", "days");
  }
  return "STALE, last heard " + ago + " ago";
}

std::string ShownStaleBadge(const Session& session, std::int64_t now_ms) {
  const int n = session.display.navigator.value;
  if (n < 1 || n > session.RecordCount()) return {};
  return StaleBadge(session, session.records.Slot(n)->satellite, now_ms);
}

std::string StaleBadge(const Session& session, Satellite satellite, std::int64_t now_ms) {
  if (!session.alarms.IsStale(satellite)) return {};
  const std::optional<std::int64_t> heard = session.alarms.LastHeardMs(satellite);
  if (!heard) return {};
  return StaleBadgeText(static_cast<double>(now_ms - *heard) / 1000.0);
}

}  // namespace core
