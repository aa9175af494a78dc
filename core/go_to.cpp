#include "core/go_to.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "core/reception_time.hpp"

namespace core {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "1234" or "#1234" as a number; nullopt when the text is anything else.
std::optional<long long> RecordNumber(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return number;
}

GoToTarget ShownRecord(const Session& session, long long number) {
  const int count = session.RecordCount();
  if (number < 1 || number > count) {
    return {0, count == 0 ? std::string("there are no records")
                          : "no record " + std::to_string(number) + " (records 1 to " +
                                std::to_string(count) + ")"};
  }
  const int record = static_cast<int>(number);
  const Satellite satellite = session.records.Slot(record)->satellite;
  if (!Shows(session.display.satellite_filter, satellite)) {
    return {0, "record " + std::to_string(record) + " is not a beacon of the satellite shown"};
  }
  return {record, {}};
}

// The shown record whose reception time is nearest `seconds`; the first of equals.
GoToTarget NearestInTime(const Session& session, double seconds) {
  int best = 0;
  double best_distance = INFINITY;
  for (int n = 1; n <= session.RecordCount(); ++n) {
    const TelemetryRecord& record = *session.records.Slot(n);
    if (!Shows(session.display.satellite_filter, record.satellite)) continue;
    const std::optional<double> at = ReceptionSeconds(record.rx_time.view(), session.date_format);
    if (!at) continue;
    const double distance = std::fabs(*at - seconds);
    if (distance < best_distance) {
      best_distance = distance;
      best = n;
    }
  }
  if (best == 0) return {0, "no shown record has a reception time"};
  return {best, {}};
}

}  // namespace

GoToTarget FindGoToTarget(const Session& session, std::string_view text) {
  text = Trimmed(text);
  if (const std::optional<long long> number = RecordNumber(text)) {
    return ShownRecord(session, *number);
  }
  if (const std::optional<double> seconds = IsoSeconds(text)) {
    return NearestInTime(session, *seconds);
  }
  return {0, "\"" + std::string(text) +
                 "\" is neither a record number nor a date-time (yyyy-MM-dd HH:mm:ss, UTC)"};
}

}  // namespace core
