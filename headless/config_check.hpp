#pragma once
// `--check-config`: reads the conf.ini that the window and the recorder would read and runs the
// recorder's own start-up checks on it (headless/startup_check.hpp), so a station's settings
// can be checked before a pass (and the example file of the package in its checks). Plain C++;
// the caller prints nothing else.
//   conf.ini  /home/op/.config/tlm-decoder/conf.ini
//   captures  /home/op/.local/share/tlm-decoder/
//   limits    /home/op/.config/tlm-decoder/limits.ini
//   /home/op/.config/tlm-decoder/conf.ini line 2: TCP_PORT: "80x" is not a port number (1 to
//   65535); the line has no effect
//   MQTT off: MQTT_URL: give mqtt://HOST[:PORT] or mqtts://HOST[:PORT]
//   2 lines had no effect
// A line for every reason of the check; the last line says "every line was read" (exit status
// 0), how many lines had no effect or keep an output off (1: the recorder would start without
// them), or "the recorder would not start" (2, as the recorder's own exit status).

#include <ostream>

#include "settings/command_line.hpp"
#include "settings/folders.hpp"

namespace headless {

int CheckConfiguration(const settings::CommandLine& line, const settings::Environment& env,
                       std::ostream& out);

}  // namespace headless
