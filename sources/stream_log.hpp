#pragma once
// The frame log of a reader that streams its input: the lines are built in one reused buffer
// and handed to a sink in large blocks as they are produced, so no part of the log stays in
// memory once written. Without a sink nobody reads the log, and its hex dumps are not built.
//   Line("2022-07-20 10:11:12.005 UTC", " | ", "\x96\xA4") => sink gets "2022-... | 96A4\r\n"
// The same calls as FrameLogWriter, so a reader serves either log.

#include <functional>
#include <string>
#include <string_view>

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

}  // namespace sources
