#pragma once
// QuietPlatform: the platform of work that runs with nobody to ask, such as decoding a capture
// in the background or in a benchmark. It hands control to no event loop, shows no pointer or
// message, reads no key, starts no program, and its clock and time zone read zero: a capture's
// own timestamps stand in for the clock.

#include "core/platform.hpp"

namespace core {

class QuietPlatform final : public Platform {
 public:
  void YieldToEventLoop() override {}
  void SetBusyPointer(bool) override {}
  std::int16_t AsyncKeyState(Key) override { return 0; }
  void ShowMessage(std::string_view, std::string_view, MessageIcon) override {}
  LocalClockReading LocalNow() override { return {}; }
  TimeZoneInfo TimeZone() override { return {}; }
  bool StartProgram(const std::string&, const std::vector<std::string>&, ProgramFinished) override {
    return false;
  }
};

}  // namespace core
