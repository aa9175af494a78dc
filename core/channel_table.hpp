#pragma once
// The 34 telemetry channels with their captions and units, as shown on the channel buttons and
// unit labels, in channel order 0..33.

#include <array>
#include <string_view>

namespace core {

inline constexpr int kChannelCount = 34;
// Channel 33, the RSSI of the message, sits apart from the value grid in the message frame.
inline constexpr int kMessageChannel = 33;

struct Channel {
  std::string_view caption;
  std::string_view unit;  // empty: the channel has no unit
};

inline constexpr std::array<Channel, kChannelCount> kChannelTable{{
    {"OBDH Temperature", "C"}, {"Satellite Mode", ""},     {"OBDH Mode", ""},
    {"TX Bytes", ""},          {"Number Resets", ""},      {"Number Errors", ""},
    {"EPS Mode", ""},          {"Battery Volt", "mV"},     {"Battery Temp", "C"},
    {"Min Bat Volt", "mV"},    {"Max Bat Volt", "mV"},     {"Avg Bat Volt", "mV"},
    {"Avg Chrg Curr", "mA"},   {"Max Chrg Curr", "mA"},    {"Temp -Z", "C"},
    {"OBDH Curr", "mA"},       {"EPS Curr", "mA"},         {"TTC MC Curr", "mA"},
    {"TTC PA Curr", "mA"},     {"DOSI Curr", "mA"},        {"Charge Curr", "mA"},
    {"TTC Mode", ""},          {"TTC Resets", ""},         {"Last Reset Cause", ""},
    {"valid RX Packets", ""},  {"TX Packets", ""},         {"TX Power", ""},
    {"Last Error Code", ""},   {"Power Conf", ""},         {"PA Temp", "C"},
    {"RSSI", "dBm"},           {"Freq Dev last RX", "Hz"}, {"Beacon Period", "s"},
    {"Message RSSI", "dBm"},
}};

}  // namespace core
