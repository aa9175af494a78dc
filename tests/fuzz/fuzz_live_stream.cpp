// Drives what the live client does with the bytes of a KISS server: the stream assembler over
// reads of any size, and the per-frame handler (un-KISS, log, decode, redraw, append to the day's
// capture) on every frame it hands on. A server is not under our control, and the window lives
// for days, so one session is kept across inputs as the window keeps it across connections;
// each input is one connection: its first byte gives the size of every read (0: one read), the
// rest is the stream. Captures go to a folder of their own under the temporary folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"
#include "sources/live_frame_handler.hpp"
#include "sources/live_stream_assembler.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/fake_platform.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

// The window's state grows with every beacon; past these it starts again, as after opening a
// file, so that a long run measures the handler and not the redraw of an ever longer chart.
constexpr int kMaxRecords = 256;
constexpr std::size_t kMaxLogLines = 4096;
// Captures are emptied this often, so a long run does not fill the disk.
constexpr std::uint64_t kInputsPerCaptureCleanup = 1000;

struct LiveState {
  LiveState() : session(platform, fuzz::DateFormat()) { core::InitChannels(session); }

  test_support::FakePlatform platform;
  core::Session session;
  sources::KissStreamAssembler assembler;
  test_support::TempFolder folder;
  std::uint64_t inputs = 0;
};

LiveState& State() {
  static LiveState state;
  return state;
}

void CheckFrameShape(std::string_view frame) {
  fuzz::Check(frame.size() >= 3, "a frame encloses at least one byte");
  fuzz::Check(frame.front() == sources::kFend && frame.back() == sources::kFend,
              "a frame runs from FEND to FEND");
  fuzz::Check(frame.substr(1, frame.size() - 2).find(sources::kFend) == std::string_view::npos,
              "a frame holds no FEND inside");
  fuzz::Check(frame.size() <= sources::KissStreamAssembler::kMaxFrameRun + 2,
              "no frame is longer than the run limit");
}

void HandleFrame(LiveState& state, const std::string& frame) {
  core::Session& session = state.session;
  const int records_before = session.RecordCount();
  const std::size_t log_lines_before = session.display.frame_log.LineCount();
  const sources::LiveFrameOutcome outcome =
      sources::HandleLiveFrame(session, frame, state.folder.Folder());

  const std::size_t text_length = sources::LiveFrameText(frame).size();
  fuzz::Check(outcome.handled == (text_length >= sources::kLiveMinimumLength),
              "a frame is handled exactly when it is long enough");
  fuzz::Check(!outcome.decoded || text_length == sources::kLiveBeaconLength,
              "only a beacon's length decodes");
  fuzz::Check(session.RecordCount() == records_before + (outcome.decoded ? 1 : 0),
              "a decoded frame adds one record, any other none");
  if (!outcome.handled) {
    fuzz::Check(session.display.frame_log.LineCount() == log_lines_before,
                "an ignored frame is not logged");
    return;
  }
  fuzz::Check(outcome.captured, "a handled frame reaches a writable capture folder");
  fuzz::Check(std::filesystem::path(outcome.capture_path).parent_path() == state.folder.Path(),
              "the capture stays in the program folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LiveState& state = State();
  if (size == 0) return 0;
  const std::size_t read_size = data[0] == 0 ? size : data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  ++state.inputs;
  state.platform.local_millis += 1000;
  if (state.inputs % kInputsPerCaptureCleanup == 0) {
    for (const auto& entry : std::filesystem::directory_iterator(state.folder.Path())) {
      std::filesystem::remove(entry.path());
    }
  }
  if (state.session.RecordCount() > kMaxRecords ||
      state.session.display.frame_log.LineCount() > kMaxLogLines) {
    core::ResetRecords(state.session);
  }

  // A new connection: what the last one left half-received is forgotten.
  state.assembler.Reset();
  std::vector<std::string> frames;
  for (std::size_t pos = 0; pos < stream.size(); pos += read_size) {
    frames.clear();
    state.assembler.Feed(stream.substr(pos, read_size), frames);
    fuzz::Check(state.assembler.Pending() <= sources::KissStreamAssembler::kMaxFrameRun + 1,
                "the held bytes stay within the run limit");
    for (const std::string& frame : frames) {
      CheckFrameShape(frame);
      HandleFrame(state, frame);
    }
  }
  return 0;
}
