#include "sources/stream_log.hpp"

#include "core/field_readers.hpp"

namespace sources {

namespace {

// A few hundred lines per write: the system call vanishes next to building them, and the
// buffer stays in the cache.
constexpr std::size_t kFlushSize = std::size_t{256} * 1024;

}  // namespace

void StreamLog::Line(std::string_view prefix, std::string_view separator, std::string_view frame) {
  if (!sink_) return;
  pending_.append(prefix);
  pending_.append(separator);
  core::AppendHexDump(pending_, frame);
  pending_.append("\r\n");
  FlushWhenLarge();
}

void StreamLog::Text(std::string_view text) {
  if (!sink_) return;
  pending_.append(text);
  FlushWhenLarge();
}

void StreamLog::Flush() {
  if (pending_.empty()) return;
  sink_(pending_);
  pending_.clear();
}

StreamLog::Sink FrameLogSink(core::FrameLog& log) {
  return [&log](std::string_view bytes) { log.Append(bytes); };
}

void StreamLog::FlushWhenLarge() {
  if (pending_.size() >= kFlushSize) Flush();
}

}  // namespace sources
