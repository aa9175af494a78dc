#pragma once
// What the live client does with one complete KISS frame from its server: the frame is
// un-KISSed, and when it is long enough to be a beacon it is stamped, put into FrameBuffer,
// logged with its hex dump, decoded when it has exactly a beacon's length, the selected channel
// is redrawn, and the frame as received is appended behind a timestamp frame to the day's
// capture file.
//   raw C0 00 <252-byte beacon> C0, SatelliteName "ORVANIX", folder "/opt/tlm"
//     => FrameLog "2022-07-20 10:11:12.005 | 96A4...\r\n", one record,
//        /opt/tlm/2022-07-20_ORVANIX.kss += C0 09 "2022-07-20 10:11:12.005 UTC" C0, the raw frame
//        StatusLine "255 bytes have been added to /opt/tlm/2022-07-20_ORVANIX.kss"
// A server may tell when it received a frame: a timestamp frame (command 9) right before the data
// frame, 8 bytes of milliseconds since 1970 UTC, most significant first (as gr-satellites sends
// it), or the text our captures hold. That time is then the frame's reception time, in the log,
// the record, the capture's timestamp frame and the day of the capture file:
//   C0 09 00 00 01 82 1B 17 0E 05 C0, then the beacon
//     => FrameLog "2022-07-20 10:11:12.005 | 96A4...", reception_unix_ms 1658311872005
// It belongs to the very next frame only, whatever that frame's length; a timestamp frame that
// names no time is ignored and leaves the next frame with its time of arrival.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"
#include "sources/capture_files.hpp"
#include "sources/capture_guard.hpp"

namespace sources {

// Frames whose text after the command byte is shorter are ignored (timestamp frames, other
// stations' packets); from this length on they are logged and captured.
inline constexpr std::size_t kLiveMinimumLength = 250;
// Only a frame of exactly a beacon's length is decoded.
inline constexpr std::size_t kLiveBeaconLength = 252;

struct LiveFrameOutcome {
  bool handled = false;   // long enough: logged, redrawn, capture attempted
  bool decoded = false;   // a record was added
  bool captured = false;  // timestamp frame and raw frame are in the capture file
  std::string capture_path;
  // When the frame was received, in milliseconds since 1970 UTC: the server's time when it sent
  // one right before the frame, else the time of arrival. Set for handled frames.
  std::int64_t reception_unix_ms = 0;
  std::string frame;                // the frame text (see LiveFrameText)
  std::string satellite;            // "PELIKO-5" or "ORVANIX" when decoded as their beacon, else ""
  std::vector<std::string> alarms;  // the alarms the beacon brought (AlarmLine)
  std::vector<core::Alarm> alarm_entries;  // the same alarms
  std::string source;                      // the receiver that heard it: the stream's source_name
  // The timestamp frame and the frame as received, the bytes the capture got (or would have
  // got): what the KISS feed serves to other programs.
  std::string stamped_frame;
};

// What the handling of one stream's frames carries from frame to frame: the day's capture kept
// open, and the time of a timestamp frame that waits for its data frame. `source_name` names the
// receiver the frame came from ("127.0.0.1:8002", "/dev/ttyUSB0"): its record keeps it (see
// core/receiver_names.hpp), and so do the exports and dashboards of the record. With several
// sources (`log_source`) the log line says so after the time too
// ("2022-07-20 10:11:12.005 via 127.0.0.1:8002 | 96A4..."); a single source keeps its lines as
// they always were, its name being the one the connection line gave.
struct LiveStreamState {
  CaptureFiles captures;
  std::optional<std::int64_t> sender_time_ms;
  std::string source_name;
  bool log_source = false;
};

// The frame text: every FEND removed, the escapes undone, the command byte dropped.
//   C0 00 41 DB DC 42 C0 => 41 C0 42
std::string LiveFrameText(std::string_view raw_frame);

// The day's capture file: the folder and "/" (unless it ends with one), the UTC date (first 10
// characters of `utc_stamp`), "_", the satellite name and ".kss".
//   "/opt/tlm", "2022-07-20 10:11:12.005", "PELIKO-5" => "/opt/tlm/2022-07-20_PELIKO-5.kss"
std::string LiveCapturePath(std::string_view program_folder, std::string_view utc_stamp,
                            std::string_view satellite_name);

// Handles one frame exactly as received, FEND to FEND (see KissStreamAssembler), the next of
// the stream whose `state` is given. The capture goes to `capture_folder`; when it cannot be
// written, or `guard` keeps it from being written (see capture_guard.hpp), StatusLine says so and
// why, and every other step still happens.
LiveFrameOutcome HandleLiveFrame(core::Session& session, std::string_view raw_frame,
                                 const std::string& capture_folder, LiveStreamState& state,
                                 CaptureGuard* guard = nullptr);

// One frame on its own: no timestamp frame before it, the capture opened for it alone.
LiveFrameOutcome HandleLiveFrame(core::Session& session, std::string_view raw_frame,
                                 const std::string& capture_folder, CaptureGuard* guard = nullptr);

}  // namespace sources
