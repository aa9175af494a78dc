#pragma once
// A destination's capture mark: the day's captures (YYYY-MM-DD_SATELLITE.kss, written by the
// live client before a beacon goes anywhere) hold every beacon, and the mark says up to which
// reception time everything captured has been queued in the destination's journal or delivered.
// At the start, every beacon of the captures received after the mark is queued again, decoded as
// the live path decodes it, so a beacon that only waited in memory when the program ended (a full
// disk) still reaches the destination. The file beside the journal:
//   influx-outbox-1f0c3e5a9d2b4c77.txt.mark
//     # tlm-decoder capture mark: every beacon received up to this time is queued or delivered
//     1658311872005
// It is written under a temporary name and renamed over the old one, so a full disk or a kill
// leaves the old mark: an older one only queues some beacons twice, never loses one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/session.hpp"

namespace forwarding {

// The mark of the journal at `journal_path`; none when it has none or it cannot be read.
std::optional<std::int64_t> ReadCaptureMark(const std::string& journal_path);
// Writes it; whether it is on the disk.
bool WriteCaptureMark(const std::string& journal_path, std::int64_t unix_ms);
// The mark to queue again from at the start: the journal's own. A journal without one is new to
// the folder: its mark is set to the present and none is given, so it starts from now, not from
// the captures of years.
std::optional<std::int64_t> StartCaptureMark(const std::string& journal_path);

// Every beacon of the captures in `capture_folder` received after `after_unix_ms`, decoded into a
// session of its own (one for the whole replay, its records reset for each file), oldest file
// first: `visit` gets the session, the record and its reception time. Gives the number of beacons
// visited.
using CapturedBeacon =
    std::function<void(const core::Session& session, const core::TelemetryRecord& record,
                       std::int64_t reception_unix_ms)>;
std::size_t ReplayCaptures(const std::string& capture_folder, std::int64_t after_unix_ms,
                           const CapturedBeacon& visit);

// The same for the frames themselves, as SiDS forwards them: the satellite the capture is named
// after, the reception time of its timestamp frame and the frame's text (LiveFrameText).
using CapturedFrame = std::function<void(const std::string& satellite,
                                         std::int64_t reception_unix_ms, const std::string& frame)>;
std::size_t ReplayCapturedFrames(const std::string& capture_folder, std::int64_t after_unix_ms,
                                 const CapturedFrame& visit);

}  // namespace forwarding
