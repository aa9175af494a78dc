#include "core/beacon_decoder.hpp"

#include "core/field_readers.hpp"
#include "core/record_navigation.hpp"

namespace core {

namespace {

// Address bytes carry the character shifted left by one; halves round to the even neighbour.
char UnshiftedCharacter(std::uint8_t b) {
  int half = b >> 1;
  if ((b & 1) != 0 && (half & 1) != 0) ++half;
  return static_cast<char>(static_cast<unsigned char>(half));
}

// Each field of the table, copied as the beacon carries it. The table puts every field before
// the message, so all of them lie inside FrameBuffer and no read can fail.
static_assert(kMessageLastIndex < FrameBuffer::kSize);
ChannelValues DecodeValues(const FrameBuffer& fb) {
  ChannelValues values;
  const std::uint8_t* bytes = fb.Bytes().data();
  for (int c = 0; c < kChannelCount; ++c) {
    values.SetFieldBytes(c, bytes + kFieldTable[static_cast<std::size_t>(c)].index);
  }
  return values;
}

// The address field at FrameBuffer[first..first+6], read through the field readers.
SenderAddress AddressBytes(const FrameBuffer& fb, int first) {
  SenderAddress address{};
  for (std::size_t k = 0; k < address.size(); ++k)
    address[k] = U8(fb, static_cast<std::int16_t>(first + static_cast<int>(k)));
  return address;
}

}  // namespace

std::string SenderCallsign(const SenderAddress& address) {
  // Made in place, without the intermediate strings of a trim and a number text: every beacon
  // of a capture asks for two of these.
  char call[6];
  for (std::size_t k = 0; k < 6; ++k) call[k] = UnshiftedCharacter(address[k]);
  std::size_t first = 0;
  std::size_t end = 6;
  while (first < end && call[first] == ' ') ++first;
  while (end > first && call[end - 1] == ' ') --end;
  std::string text(call + first, end - first);
  const int ssid = (address[6] & 0x1E) / 2;
  if (ssid > 0) {
    text.push_back('-');
    if (ssid >= 10) text.push_back('1');
    text.push_back(static_cast<char>('0' + ssid % 10));
  }
  return text;
}

std::string AddressCallsign(const FrameBuffer& fb, int first) {
  return SenderCallsign(AddressBytes(fb, first));
}

void DecodeFrame(Session& session) {
  const FrameBuffer& fb = session.frame_buffer;
  DisplayModel& display = session.display;
  const std::string destination = AddressCallsign(fb, 1);
  const SenderAddress sender = AddressBytes(fb, 8);
  const std::string source = SenderCallsign(sender);
  const Satellite satellite = SatelliteOf(source);
  // Every one of the 133 bytes is a character: a zero byte does not end the message.
  const auto& bytes = fb.Bytes();
  const std::string_view message(reinterpret_cast<const char*>(bytes.data()) + kMessageFirstIndex,
                                 kMessageLastIndex - kMessageFirstIndex + 1);

  TelemetryRecord& record = session.records.AppendSlot();
  record.rx_time = session.current_rx_time;
  record.obc_time = {static_cast<std::uint32_t>(U32LE(fb, kObcTimeIndex)), true};
  record.values = DecodeValues(fb);
  record.sender = sender;
  record.receiver = session.current_receiver;
  record.satellite = satellite;
  session.record_texts.Keep(session.records.RecordCount(), destination, message);
  // After the record is complete, so that a navigator moved by the new maximum shows all of it.
  SetNavigatorMaximum(session, session.records.RecordCount());

  // The last beacon's texts; a window shows its navigator's record again when it draws.
  std::string& address = display.address_text;
  address.assign(source);
  address.append("->");
  address.append(destination);
  // The label keeps the last recognised satellite when an unknown sender's beacon comes.
  if (satellite != Satellite::kUnknown) display.satellite_name = SatelliteText(satellite);
  display.message_text.assign(message);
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
