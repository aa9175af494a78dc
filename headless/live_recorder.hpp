#pragma once
// The headless live recorder for an unattended station: `tlm-recorder [--config PATH]
// [--capture-dir DIR]` (or `tlm-decoder --live ...`) runs the live client without a window. It
// reads conf.ini (which one: settings/folders.hpp), connects to its KISS server, handles every
// frame exactly as the window does, appends the beacons to the day's capture in the capture folder
// and prints what the window would show:
//   captures go to /home/op/.local/share/tlm-decoder/
//   Connecting to 127.0.0.1:8001
//   Connected to 127.0.0.1:8001
//   2022-07-20 10:11:12.005 | 96A4...
//   255 bytes have been added to /opt/tlm/2022-07-20_ORVANIX.kss
// With SOURCE lines it reads every source at once (serial TNCs too); a frame another source
// brought already prints one line naming both, and the run ends with the counts ("3 sources:
// 201 frames; duplicates 127.0.0.1:8001 0, /dev/ttyUSB0 57, 10.0.0.2:8001 63").
// With KISS_SERVER_PORT it serves every handled frame to KISS TCP clients
// (live/kiss_feed_server.hpp) and prints a line when one connects, leaves or is dropped. Unlike the
// window it reconnects by itself, every 5 s after a failed attempt or a close by the server. A
// failure names its address and reason ("Error: cannot connect to 127.0.0.1:8001: connection
// refused"); while the same failure repeats, it is counted instead of printed again, and the count
// is said when the run ends. conf.ini lines that could not be read are named on standard error
// before it starts. With SIDS_SUBMIT=YES it forwards the beacons to SiDS servers
// (live/sids_sender.hpp) from the same spools as the window, and prints a line for each failure or
// drop. With MQTT_URL or INFLUX_URL it publishes every beacon to the broker or writes it into
// the database through the outbox (forwarding/station_outputs.hpp), printing each failure and
// drop, and the queues when it ends ("MQTT: 120 sent, 0 waiting"). SIGINT or SIGTERM ends it
// between two frames, so the capture holds whole frames only.

#include <chrono>
#include <string>
#include <vector>

#include "settings/command_line.hpp"

namespace headless {

inline constexpr std::chrono::milliseconds kRecorderReconnectDelay{5000};

// Runs the recorder until SIGINT or SIGTERM. Gives the process's exit code: 0 after a signal,
// 2 for settings it cannot start with (headless/startup_check.hpp: each reason a line on
// standard error, the same lines as --check-config). Creates its own QCoreApplication, so the
// caller must not have made one; its messages start with the application's name (the
// executable's unless the caller set one).
int RunLiveRecorder(int argc, char* argv[], const settings::CommandLine& line);

}  // namespace headless
