#pragma once
// The narrow window onto the outside world. Everything the core and the frame sources need
// and cannot do themselves (hand control to the event loop, the mouse pointer, the key state,
// message boxes, the clock and the time-zone information, starting another program) goes
// through this interface. The window implements it with Qt; tests fake it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class MessageIcon { kInformation, kWarning, kCritical };

// Keys whose asynchronous state the group modifier of the channel selection asks for.
enum class Key { kShift, kRightMouseButton };

// Answer of a key-state query, with the classic bit layout: bit 15 set while the key is down,
// bit 0 set when it was pressed since the previous query. So -32767 means "down and newly
// pressed", -32768 "down, but already reported", 0 "up".
inline constexpr std::int16_t kKeyDownNewlyPressed = -32767;
inline constexpr std::int16_t kKeyDownAlreadyReported = -32768;

// The time-zone information as the clock needs it: UTC = local time + bias (minutes).
struct TimeZoneInfo {
  int bias = 0;
  int standard_bias = 0;
  int daylight_bias = 0;
  bool daylight_in_force = false;
};

// One reading of the local clock: milliseconds since 1970-01-01 00:00:00 *local* time,
// taken in one go so that the seconds and their fraction always belong together.
struct LocalClockReading {
  std::int64_t local_millis = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Lets pending events run (the "DoEvents" points of long operations).
  virtual void YieldToEventLoop() = 0;
  virtual void SetBusyPointer(bool busy) = 0;
  virtual std::int16_t AsyncKeyState(Key key) = 0;
  virtual void ShowMessage(std::string_view text, std::string_view title, MessageIcon icon) = 0;

  virtual LocalClockReading LocalNow() = 0;
  virtual TimeZoneInfo TimeZone() = 0;

  // Starts a program with an argument list (never through a shell) and does not wait for it.
  // Returns false when it could not be started. `on_finished` runs later, on the same thread,
  // with whether the program ended successfully and, when not, a one-line reason.
  using ProgramFinished = std::function<void(bool succeeded, const std::string& reason)>;
  virtual bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                            ProgramFinished on_finished) = 0;

  // Bytes an unprivileged writer may still put on the file system of `folder` (the nearest
  // existing folder above it counts when it does not exist yet); nullopt when unknown. The
  // system's answer unless a test says otherwise.
  virtual std::optional<std::uint64_t> FreeBytes(const std::string& folder);
};

// What Platform::FreeBytes answers unless a test says otherwise, for writers that have no
// platform at hand (the forwarding spools).
std::optional<std::uint64_t> FolderFreeBytes(const std::string& folder);

}  // namespace core
