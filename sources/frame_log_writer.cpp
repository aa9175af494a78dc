#include "sources/frame_log_writer.hpp"

namespace sources {

namespace {

// Enough to make FrameLog's per-append work vanish, small enough to stay in the cache.
constexpr std::size_t kFlushSize = std::size_t{256} * 1024;

}  // namespace

void FrameLogWriter::Line(std::string_view prefix, std::string_view separator,
                          std::string_view frame) {
  pending_.append(prefix);
  pending_.append(separator);
  core::AppendHexDump(pending_, frame);
  pending_.append("\r\n");
  FlushWhenLarge();
}

void FrameLogWriter::Text(std::string_view text) {
  pending_.append(text);
  FlushWhenLarge();
}

void FrameLogWriter::Flush() {
  if (pending_.empty()) return;
  session_.display.frame_log.Append(pending_);
  pending_.clear();
}

void FrameLogWriter::FlushWhenLarge() {
  if (pending_.size() >= kFlushSize) Flush();
}

}  // namespace sources
