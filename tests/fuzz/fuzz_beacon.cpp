// Drives the beacon decoder and both exports on any 252 bytes: every byte of a beacon comes from
// the satellite, from whatever station heard it, so the callsigns, the on-board time, the coded
// channels and the message may hold anything. The bytes go into FrameBuffer from index 1 as a
// SatNOGS line puts them, the record is decoded and shown as after reading a file, and the CSV
// table and the TLM report are built in memory. Inputs of another length are cut or padded with
// zero bytes to 252.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/session.hpp"
#include "exports/csv_export.hpp"
#include "exports/tlm_report.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/fake_platform.hpp"

namespace {

constexpr std::size_t kBeaconLength = 252;
constexpr std::size_t kReportLines = 42;
constexpr std::string_view kRxTime = "2022-07-20 10:11:12";

std::size_t Count(std::string_view text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kBeaconLength> beacon{};
  std::copy_n(data, std::min(size, kBeaconLength), beacon.begin());

  // One session for all inputs, reset as an open command resets it: a new one per input would
  // cost more than the decoding.
  static test_support::FakePlatform platform;
  static core::Session session(platform, fuzz::DateFormat());
  core::ResetRecords(session);
  session.current_rx_time.assign(kRxTime);
  session.frame_buffer.Store(1, beacon);
  fuzz::Check(core::DecodeFrameGuarded(session), "a 252-byte beacon always decodes");
  fuzz::Check(session.RecordCount() == 1, "one beacon gives one record");
  core::ShowChannelZeroAfterFile(session);

  const std::string table = exports::CsvTable(session);
  fuzz::Check(table.ends_with("\r\n") && Count(table, '\n') == 2 && Count(table, '\r') == 2,
              "the table is the header and one line, each ending in CR LF");
  const std::string_view record_line = std::string_view(table).substr(table.find("\r\n") + 2);
  fuzz::Check(record_line.starts_with(kRxTime) &&
                  Count(record_line, ';') == 1 + static_cast<std::size_t>(core::kChannelCount),
              "the record line is the time and every channel, each followed by ';'");

  const std::string report = exports::TlmReport(session.display);
  fuzz::Check(Count(report, '\n') == kReportLines && Count(report, '\r') == kReportLines &&
                  report.ends_with("\r\n"),
              "the report is 42 lines, each ending in CR LF");
  for (std::size_t at = report.find('\n'); at != std::string::npos;
       at = report.find('\n', at + 1)) {
    fuzz::Check(report[at - 1] == '\r', "every line feed follows a CR");
  }
  const std::string message = exports::PrintableMessage(session.display.message_text);
  fuzz::Check(std::none_of(message.begin(), message.end(),
                           [](char c) {
                             const auto byte = static_cast<unsigned char>(c);
                             return byte < 32 || byte == 127;
                           }),
              "the report's message holds no control character");
  return 0;
}
