#pragma once
// Collects the FrameLog lines of one reader in a local buffer and hands them to FrameLog in
// large blocks: one append per line would index and count every line separately. The reader
// must Flush before it yields to the event loop, so that lines of other handlers land after its
// own; the destructor flushes the rest.
//   Line("2022-07-20 10:11:12.005 UTC", " | ", "\x96\xA4") => "2022-07-20 10:11:12.005 UTC |
//   96A4\r\n"

#include <string>
#include <string_view>

#include "core/field_readers.hpp"
#include "core/session.hpp"

namespace sources {

class FrameLogWriter final {
 public:
  explicit FrameLogWriter(core::Session& session) : session_(session) {}
  FrameLogWriter(const FrameLogWriter&) = delete;
  FrameLogWriter& operator=(const FrameLogWriter&) = delete;
  ~FrameLogWriter() { Flush(); }

  // `prefix`, `separator`, the hex dump of `frame`, CR LF.
  void Line(std::string_view prefix, std::string_view separator, std::string_view frame);
  // Any text; CR LF is the caller's.
  void Text(std::string_view text);
  void Flush();

 private:
  void FlushWhenLarge();

  core::Session& session_;
  std::string pending_;
};

}  // namespace sources
