#include "sources/live_frame_handler.hpp"

#include <algorithm>
#include <iterator>
#include <span>
#include <utility>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/field_readers.hpp"
#include "core/status_line.hpp"
#include "sources/clock.hpp"
#include "sources/kiss_format.hpp"

namespace sources {

namespace {

// The alarms the new beacon brought (its satellite fresh again, then the level changes it
// completed): a line each in the frame log, after the frame, and in the outcome for the
// recorder's output and the alarm outlets. The stale rule goes by the station's clock, not by
// a time the server may have stamped long ago.
void LogNewAlarms(core::Session& session, LiveFrameOutcome& outcome) {
  const std::int64_t now_ms = UtcMillis(session.platform.LocalNow(), session.platform.TimeZone());
  std::size_t added = session.alarms.BeaconHeard(session, now_ms);
  added += session.alarms.CatchUp(session);
  const std::vector<core::Alarm>& alarms = session.alarms.Alarms();
  for (std::size_t i = alarms.size() - added; i < alarms.size(); ++i) {
    outcome.alarm_entries.push_back(alarms[i]);
    outcome.alarms.push_back(core::AlarmLine(alarms[i], session.date_format));
    session.display.frame_log.Append(outcome.alarms.back() + "\r\n");
  }
}

// The frame without its FENDs and escapes, command byte first.
std::string LiveKissFrame(std::string_view raw_frame) {
  std::string without_fends;
  without_fends.reserve(raw_frame.size());
  std::copy_if(raw_frame.begin(), raw_frame.end(), std::back_inserter(without_fends),
               [](char c) { return c != kFend; });
  return KissUnescape(without_fends);
}

// The time a timestamp frame names, in either form; nullopt when it names none that a reception
// stamp can show.
std::optional<std::int64_t> SenderTime(std::string_view frame) {
  if (const std::optional<std::uint64_t> count = NumericTimestamp(frame)) {
    if (*count > static_cast<std::uint64_t>(kLastUtcStampMillis)) return std::nullopt;
    return static_cast<std::int64_t>(*count);
  }
  const std::optional<std::string_view> text = TextTimestamp(frame);
  if (!text) return std::nullopt;
  return UtcStampMillis(text->substr(0, kUtcStampLength));
}

// The reception stamp of the frame: the sender's when it gave one, else a new reading of the
// clock (each of the handler's steps has always read the clock anew).
std::string ReceptionStamp(core::Session& session, const std::optional<std::string>& sender) {
  return sender ? *sender : UtcStamp(session.platform);
}

}  // namespace

std::string LiveFrameText(std::string_view raw_frame) {
  std::string text = LiveKissFrame(raw_frame);
  if (!text.empty()) text.erase(0, 1);
  return text;
}

std::string LiveCapturePath(std::string_view program_folder, std::string_view utc_stamp,
                            std::string_view satellite_name) {
  std::string path(program_folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += utc_stamp.substr(0, 10);
  path += '_';
  path += satellite_name;
  path += ".kss";
  return path;
}

LiveFrameOutcome HandleLiveFrame(core::Session& session, std::string_view raw_frame,
                                 const std::string& capture_folder, LiveStreamState& state,
                                 CaptureGuard* guard) {
  LiveFrameOutcome outcome;
  std::string text = LiveKissFrame(raw_frame);
  // Timestamp frames are short; a long frame on the timestamp command is handled as it always
  // was, like any frame past the gate.
  if (IsTimestampFrame(text) && text.size() <= kLiveMinimumLength) {
    state.sender_time_ms = SenderTime(text);
    return outcome;
  }
  // The sender's time belongs to this frame alone, whether or not it passes the gate.
  const std::optional<std::int64_t> sender_ms = std::exchange(state.sender_time_ms, std::nullopt);
  if (!text.empty()) text.erase(0, 1);
  if (text.size() < kLiveMinimumLength) return outcome;
  outcome.handled = true;

  std::optional<std::string> sender_stamp;
  if (sender_ms) {
    outcome.reception_unix_ms = *sender_ms;
    sender_stamp = UtcStampText(*sender_ms);
    session.current_rx_time = *sender_stamp;
  } else {
    outcome.reception_unix_ms = UtcMillis(session.platform.LocalNow(), session.platform.TimeZone());
    session.current_rx_time = UtcStampText(outcome.reception_unix_ms);
  }
  session.frame_buffer.Store(
      1, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!state.log_source || state.source_name.empty()) {
    session.display.frame_log.AppendKeptFrame(session.current_rx_time, text);
  } else {
    session.display.frame_log.AppendKeptFrame(session.current_rx_time + " via " + state.source_name,
                                              text);
  }
  outcome.source = state.source_name;

  if (text.size() == kLiveBeaconLength) {
    // The receiver belongs to this beacon alone: a file read later must not inherit it.
    session.current_receiver = session.receivers.Id(state.source_name);
    outcome.decoded = core::DecodeFrameGuarded(session);
    session.current_receiver = 0;
  }
  if (outcome.decoded) LogNewAlarms(session, outcome);
  if (outcome.decoded) {
    const core::TelemetryRecord* newest = session.records.Slot(session.RecordCount());
    outcome.satellite = core::SatelliteText(newest->satellite);
  }
  // The capture is named after the last recognised sender, which the satellite label holds
  // until the drawing shows the navigator's record again.
  const std::string capture_satellite = session.display.satellite_name;
  core::RedrawChart(session);

  const std::string stamp = ReceptionStamp(session, sender_stamp);
  outcome.capture_path = LiveCapturePath(capture_folder, stamp, capture_satellite);
  std::optional<std::string> failure;
  // Without a folder (no home known, nothing configured) the capture would land in whatever
  // folder the process runs in; it is refused with the reason instead.
  if (capture_folder.empty()) failure = "no capture folder (set CAPTURE_PATH or --capture-dir)";
  if (guard != nullptr && !failure) {
    const CaptureGuard::Verdict verdict =
        guard->Check(session.platform, capture_folder, std::string_view(stamp).substr(0, 10),
                     !outcome.decoded, raw_frame.size());
    if (!verdict.notice.empty()) session.display.frame_log.Append(verdict.notice + "\r\n");
    if (!verdict.store) failure = verdict.reason;
  }
  // The timestamp frame's text is left in CurrentRxTime whether or not the frame is stored, so
  // the session ends up the same either way.
  session.current_rx_time = ReceptionStamp(session, sender_stamp) + " UTC";
  std::string timestamp_frame;
  AppendTextTimestampFrame(timestamp_frame, session.current_rx_time);
  if (!failure) failure = state.captures.Append(outcome.capture_path, {timestamp_frame, raw_frame});
  outcome.stamped_frame = std::move(timestamp_frame);
  outcome.stamped_frame += raw_frame;
  outcome.captured = !failure;
  const std::string count = std::to_string(raw_frame.size());
  if (failure) {
    core::ShowFailure(session.display, count + " bytes could not be added to " +
                                           outcome.capture_path + ": " + *failure);
  } else {
    session.display.status_line = count + " bytes have been added to " + outcome.capture_path;
  }
  outcome.frame = std::move(text);
  return outcome;
}

LiveFrameOutcome HandleLiveFrame(core::Session& session, std::string_view raw_frame,
                                 const std::string& capture_folder, CaptureGuard* guard) {
  LiveStreamState state;
  return HandleLiveFrame(session, raw_frame, capture_folder, state, guard);
}

}  // namespace sources
