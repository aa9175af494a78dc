#pragma once
// `--check-config`: reads the conf.ini that the window and the recorder would read and says
// what they would do with it, so a station's settings can be checked before a pass (and the
// example file of the package in its checks). Plain C++; the caller prints nothing else.
//   conf.ini  /home/op/.config/tlm-decoder/conf.ini
//   captures  /home/op/.local/share/tlm-decoder/
//   /home/op/.config/tlm-decoder/conf.ini line 2: TCP_PORT: "80x" is not a port number (1 to
//   65535); the line has no effect
//   1 line had no effect
// Exit status 0 when every line was read, 1 when a line had no effect or the file could not be
// read (a file named with --config must exist; the usual one may be missing).

#include <ostream>

#include "settings/command_line.hpp"
#include "settings/folders.hpp"

namespace settings {

int CheckConfiguration(const CommandLine& line, const Environment& env, std::ostream& out);

}  // namespace settings
