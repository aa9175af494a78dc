#include "headless/console_platform.hpp"

#include "sources/system_clock.hpp"

namespace headless {

void ConsolePlatform::YieldToEventLoop() {
  if (on_yield) on_yield();
}

void ConsolePlatform::ShowMessage(std::string_view text, std::string_view title,
                                  core::MessageIcon) {
  if (!title.empty()) messages_ << title << ": ";
  messages_ << text << '\n';
}

core::LocalClockReading ConsolePlatform::LocalNow() { return sources::SystemLocalNow(); }

core::TimeZoneInfo ConsolePlatform::TimeZone() { return sources::SystemTimeZone(); }

}  // namespace headless
