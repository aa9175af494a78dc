#pragma once
// The headless live recorder for an unattended station: `tlm-decoder --live [--config PATH]`
// runs the live client without a window. It reads conf.ini from the program folder (or PATH),
// connects to its KISS server, handles every frame exactly as the window does, appends the
// beacons to the day's capture in the program folder and prints what the window would show:
//   Connecting
//   Connected
//   2022-07-20 10:11:12.005 | 96A4...
//   255 bytes has been added to /opt/tlm/2022-07-20_ORVANIX.kss
// Unlike the window it reconnects by itself, every 5 s after a failed attempt or a close by the
// server. SIGINT or SIGTERM ends it between two frames, so the capture holds whole frames only.

#include <chrono>
#include <string>
#include <vector>

namespace ui {

inline constexpr std::chrono::milliseconds kRecorderReconnectDelay{5000};

struct LiveRecorderArguments {
  std::string config_path;  // empty: conf.ini in the program folder
  std::string error;        // set when the command line is not understood
};

// Reads "--live", "--config PATH" and "--config=PATH"; anything else is an error.
LiveRecorderArguments ParseLiveRecorderArguments(const std::vector<std::string>& args);

// True when the command line asks for the recorder ("--live" among the arguments).
bool WantsLiveRecorder(int argc, char* argv[]);

// Runs the recorder until SIGINT or SIGTERM. Gives the process's exit code: 0 after a signal,
// 2 for a command line or conf.ini it cannot use. Creates its own QCoreApplication, so the
// caller must not have made one.
int RunLiveRecorder(int argc, char* argv[]);

}  // namespace ui
