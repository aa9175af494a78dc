#pragma once
// Passes: the beacons of one satellite with less than a gap (20 minutes unless set) between one
// and the next. A pass tells when it was heard, how many beacons were heard and how many the
// satellite sent meanwhile by its own "Beacon Period": between two beacons heard `dt` seconds
// apart it sent dt / period (rounded, at least 1) beacons, the period being the one the earlier
// beacon reported, so a period changed within a pass is followed. Beacons lost before the first
// or after the last beacon heard cannot be told from the beacons: the pass is what was heard.
//   period 10 s, beacons at 0, 10, 20, 50, 60 s => 5 heard, 7 expected, 71.4 %
// Beacons are taken in the order they arrive, which is time order for every source; one without
// a reception time belongs to no pass. A pass names the station's receivers that heard it, in the
// order each first did (a beacon read from a file names none):
//   beacons via "127.0.0.1:8001", "/dev/ttyUSB0", "127.0.0.1:8001" => {"127.0.0.1:8001",
//   "/dev/ttyUSB0"}

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/satellite.hpp"
#include "core/telemetry_record.hpp"

namespace core {

inline constexpr double kDefaultPassGapSeconds = 20 * 60;

struct ChannelStats {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double sum = 0;
  long long count = 0;
  double Mean() const { return count > 0 ? sum / static_cast<double>(count) : 0.0; }
};

struct PassSummary {
  Satellite satellite = Satellite::kUnknown;
  double start = 0;  // reception times, seconds since 1970 UTC
  double end = 0;
  long long beacons = 0;
  long long expected = 0;
  long long resets = 0;  // rises of "Number Resets" from one beacon to the next
  long long alarms = 0;  // level changes counted while the pass was open
  std::array<ChannelStats, kChannelCount> channels{};
  std::vector<std::string> sources;  // the receivers that heard it, each once
  // Beacons heard of those expected, in percent.
  double Completeness() const {
    return expected > 0 ? 100.0 * static_cast<double>(beacons) / static_cast<double>(expected) : 0;
  }
};

class PassTracker final {
 public:
  using Closed = std::function<void(const PassSummary&)>;

  explicit PassTracker(double gap_seconds = kDefaultPassGapSeconds) : gap_(gap_seconds) {}

  // A beacon received at `seconds` by the receiver `source` ("" for none): a pass of its
  // satellite that it does not continue is closed first and handed to `closed`.
  void Observe(Satellite satellite, const ChannelValues& values, double seconds,
               const Closed& closed, std::string_view source = {});
  // A level change of `satellite`, counted in its open pass.
  void CountAlarm(Satellite satellite);
  // Closes the open passes, the earliest first.
  void Finish(const Closed& closed);

 private:
  struct Open {
    bool active = false;
    PassSummary pass;
    double last_period = 0;
    double last_resets = 0;
  };

  double gap_;
  std::array<Open, 3> open_{};  // by Satellite
};

}  // namespace core
