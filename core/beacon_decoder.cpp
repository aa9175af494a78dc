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

std::string TrimSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void DecodeValues(const FrameBuffer& fb, std::array<double, kChannelCount>& v) {
  v[0] = S16LE(fb, 27);
  v[1] = U8(fb, 29);
  v[2] = U8(fb, 30);
  v[3] = U32LE(fb, 31);
  v[4] = U16LE(fb, 35);
  v[5] = U16LE(fb, 37);
  v[6] = U8(fb, 39);
  v[7] = U8(fb, 40) * 20.0;
  v[8] = S8(fb, 41);
  v[9] = U8(fb, 42) * 20.0;
  v[10] = U8(fb, 43) * 20.0;
  v[11] = U8(fb, 44) * 20.0;
  v[12] = U8(fb, 45) * 12.0;
  v[13] = U8(fb, 46) * 12.0;
  v[14] = S8(fb, 47);
  v[15] = U8(fb, 48);
  v[16] = U8(fb, 49);
  v[17] = U8(fb, 50);
  v[18] = U8(fb, 51) * 5.0;
  v[19] = U8(fb, 52);
  v[20] = U8(fb, 53) * 12.0;
  v[21] = U8(fb, 55);
  v[22] = U16LE(fb, 56);
  v[23] = U8(fb, 58);
  v[24] = U16LE(fb, 59);
  v[25] = U16LE(fb, 61);
  v[26] = U16LE(fb, 63);
  v[27] = U8(fb, 65);
  v[28] = U8(fb, 66);
  v[29] = S8(fb, 67);
  v[30] = -static_cast<double>(U8(fb, 68));
  v[31] = S8(fb, 69) * 17.0;
  v[32] = U8(fb, 70);
  v[33] = -static_cast<double>(U8(fb, 119));
}

}  // namespace

std::string AddressCallsign(const FrameBuffer& fb, int first) {
  std::string call;
  call.reserve(9);
  for (int i = first; i < first + 6; ++i)
    call.push_back(UnshiftedCharacter(U8(fb, static_cast<std::int16_t>(i))));
  call = TrimSpaces(call);
  const int ssid = (U8(fb, static_cast<std::int16_t>(first + 6)) & 0x1E) / 2;
  if (ssid > 0) {
    call.push_back('-');
    call += std::to_string(ssid);
  }
  return call;
}

void DecodeFrame(Session& session) {
  const FrameBuffer& fb = session.frame_buffer;
  DisplayModel& display = session.display;
  const std::string destination = AddressCallsign(fb, 1);
  const std::string source = AddressCallsign(fb, 8);
  std::string& address = display.address_text;
  address.assign(source);
  address.append("->");
  address.append(destination);
  if (source == "TK9WMA") {
    display.satellite_name = "PELIKO-5";
  } else if (source == "TK9WMB") {
    display.satellite_name = "ORVANIX";
  }

  TelemetryRecord& record = session.records.AppendSlot();
  SetNavigatorMaximum(session, session.records.RecordCount());
  record.rx_time = session.current_rx_time;
  record.obc_time = DateText(UnixToDate(U32LE(fb, 23)), session.date_format);
  DecodeValues(fb, record.values);

  // Every one of the 133 bytes is a character: a zero byte does not end the message.
  const auto& bytes = fb.Bytes();
  display.message_text.assign(reinterpret_cast<const char*>(bytes.data()) + kMessageFirstIndex,
                              kMessageLastIndex - kMessageFirstIndex + 1);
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
