#pragma once
// The names of the six coded channels. Each table is tested in its own order (in the error
// codes, 209 stands between 221 and 238) and compared for exact equality with the stored value.
//   channel 1, value 2   => "COMMISIONING"
//   channel 27, value 209 => "TTC RESET REQ"
// The tables are constants here so that the field table (field_table.hpp) can name them.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace core {

struct CodeEntry {
  int code;
  std::string_view text;
};

inline constexpr std::array<CodeEntry, 9> kSatelliteModeCodes{{{0, "STANDBY"},
                                                               {1, "DEPLOY"},
                                                               {2, "COMMISIONING"},
                                                               {3, "COMM_PL"},
                                                               {4, "MISSION"},
                                                               {5, "LOW_POWER_MISSION"},
                                                               {6, "TRANSMIT"},
                                                               {7, "SURVIVAL"},
                                                               {8, "SILENT"}}};

inline constexpr std::array<CodeEntry, 8> kObdhModeCodes{{{0x11, "STANDBY"},
                                                          {0x22, "DEPLOY"},
                                                          {0x33, "COMMISIONING"},
                                                          {0x44, "COMM_PL"},
                                                          {0x55, "MISSION"},
                                                          {0x66, "LOW_POWER_MISSION"},
                                                          {0x77, "SILENT"},
                                                          {0xFF, "POR"}}};

inline constexpr std::array<CodeEntry, 8> kEpsModeCodes{{{0, "IDLE"},
                                                         {0x11, "SURVIVAL"},
                                                         {0x22, "STANDBY"},
                                                         {0x33, "DEPLOY"},
                                                         {0x44, "COMMISIONING"},
                                                         {0x55, "MISSION"},
                                                         {0x66, "LOW_POWER_MISSION"},
                                                         {0x77, "SILENT"}}};

inline constexpr std::array<CodeEntry, 4> kTtcModeCodes{
    {{1, "IDLE"}, {0x11, "BEACON"}, {0x22, "COMMISIONING"}, {0x44, "SILENT"}}};

inline constexpr std::array<CodeEntry, 6> kResetCauseCodes{{{0x11, "POR"},
                                                            {0x22, "WD TTO"},
                                                            {0x33, "OSC ERR"},
                                                            {0x44, "HW RESET"},
                                                            {0x55, "DEBUG RESET"},
                                                            {0x77, "SW RESET"}}};

inline constexpr std::array<CodeEntry, 24> kErrorCodes{{{0, "NULL"},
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

// The table of a coded channel; empty for a plain channel or a number that names no channel.
std::span<const CodeEntry> CodeTable(int channel);
bool IsCodedChannel(int channel);
// The text of the entry matching `value`, if any.
std::optional<std::string_view> CodeText(int channel, double value);
// A coded channel's value as the outputs read by other programs write it (JSON Lines, MQTT,
// InfluxDB): always a text, so that a column of a coded channel has one type whatever codes
// came; its code is written beside it as a number.
//   channel 58, value 0x11 => "POR"      channel 58, value 102 => "UNKNOWN (102)"
std::string CodeName(int channel, double value);

}  // namespace core
