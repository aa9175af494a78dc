#include "core/beacon_decoder.hpp"

#include <cstring>

#include "core/record_navigation.hpp"

namespace core {

namespace {

// Address bytes carry the character shifted left by one; halves round to the even neighbour.
char UnshiftedCharacter(std::uint8_t b) {
  int half = b >> 1;
  if ((b & 1) != 0 && (half & 1) != 0) ++half;
  return static_cast<char>(static_cast<unsigned char>(half));
}

// The table puts every field before the message, so all of them lie inside the frame.
static_assert(kMessageLastIndex < FrameBuffer::kSize);

// The unsigned little-endian number of four bytes at frame[first..first+3].
std::uint32_t U32At(const std::uint8_t* frame, int first) {
  std::uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = (value << 8) | frame[first + k];
  return value;
}

// The callsign of the address field at `address` (six characters, then the SSID byte), read
// where the field lies, trimmed and numbered in place.
Callsign CallsignAt(const std::uint8_t* address) {
  Callsign callsign;
  std::size_t first = 0;
  std::size_t end = 6;
  while (first < end && UnshiftedCharacter(address[first]) == ' ') ++first;
  while (end > first && UnshiftedCharacter(address[end - 1]) == ' ') --end;
  std::size_t size = 0;
  for (std::size_t k = first; k < end; ++k) {
    callsign.characters[size++] = UnshiftedCharacter(address[k]);
  }
  const int ssid = (address[6] & 0x1E) / 2;
  if (ssid > 0) {
    callsign.characters[size++] = '-';
    if (ssid >= 10) callsign.characters[size++] = '1';
    callsign.characters[size++] = static_cast<char>('0' + ssid % 10);
  }
  callsign.size = static_cast<std::uint8_t>(size);
  return callsign;
}

}  // namespace

std::string SenderCallsign(const SenderAddress& address) {
  return std::string(CallsignAt(address.data()).Text());
}

void DecodeBeacon(std::span<const std::uint8_t> frame, DecodedBeacon& beacon) {
  if (frame.size() <= static_cast<std::size_t>(kMessageLastIndex)) {
    throw FrameIndexError("a beacon frame ends before its message");
  }
  const std::uint8_t* bytes = frame.data();
  beacon.destination = CallsignAt(bytes + 1);
  std::memcpy(beacon.sender.data(), bytes + 8, beacon.sender.size());
  beacon.source = CallsignAt(bytes + 8);
  beacon.satellite = SatelliteOf(beacon.source.Text());
  beacon.obc_time = {U32At(bytes, kObcTimeIndex), true};
  beacon.values.SetFieldsFromFrame(bytes);
  // Every one of the 133 bytes is a character: a zero byte does not end the message.
  beacon.message = std::string_view(reinterpret_cast<const char*>(bytes) + kMessageFirstIndex,
                                    kMessageLastIndex - kMessageFirstIndex + 1);
}

void KeepBeacon(Session& session, const DecodedBeacon& beacon) {
  TelemetryRecord& record = session.records.AppendSlot();
  record.rx_time = session.current_rx_time;
  record.obc_time = beacon.obc_time;
  record.values = beacon.values;
  record.sender = beacon.sender;
  record.receiver = session.current_receiver;
  record.satellite = beacon.satellite;
  session.record_texts.Keep(session.records.RecordCount(), beacon.destination.Text(),
                            beacon.message);
  // After the record is complete, so that a navigator moved by the new maximum shows all of it.
  SetNavigatorMaximum(session, session.records.RecordCount());

  // The last beacon's texts; a window shows its navigator's record again when it draws.
  DisplayModel& display = session.display;
  std::string& address = display.address_text;
  address.assign(beacon.source.Text());
  address.append("->");
  address.append(beacon.destination.Text());
  // The label keeps the last recognised satellite when an unknown sender's beacon comes.
  if (beacon.satellite != Satellite::kUnknown) {
    display.satellite_name = SatelliteText(beacon.satellite);
  }
  display.message_text.assign(beacon.message);
}

void DecodeFrame(Session& session) {
  DecodedBeacon beacon;
  DecodeBeacon(session.frame_buffer.Bytes(), beacon);
  KeepBeacon(session, beacon);
}

bool DecodeFrameGuarded(Session& session) {
  try {
    DecodeFrame(session);
    return true;
  } catch (const FrameIndexError&) {
    return false;
  }
}

}  // namespace core
