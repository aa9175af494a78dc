#pragma once
// What the live client does with one complete KISS frame from its server: the frame is
// un-KISSed, and when it is long enough to be a beacon it is stamped, put into FrameBuffer,
// logged with its hex dump, decoded when it has exactly a beacon's length, the selected channel
// is redrawn, and the frame as received is appended behind a timestamp frame to the day's
// capture file.
//   raw C0 00 <252-byte beacon> C0, SatelliteName "ORVANIX", folder "/opt/tlm"
//     => FrameLog "2022-07-20 10:11:12.005 | 96A4...\r\n", one record,
//        /opt/tlm/2022-07-20_ORVANIX.kss += C0 09 "2022-07-20 10:11:12.005 UTC" C0, the raw frame
//        StatusLine "255 bytes has been added to /opt/tlm/2022-07-20_ORVANIX.kss"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/session.hpp"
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
  std::int64_t reception_unix_ms = 0;  // when the frame was received, ms since 1970 UTC
  std::string frame;                   // the frame text (see LiveFrameText)
  std::string satellite;  // "PELIKO-5" or "ORVANIX" when decoded as their beacon, else ""
};

// The frame text: every FEND removed, the escapes undone, the command byte dropped.
//   C0 00 41 DB DC 42 C0 => 41 C0 42
std::string LiveFrameText(std::string_view raw_frame);

// The day's capture file: the folder and "/" (unless it ends with one), the UTC date (first 10
// characters of `utc_stamp`), "_", the satellite name and ".kss".
//   "/opt/tlm", "2022-07-20 10:11:12.005", "PELIKO-5" => "/opt/tlm/2022-07-20_PELIKO-5.kss"
std::string LiveCapturePath(std::string_view program_folder, std::string_view utc_stamp,
                            std::string_view satellite_name);

// Handles one frame exactly as received, FEND to FEND (see KissStreamAssembler). The capture
// goes to `capture_folder`; when it cannot be written, or `guard` keeps it from being written
// (see capture_guard.hpp), StatusLine says so and why, and every other step still happens.
LiveFrameOutcome HandleLiveFrame(core::Session& session, std::string_view raw_frame,
                                 const std::string& capture_folder, CaptureGuard* guard = nullptr);

}  // namespace sources
