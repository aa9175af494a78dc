#pragma once
// The platform of a run without a window: nothing to hand control to, no pointer, no keys, no
// other programs; the clock and time zone are the system's, and messages go to a stream. A
// caller that wants to see the state at the points where a window would repaint (the batch
// mode prints StatusLine there) hooks into the yields.

#include <functional>
#include <ostream>

#include "core/platform.hpp"

namespace headless {

class ConsolePlatform final : public core::Platform {
 public:
  explicit ConsolePlatform(std::ostream& messages) : messages_(messages) {}

  void YieldToEventLoop() override;
  void SetBusyPointer(bool) override {}
  std::int16_t AsyncKeyState(core::Key) override { return 0; }
  // "<title>: <text>", or the text alone without a title, as one line.
  void ShowMessage(std::string_view text, std::string_view title, core::MessageIcon) override;
  core::LocalClockReading LocalNow() override;
  core::TimeZoneInfo TimeZone() override;
  // A run without a window starts no programs.
  bool StartProgram(const std::string&, const std::vector<std::string>&, ProgramFinished) override {
    return false;
  }

  std::function<void()> on_yield;

 private:
  std::ostream& messages_;
};

}  // namespace headless
