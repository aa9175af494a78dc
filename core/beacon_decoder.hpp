#pragma once
// DecodeFrame: the beacon in FrameBuffer (index 1 = first byte of the AX.25 frame) becomes a new
// record at the end of RecordStore, its destination and message are kept beside it
// (Session::record_texts), and the texts of the last decoded beacon are refreshed; whoever shows
// a record (ShowRecord) puts that record's own texts back.
//
// Beacon layout (FrameBuffer indices, little-endian):
//    1..6   destination callsign, characters shifted left by one bit     7  destination SSID
//    8..13  source callsign                                             14  source SSID
//   23..26  on-board time, seconds since 1970 (U32)
//   27..70  channels 0..32 (index 54 unused)                           119  channel 33
//  120..252 ham-radio message, 133 bytes, zero bytes included
// The channels' fields are those of the field table (field_table.hpp).
//
//   source "TK9WMA" SSID 0, destination "R2QVN" => AddressText "TK9WMA->R2QVN",
//                                                  SatelliteName "PELIKO-5"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/field_table.hpp"
#include "core/session.hpp"
#include "core/telemetry_record.hpp"

namespace core {

// The callsign text of a record's sender, as the address label showed it for that beacon:
// "TK9WMA", "TK9WMA-1".
std::string SenderCallsign(const SenderAddress& address);

// A callsign text kept in place, "TK9WMA-15" at the longest: a capture's beacons carry two each,
// and a string of its own for every one of them costs more than decoding the rest.
struct Callsign {
  std::array<char, 9> characters{};
  std::uint8_t size = 0;
  std::string_view Text() const { return {characters.data(), size}; }
};

// A beacon worked out from its frame alone: all of its record but the reception time and the
// receiver, which are the session's. Working it out reads nothing else, so a capture's beacons
// are decoded on the thread that reads the capture while the session's thread keeps them.
struct DecodedBeacon {
  ChannelValues values;
  ObcTime obc_time;
  SenderAddress sender{};
  Satellite satellite = Satellite::kUnknown;
  Callsign source;           // "TK9WMA"
  Callsign destination;      // "R2QVN-7"
  std::string_view message;  // the 133 bytes, in the frame it was decoded from
};

// The beacon in `frame`, laid out as FrameBuffer (index 1 = first byte of the AX.25 frame), which
// holds at least indices 0..kMessageLastIndex.
void DecodeBeacon(std::span<const std::uint8_t> frame, DecodedBeacon& beacon);

// `beacon` becomes the next record, received at the session's current reception time, with its
// texts kept beside it and shown as the last beacon's. Its message must still be readable.
void KeepBeacon(Session& session, const DecodedBeacon& beacon);

// DecodeBeacon of FrameBuffer, kept with KeepBeacon. Every field lies inside FrameBuffer, whatever
// it holds; a decode that fails (FrameIndexError) keeps nothing, and its caller goes on.
void DecodeFrame(Session& session);

// How every frame source calls the decoder: a failure abandons this decode, and the source
// carries on with its next frame. Returns whether the decode ran to its end.
bool DecodeFrameGuarded(Session& session);

}  // namespace core
