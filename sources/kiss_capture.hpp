#pragma once
// Reading a KISS capture (.kss) into the session, and the timestamp frame the live client writes
// before every chunk it stores. The framing itself is in kiss_format.hpp.
//   C0 09 "2022-07-20 10:11:12.005 UTC" C0 C0 00 <252-byte beacon> C0
//     => CurrentRxTime "2022-07-20 10:11:12.005 UTC",
//        FrameLog "2022-07-20 10:11:12.005 UTC | 96A4...00\r\n" (504 hex digits), one record
// Data frames are logged whatever their length; only 253 bytes (command byte included) decode.

#include <ostream>
#include <string>
#include <string_view>

#include "core/session.hpp"
#include "sources/open_outcome.hpp"

namespace sources {

// Length of an un-escaped beacon frame: the command byte and the 252-byte AX.25 frame.
inline constexpr std::size_t kKissBeaconFrameLength = 253;

// Reads one capture file whole and tells what it gave. An unreadable file gives no frames and
// its reason; the end-of-file actions (channel 0 selected and charted, the navigator's record
// shown) run in every case.
FileOutcome ReadKissFile(core::Session& session, const std::string& path);

// The same over bytes already in memory, end-of-file actions included (the path stays empty).
FileOutcome ReadKissBytes(core::Session& session, std::string_view bytes);

// Sets CurrentRxTime to UtcStamp and " UTC" and writes the 30-byte text timestamp frame to `out`
// at its current position. Stops at the first write that fails and returns false; the bytes
// written before it stay.
bool WriteKissTimestamp(core::Session& session, std::ostream& out);

}  // namespace sources
