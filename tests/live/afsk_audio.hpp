#pragma once
// The sound a 1200 baud packet radio receiver hands a soundcard modem: AX.25 frames as HDLC
// (flags, the frame check sequence, bit stuffing, NRZI) on Bell 202 tones (1200 Hz mark,
// 2200 Hz space), 16-bit signed mono samples, little-endian, as a modem reads raw audio:
//   AfskAudio({frame}) => 0.2 s of silence, 20 flags, the frame and its FCS, 3 flags, silence
// Made here so a real modem (direwolf) can be fed our beacons without a radio.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

inline constexpr int kAfskSampleRate = 48000;

namespace afsk {

// The AX.25 frame check sequence (CRC-16/X.25), sent least significant byte first.
inline std::string Fcs(std::string_view frame) {
  std::uint16_t crc = 0xFFFF;
  for (const char c : frame) {
    const auto byte = static_cast<std::uint8_t>(c);
    for (int i = 0; i < 8; ++i) {
      const bool feedback = ((crc ^ (byte >> i)) & 1) != 0;
      crc = static_cast<std::uint16_t>(crc >> 1);
      if (feedback) crc ^= 0x8408;
    }
  }
  crc = static_cast<std::uint16_t>(~crc);
  return {static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)};
}

// The bits on the air, least significant bit of each byte first: flags, then the frame and its
// FCS with a 0 after every five 1s, so that no flag can appear inside.
inline std::vector<bool> HdlcBits(std::string_view frame) {
  std::vector<bool> bits;
  const auto flags = [&bits](int count) {
    for (int n = 0; n < count; ++n) {
      for (int i = 0; i < 8; ++i) bits.push_back(((0x7E >> i) & 1) != 0);
    }
  };
  flags(20);  // the transmitter's delay, for the receiver to lock on
  int ones = 0;
  for (const char c : std::string(frame) + Fcs(frame)) {
    for (int i = 0; i < 8; ++i) {
      const bool bit = ((static_cast<std::uint8_t>(c) >> i) & 1) != 0;
      bits.push_back(bit);
      ones = bit ? ones + 1 : 0;
      if (ones == 5) {
        bits.push_back(false);
        ones = 0;
      }
    }
  }
  flags(3);
  return bits;
}

}  // namespace afsk

inline std::string AfskAudio(const std::vector<std::string>& frames) {
  constexpr int kBaud = 1200;
  constexpr int kSamplesPerBit = kAfskSampleRate / kBaud;
  constexpr double kAmplitude = 16000;
  std::string audio;
  const auto sample = [&audio](double value) {
    const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value)));
    audio += static_cast<char>(bits & 0xFF);
    audio += static_cast<char>(bits >> 8);
  };
  const auto silence = [&sample] {
    for (int n = 0; n < kAfskSampleRate / 5; ++n) sample(0);
  };
  double phase = 0;
  double tone = 1200;
  silence();
  for (const std::string& frame : frames) {
    for (const bool bit : afsk::HdlcBits(frame)) {
      // NRZI: a 0 changes the tone, a 1 keeps it.
      if (!bit) tone = tone == 1200 ? 2200 : 1200;
      for (int n = 0; n < kSamplesPerBit; ++n) {
        sample(kAmplitude * std::sin(phase));
        phase =
            std::fmod(phase + 2 * std::numbers::pi * tone / kAfskSampleRate, 2 * std::numbers::pi);
      }
    }
    silence();
  }
  return audio;
}

}  // namespace test_support
