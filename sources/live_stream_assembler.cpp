#include "sources/live_stream_assembler.hpp"

namespace sources {

namespace {

// Room kept for the rest of a frame between reads; a longer one is given back after use.
constexpr std::size_t kKeptRoom = 4096;

}  // namespace

void KissStreamAssembler::Feed(std::string_view bytes, const FrameSink& sink) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t fend = bytes.find(kFend, pos);
    const std::size_t run_end = fend == std::string_view::npos ? bytes.size() : fend;
    const std::string_view run = bytes.substr(pos, run_end - pos);
    // A frame that began in this read: its bytes are still in `bytes` (opening FEND at pos - 1).
    const bool begun_here = in_frame_ && pending_.empty() && pos > 0;
    const std::size_t content = (begun_here || !in_frame_ ? 0 : pending_.size() - 1) + run.size();
    if (!in_frame_) {
      dropped_ += run.size();
    } else if (content > kMaxFrameRun) {
      dropped_ += (begun_here ? 1 : pending_.size()) + run.size();
      pending_.clear();
      in_frame_ = false;
    } else if (fend != std::string_view::npos && content > 0) {
      if (begun_here) {
        sink(bytes.substr(pos - 1, run.size() + 2));
      } else {
        pending_.append(run);
        pending_.push_back(kFend);
        sink(pending_);
      }
    } else if (fend == std::string_view::npos) {
      // The frame goes on in the next read: keep what came of it.
      if (begun_here) pending_.push_back(kFend);
      pending_.append(run);
      break;
    }
    if (fend == std::string_view::npos) break;
    // Whether it closed a frame, enclosed nothing or ended skipped bytes, a FEND opens a frame,
    // whose bytes are in this read until it runs past its end.
    pending_.clear();
    if (pending_.capacity() > kKeptRoom) pending_.shrink_to_fit();
    in_frame_ = true;
    pos = fend + 1;
    // A FEND that ends the read opens a frame that lies wholly in later reads.
    if (pos == bytes.size()) pending_.assign(1, kFend);
  }
}

void KissStreamAssembler::Feed(std::string_view bytes, std::vector<std::string>& frames) {
  Feed(bytes, [&frames](std::string_view frame) { frames.emplace_back(frame); });
}

void KissStreamAssembler::Reset() {
  pending_.clear();
  pending_.shrink_to_fit();
  in_frame_ = false;
}

}  // namespace sources
