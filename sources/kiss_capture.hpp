#pragma once
// Reading a KISS capture (.kss) into the session, and the timestamp frame the live client writes
// before every chunk it stores. The framing itself is in kiss_format.hpp.
//   C0 09 "2022-07-20 10:11:12.005 UTC" C0 C0 00 <252-byte beacon> C0
//     => CurrentRxTime "2022-07-20 10:11:12.005 UTC",
//        FrameLog "2022-07-20 10:11:12.005 UTC | 96A4...00\r\n" (504 hex digits), one record
// Data frames are logged whatever their length; only 253 bytes (command byte included) decode.

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/session.hpp"
#include "sources/kiss_format.hpp"
#include "sources/open_outcome.hpp"

namespace sources {

// Length of an un-escaped beacon frame: the command byte and the 252-byte AX.25 frame.
inline constexpr std::size_t kKissBeaconFrameLength = 253;

// Whether an un-escaped frame is one the decoder takes: a data frame of a beacon's length.
inline bool IsBeaconFrame(std::string_view frame) {
  return frame.size() == kKissBeaconFrameLength && !IsTimestampFrame(frame);
}

// Reads one capture file, in chunks, and tells what it gave. Its FrameLog lines refer to the file,
// which stays open while the log holds them (see capture_log_origin.hpp). An unreadable file
// gives no frames and its reason; a read that fails later keeps the frames before it. A long
// capture yields to the event loop every few megabytes and stops there, keeping what it read,
// once display.open_progress.cancel_requested is set. The end-of-file actions (channel 0
// selected and charted, the navigator's record shown) run in every case. A capture of a
// megabyte or more is read, cut and unescaped on a second thread while this one keeps its
// beacons, and either thread decodes them (kiss_read_ahead.hpp), with the same records, lines,
// yields and cancel as on one.
FileOutcome ReadKissFile(core::Session& session, const std::string& path);

struct PreparedFile;

// The same for a file of a list that ArchiveReadAhead has read ahead (archive_read_ahead.hpp):
// from its frames when it read them, otherwise from the file as above.
FileOutcome ReadKissFile(core::Session& session, const std::string& path, PreparedFile& prepared);

// The same over bytes already in memory, end-of-file actions included (the path stays empty).
FileOutcome ReadKissBytes(core::Session& session, std::string_view bytes);

class StreamLog;

// The frames of `bytes`, a capture or a part of one that starts at a FEND, as ReadKissStream
// reads them: log lines to `log`, `on_beacon` after every beacon decoded, no end-of-file
// actions. A reader that follows a growing capture feeds it what was appended, from the last
// FEND it had seen, with CurrentRxTime as that FEND left it.
FileOutcome ReadKissBytes(core::Session& session, std::string_view bytes, StreamLog& log,
                          const std::function<void()>& on_beacon);

class ChunkedFile;

// Reads an opened capture (a file or a stream) chunk by chunk, as ReadKissBytes reads the whole:
// the same frames, timestamps, records and log lines, which go to `log`, wherever the chunks
// cut it (inside a frame, between a FESC and the byte it escapes). `on_beacon` runs after every
// beacon decoded, while its record is the store's newest. The end-of-file actions are the
// caller's. A read that fails gives its
// reason in the outcome's error; what was taken before it stays. A capture file of a megabyte or
// more is read ahead on a second thread (kiss_read_ahead.hpp); the file's on_read is then told
// batch by batch on the calling thread, never on the reading one.
FileOutcome ReadKissStream(core::Session& session, ChunkedFile& file, StreamLog& log,
                           std::function<void()> on_beacon);

// Sets CurrentRxTime to UtcStamp and " UTC" and writes the 30-byte text timestamp frame to `out`
// at its current position. Stops at the first write that fails and returns false; the bytes
// written before it stay.
bool WriteKissTimestamp(core::Session& session, std::ostream& out);

}  // namespace sources
