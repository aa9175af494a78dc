// Drives the SatNOGS export reader over any text, as File > Open SatNOGS File and the batch mode
// do: the line split at CR LF, the header test, the removal of repeated lines, the hex field up
// to "|" with its odd lengths and non-hex pairs, and the decoder on every 252-byte frame. One
// session serves every input, reset before each as the open commands reset it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/session.hpp"
#include "sources/satnogs_csv.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/fake_platform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static test_support::FakePlatform platform;
  static core::Session session(platform, fuzz::DateFormat());
  // Every open command starts here, so one session serves all inputs as one window serves
  // every file the operator opens; a new session per input would cost more than the reading.
  core::ResetRecords(session);
  // Read as the batch mode without --log reads: every log line is still built, but the log
  // keeps no text. The window's log takes a fresh block of a megabyte after each reset, which
  // under the sanitizers costs sixteen times the reading; fuzz_live_stream keeps its log.
  session.display.frame_log.SetKeepsText(false);

  sources::ReadSatnogsText(session, text);

  // A record needs a line with a 19-character time, a separator and 503 or 504 hex characters.
  const auto records = static_cast<std::size_t>(session.RecordCount());
  fuzz::Check(
      records * (sources::kSatnogsTimeLength + 1 + 2 * sources::kSatnogsBeaconLength - 1) <= size,
      "every record comes from a line holding a whole beacon");
  fuzz::Check(!platform.busy_pointer, "the busy pointer is off after reading");
  return 0;
}
