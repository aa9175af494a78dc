#include "core/station_status.hpp"

#include <algorithm>

#include "core/alarm_monitor.hpp"

namespace core {

namespace {

std::string BeaconsText(std::uint64_t beacons) {
  if (beacons == 0) return "no beacons yet";
  return std::to_string(beacons) + (beacons == 1 ? " beacon" : " beacons");
}

// A failure that names its source already ("cannot connect to 127.0.0.1:8101: ...") is shown as
// it is; another gets the name before it.
std::string DownText(const SourceStatus& source) {
  if (source.last_failure.find(source.name) != std::string::npos) return source.last_failure;
  return source.name + " down: " + source.last_failure;
}

std::string_view StateWord(SourceState state) {
  switch (state) {
    case SourceState::kClosed:
      return "closed";
    case SourceState::kConnecting:
      return "connecting";
    case SourceState::kConnected:
      return "connected";
    case SourceState::kFailed:
      return "down";
  }
  return {};
}

std::string SourceLine(const SourceStatus& source) {
  std::string line = source.name + ": ";
  if (source.state == SourceState::kConnected) {
    line += "connected since " + source.since + ", " + BeaconsText(source.pass_beacons);
  } else if (SourceDown(source)) {
    line += "down";
  } else {
    line += StateWord(source.state);
  }
  line += ", " + std::to_string(source.duplicates) + " duplicates";
  if (!source.last_failure.empty()) line += "; last failure: " + source.last_failure;
  return line;
}

std::size_t Connected(const StationStatus& status) {
  return static_cast<std::size_t>(
      std::count_if(status.sources.begin(), status.sources.end(),
                    [](const SourceStatus& s) { return s.state == SourceState::kConnected; }));
}

bool AnyDown(const StationStatus& status) {
  return std::any_of(status.sources.begin(), status.sources.end(), SourceDown);
}

// "412 sent, 0 waiting", with the dropped and the maybe-twice when there are any.
std::string CountsText(const OutputStatus& output) {
  std::string text =
      std::to_string(output.sent) + " sent, " + std::to_string(output.waiting) + " waiting";
  if (output.dropped > 0) text += ", " + std::to_string(output.dropped) + " dropped";
  if (output.maybe_twice > 0) text += ", " + std::to_string(output.maybe_twice) + " maybe twice";
  return text;
}

std::string OutputText(Output which, const OutputStatus& output) {
  std::string text(OutputName(which));
  if (output.failing) {
    return text + " " + std::to_string(output.waiting) + " waiting: " + output.last_failure;
  }
  return text + " " + CountsText(output);
}

std::string OutputLine(Output which, const OutputStatus& output) {
  std::string line = std::string(OutputName(which)) + ": ";
  if (!output.enabled) {
    line += "off";
  } else {
    line += CountsText(output);
    if (output.failing) line += "; failing";
  }
  if (!output.last_failure.empty()) line += "; last failure: " + output.last_failure;
  return line;
}

void AddLine(std::string& text, const std::string& line) {
  if (!text.empty()) text += '\n';
  text += line;
}

}  // namespace

std::string_view OutputName(Output output) {
  switch (output) {
    case Output::kSids:
      return "SiDS";
    case Output::kMqtt:
      return "MQTT";
    case Output::kInflux:
      return "InfluxDB";
  }
  return {};
}

void NoteLimits(StationStatus& status, const AlarmMonitor& alarms) {
  status.has_limits = alarms.HasLimits();
  status.limits.clear();
  if (!status.has_limits) return;
  for (const Satellite satellite : {Satellite::kPeliko5, Satellite::kOrvanix}) {
    if (alarms.Heard(satellite)) {
      status.limits.push_back({satellite, alarms.ChannelsOutOfLimits(satellite)});
    }
  }
}

bool SourceDown(const SourceStatus& source) {
  return source.state == SourceState::kFailed ||
         (source.state == SourceState::kConnecting && !source.last_failure.empty());
}

StatusSection SourcesSection(const StationStatus& status) {
  StatusSection section;
  if (status.sources.empty()) return section;
  if (status.sources.size() == 1) {
    const SourceStatus& source = status.sources.front();
    if (SourceDown(source)) {
      section.text = DownText(source);
    } else {
      section.text = source.name + " " + std::string(StateWord(source.state));
      if (source.state == SourceState::kConnected)
        section.text += ", " + BeaconsText(status.beacons);
    }
  } else {
    section.text = ConnectionText(status);
    for (const SourceStatus& source : status.sources) {
      if (SourceDown(source)) section.text += "; " + DownText(source);
    }
  }
  section.problem = AnyDown(status);
  for (const SourceStatus& source : status.sources) AddLine(section.tooltip, SourceLine(source));
  return section;
}

StatusSection OutputsSection(const StationStatus& status) {
  StatusSection section;
  bool any = false;
  for (const Output which : kOutputs) {
    const std::optional<OutputStatus>& output = status.outputs[static_cast<std::size_t>(which)];
    if (!output) continue;
    any = true;
    AddLine(section.tooltip, OutputLine(which, *output));
    if (!output->enabled) continue;
    if (!section.text.empty()) section.text += " | ";
    section.text += OutputText(which, *output);
    section.problem = section.problem || output->failing;
  }
  if (any && section.text.empty()) section.text = "outputs off";
  return section;
}

StatusSection LimitsSection(const StationStatus& status) {
  StatusSection section;
  if (!status.has_limits) return section;
  for (const SatelliteLimits& satellite : status.limits) {
    if (!section.text.empty()) section.text += " | ";
    section.text += std::string(SatelliteText(satellite.satellite)) + ": " +
                    std::to_string(satellite.out_of_limits) + " out of limits";
    section.problem = section.problem || satellite.out_of_limits > 0;
  }
  section.tooltip =
      "Channels at yellow or red after each satellite's newest beacon.\n"
      "A channel counts once its new level has held for its persistence (the limits file's "
      "beacons in a row);\nthe value fields show the same held level, and a value's own level, "
      "where it differs, in the field's tooltip.";
  return section;
}

std::string ConnectionText(const StationStatus& status) {
  const std::size_t connected = Connected(status);
  const bool all_closed =
      std::all_of(status.sources.begin(), status.sources.end(),
                  [](const SourceStatus& s) { return s.state == SourceState::kClosed; });
  if (all_closed) return "Closed";
  return std::to_string(connected) + " of " + std::to_string(status.sources.size()) +
         " connected, " + BeaconsText(status.beacons);
}

Rgb ConnectionLamp(const StationStatus& status) {
  const std::size_t connected = Connected(status);
  if (connected > 0) return connected == status.sources.size() ? kLampGreen : kLampYellow;
  if (AnyDown(status)) return kLampRed;
  const bool connecting =
      std::any_of(status.sources.begin(), status.sources.end(),
                  [](const SourceStatus& s) { return s.state == SourceState::kConnecting; });
  return connecting ? kLampYellow : kLightGrey;
}

}  // namespace core
