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

#include <string>
#include <string_view>

#include "core/field_table.hpp"
#include "core/session.hpp"

namespace core {

// Callsign at FrameBuffer[first..first+5] with the SSID byte behind it: "TK9WMA", "TK9WMA-1".
std::string AddressCallsign(const FrameBuffer& fb, int first);

// The same text of a record's sender, as the address label showed it for that beacon.
std::string SenderCallsign(const SenderAddress& address);

// Reads FrameBuffer through the field readers (the channel fields, which lie inside it whatever
// it holds, are copied at once); a reader failure propagates as FrameIndexError and abandons the
// rest of the decode (callers catch it and go on).
void DecodeFrame(Session& session);

// How every frame source calls the decoder: a failure abandons this decode, and the source
// carries on with its next frame. Returns whether the decode ran to its end.
bool DecodeFrameGuarded(Session& session);

}  // namespace core
