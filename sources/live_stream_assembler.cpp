#include "sources/live_stream_assembler.hpp"

namespace sources {

void KissStreamAssembler::Feed(std::string_view bytes, std::vector<std::string>& frames) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t fend = bytes.find(kFend, pos);
    const std::string_view run =
        bytes.substr(pos, fend == std::string_view::npos ? fend : fend - pos);
    if (pending_.empty()) {
      dropped_ += run.size();
    } else if (pending_.size() - 1 + run.size() > kMaxFrameRun) {
      dropped_ += pending_.size() + run.size();
      pending_.clear();
    } else {
      pending_.append(run);
    }
    if (fend == std::string_view::npos) break;

    if (pending_.size() > 1) {
      pending_.push_back(kFend);
      frames.push_back(std::move(pending_));
    }
    // Whether it closed a frame, enclosed nothing or ended skipped bytes, a FEND opens a frame.
    pending_.assign(1, kFend);
    pos = fend + 1;
  }
}

void KissStreamAssembler::Reset() { pending_.clear(); }

}  // namespace sources
