#pragma once
// The frame log of a reader that streams its input: the lines are built in one reused buffer
// and handed to a sink in large blocks as they are produced, so no part of the log stays in
// memory once written. Without a sink nobody reads the log, and its hex dumps are not built.
//   Line("2022-07-20 10:11:12.005 UTC", " | ", "\x96\xA4") => sink gets "2022-... | 96A4\r\n"
// The window's frame log takes the text lines of exports and of bytes read from memory through
// such a sink (FrameLogSink): the lines reach FrameLog in large blocks, since one append per
// line would index and count every line separately. A reader must
// Flush before it yields to the event loop, so that lines of other handlers land after its own.

#include <functional>
#include <string>
#include <string_view>

#include "core/frame_log.hpp"

namespace sources {

class StreamLog final {
 public:
  using Sink = std::function<void(std::string_view bytes)>;

  explicit StreamLog(Sink sink = {}) : sink_(std::move(sink)) {}
  StreamLog(const StreamLog&) = delete;
  StreamLog& operator=(const StreamLog&) = delete;
  ~StreamLog() { Flush(); }

  // `prefix`, `separator`, the hex dump of `frame`, CR LF.
  void Line(std::string_view prefix, std::string_view separator, std::string_view frame);
  // Any text; CR LF is the caller's.
  void Text(std::string_view text);
  void Flush();

 private:
  void FlushWhenLarge();

  Sink sink_;
  std::string pending_;
};

// Appends to `log`, the session's FrameLog, which must outlive the sink.
StreamLog::Sink FrameLogSink(core::FrameLog& log);

}  // namespace sources
