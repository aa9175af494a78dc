#pragma once
// A platform for tests: records what the core asked of the outside world and answers from
// values the test sets.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.hpp"

namespace test_support {

class FakePlatform final : public core::Platform {
 public:
  struct Message {
    std::string text;
    std::string title;
    core::MessageIcon icon;
  };
  struct StartedProgram {
    std::string program;
    std::vector<std::string> args;
    ProgramFinished on_finished;  // a test calls it to play the program's end
  };

  void YieldToEventLoop() override {
    ++yields;
    if (on_yield) on_yield();
  }
  void SetBusyPointer(bool busy) override { busy_pointer = busy; }
  std::int16_t AsyncKeyState(core::Key key) override {
    auto& queue = key == core::Key::kShift ? shift_states : right_button_states;
    ++key_queries;
    if (queue.empty()) return 0;
    const std::int16_t state = queue.front();
    queue.pop_front();
    return state;
  }
  void ShowMessage(std::string_view text, std::string_view title, core::MessageIcon icon) override {
    messages.push_back({std::string(text), std::string(title), icon});
  }
  core::LocalClockReading LocalNow() override { return {local_millis}; }
  core::TimeZoneInfo TimeZone() override { return time_zone; }
  bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                    ProgramFinished on_finished) override {
    started.push_back({program, args, std::move(on_finished)});
    return start_succeeds;
  }

  int yields = 0;
  std::function<void()> on_yield;
  bool busy_pointer = false;
  // The free space the capture guard sees; the real file system's when not set.
  std::optional<std::uint64_t> FreeBytes(const std::string& folder) override {
    if (free_bytes) return *free_bytes;
    return core::Platform::FreeBytes(folder);
  }
  std::optional<std::uint64_t> free_bytes;

  int key_queries = 0;
  std::deque<std::int16_t> shift_states;
  std::deque<std::int16_t> right_button_states;
  std::vector<Message> messages;
  std::int64_t local_millis = 1658311872005;  // 2022-07-20 10:11:12.005 local
  core::TimeZoneInfo time_zone;
  std::vector<StartedProgram> started;
  bool start_succeeds = true;
};

}  // namespace test_support
