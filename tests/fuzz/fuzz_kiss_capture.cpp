// Drives the KISS capture reader over any bytes, as File > Open KISS File and the batch mode
// do with whatever file the operator picks: the split at FENDs, the un-escaping, numeric and
// text timestamp frames, the frame log and the decoder on every 253-byte frame. One session
// serves every input, reset before each as the open commands reset it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/session.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/kiss_format.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/fake_platform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static test_support::FakePlatform platform;
  static core::Session session(platform, fuzz::DateFormat());
  // Every open command starts here, so one session serves all inputs as one window serves
  // every file the operator opens; a new session per input would cost more than the reading.
  core::ResetRecords(session);
  // Read as the batch mode without --log reads: every log line is still built, but the log
  // keeps no text. The window's log takes a fresh block of a megabyte after each reset, which
  // under the sanitizers costs sixteen times the reading; fuzz_live_stream keeps its log.
  session.display.frame_log.SetKeepsText(false);

  sources::ReadKissBytes(session, bytes);

  // A record needs a frame of 253 bytes after un-escaping, each between two FENDs of its own.
  const auto fends =
      static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), sources::kFend));
  const auto records = static_cast<std::size_t>(session.RecordCount());
  fuzz::Check(records == 0 || (records + 1 <= fends && records * 254 + 1 <= size),
              "every record comes from a whole 253-byte frame");
  fuzz::Check(!platform.busy_pointer, "the busy pointer is off after reading");
  return 0;
}
