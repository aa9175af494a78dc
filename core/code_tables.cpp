#include "core/code_tables.hpp"

#include <array>

namespace core {

namespace {

constexpr std::array<CodeEntry, 9> kSatelliteMode{{{0, "STANDBY"},
                                                   {1, "DEPLOY"},
                                                   {2, "COMMISIONING"},
                                                   {3, "COMM_PL"},
                                                   {4, "MISSION"},
                                                   {5, "LOW_POWER_MISSION"},
                                                   {6, "TRANSMIT"},
                                                   {7, "SURVIVAL"},
                                                   {8, "SILENT"}}};

constexpr std::array<CodeEntry, 8> kObdhMode{{{0x11, "STANDBY"},
                                              {0x22, "DEPLOY"},
                                              {0x33, "COMMISIONING"},
                                              {0x44, "COMM_PL"},
                                              {0x55, "MISSION"},
                                              {0x66, "LOW_POWER_MISSION"},
                                              {0x77, "SILENT"},
                                              {0xFF, "POR"}}};

constexpr std::array<CodeEntry, 8> kEpsMode{{{0, "IDLE"},
                                             {0x11, "SURVIVAL"},
                                             {0x22, "STANDBY"},
                                             {0x33, "DEPLOY"},
                                             {0x44, "COMMISIONING"},
                                             {0x55, "MISSION"},
                                             {0x66, "LOW_POWER_MISSION"},
                                             {0x77, "SILENT"}}};

constexpr std::array<CodeEntry, 4> kTtcMode{
    {{1, "IDLE"}, {0x11, "BEACON"}, {0x22, "COMMISIONING"}, {0x44, "SILENT"}}};

constexpr std::array<CodeEntry, 6> kResetCause{{{0x11, "POR"},
                                                {0x22, "WD TTO"},
                                                {0x33, "OSC ERR"},
                                                {0x44, "HW RESET"},
                                                {0x55, "DEBUG RESET"},
                                                {0x77, "SW RESET"}}};

constexpr std::array<CodeEntry, 24> kErrorCode{{{0, "NULL"},
                                                {0x11, "RADIO HW ERROR"},
                                                {0x22, "TX QUEUE FULL"},
                                                {0x33, "RX QUEUE FULL"},
                                                {0x44, "TX BUS QUEUE FULL"},
                                                {0x55, "RX BUS QUEUE FULL"},
                                                {0x66, "OBC TEMP HW ERROR"},
                                                {0x77, "OBC TEMP H LIMIT ERROR"},
                                                {0x88, "OBC TEMP L LIMIT ERROR"},
                                                {0x99, "PA TEMP HW ERROR"},
                                                {0xAA, "PA TEMP H LIMIT ERROR"},
                                                {0xBB, "PA TEMP L LIMIT ERROR"},
                                                {0xCC, "OBDH NACK"},
                                                {0xDD, "PF RESET REQ"},
                                                {0xD1, "TTC RESET REQ"},
                                                {0xEE, "RADIO TASK TIMEOUT"},
                                                {0xFF, "RADIO UNQUEUE"},
                                                {1, "OBDH STATUS REQ"},
                                                {2, "OBDH BDR REQ"},
                                                {0xA1, "FRAME ID ERROR"},
                                                {0xA2, "FRAME HW ERROR"},
                                                {0xA3, "FRAME READ ERROR"},
                                                {0xA4, "FRAME WRITE ERROR"},
                                                {0xA5, "EVENT QUEUE READ ERROR"}}};

}  // namespace

std::span<const CodeEntry> CodeTable(int channel) {
  switch (channel) {
    case 1:
      return kSatelliteMode;
    case 2:
      return kObdhMode;
    case 6:
      return kEpsMode;
    case 21:
      return kTtcMode;
    case 23:
      return kResetCause;
    case 27:
      return kErrorCode;
    default:
      return {};
  }
}

bool IsCodedChannel(int channel) { return !CodeTable(channel).empty(); }

std::optional<std::string_view> CodeText(int channel, double value) {
  std::optional<std::string_view> match;
  // Every matching entry is applied in table order; codes differ, so at most one matches.
  for (const CodeEntry& entry : CodeTable(channel)) {
    if (static_cast<double>(entry.code) == value) match = entry.text;
  }
  return match;
}

}  // namespace core
