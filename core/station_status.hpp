#pragma once
// What the station is doing, in one plain object: each live source (its state, since when, its
// beacons and duplicates, its last failure with the reason), each output (sent, waiting, maybe
// twice, the last failure) and the channels out of limits per satellite. The stages update it
// (the live client its sources, the senders and the dashboard feed their outputs, the alarm
// monitor the limits); every display renders it through the functions below, so a text is
// composed once for the window's status bar and connection text, the recorder's lines and the
// web view. The message area (the newest message, an error that stands) is the presentation
// model's status line (core/status_line.hpp).
//   sources: 3 read, 3 connected, 157 beacons  => "3 of 3 connected, 157 beacons"
//            one of them failing                => "2 of 3 connected, 157 beacons; 127.0.0.1:8101
//                                                   down: connection refused" (a problem)
//   outputs                                     => "SiDS 412 sent, 0 waiting | MQTT 497 sent,
//                                                   0 waiting | InfluxDB 3 waiting: database not
//                                                   found" (a problem)
//   limits                                      => "PELIKO-5: 2 out of limits"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/rgb.hpp"
#include "core/satellite.hpp"

namespace core {

class AlarmMonitor;

enum class SourceState { kClosed, kConnecting, kConnected, kFailed };

struct SourceStatus {
  std::string name;  // "127.0.0.1:8001", "/dev/ttyUSB0"
  SourceState state = SourceState::kClosed;
  std::string since;               // while connected: "2026-12-14 17:19:30 UTC"
  std::uint64_t pass_beacons = 0;  // decoded since it connected
  std::uint64_t duplicates = 0;    // frames another source had brought already
  std::string last_failure;        // the newest failure since the start, with its reason
};

enum class Output { kSids, kMqtt, kInflux };
inline constexpr std::array<Output, 3> kOutputs = {Output::kSids, Output::kMqtt, Output::kInflux};
std::string_view OutputName(Output output);  // "SiDS", "MQTT", "InfluxDB"

struct OutputStatus {
  bool enabled = false;
  std::uint64_t sent = 0;         // this run
  std::uint64_t waiting = 0;      // in the journal or the spools
  std::uint64_t dropped = 0;      // refused, or dropped to make room, this run
  std::uint64_t maybe_twice = 0;  // acknowledged after an attempt that ran out of time
  bool failing = false;           // the last attempt failed: nothing goes now
  std::string last_failure;       // the newest failure's reason this run
};

struct SatelliteLimits {
  Satellite satellite = Satellite::kPeliko5;
  int out_of_limits = 0;
};

struct StationStatus {
  std::vector<SourceStatus> sources;  // the live sources read, in conf.ini's order
  std::uint64_t beacons = 0;          // decoded from the live sources since the start
  // The outputs that are attached, by Output; none for one the program does not run.
  std::array<std::optional<OutputStatus>, kOutputs.size()> outputs;
  bool has_limits = false;
  std::vector<SatelliteLimits> limits;  // the satellites heard, PELIKO-5 first
};

inline std::optional<OutputStatus>& OutputOf(StationStatus& status, Output output) {
  return status.outputs[static_cast<std::size_t>(output)];
}

// The limits after the alarm monitor's newest look at the records.
void NoteLimits(StationStatus& status, const AlarmMonitor& alarms);

// One section of a status display: its line, the details a line each, and whether it reports
// a problem (shown in the failure colour).
struct StatusSection {
  std::string text;
  std::string tooltip;
  bool problem = false;
};

// A source counts as down when it is neither connected nor closed and has failed before: the
// wait between its attempts counts, its next attempt too.
bool SourceDown(const SourceStatus& source);

StatusSection SourcesSection(const StationStatus& status);
StatusSection OutputsSection(const StationStatus& status);
StatusSection LimitsSection(const StationStatus& status);

// The connection text and lamp for several sources: "2 of 3 connected, 157 beacons", green when
// all are connected, yellow when some are or they are connecting, red when none is and one is
// down, grey when all are closed.
std::string ConnectionText(const StationStatus& status);
Rgb ConnectionLamp(const StationStatus& status);

}  // namespace core
