// The headless recorder as a program of its own, for the tests that run it, signal it and read
// its output exactly as an operator's service manager would. Its command line is read as the
// decoder reads it.

#include <cstdio>

#include "headless/live_recorder.hpp"
#include "settings/command_line.hpp"

int main(int argc, char* argv[]) {
  const settings::CommandLine line =
      settings::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::fputs(settings::UsageErrorText(line.error).c_str(), stderr);
    return 2;
  }
  return headless::RunLiveRecorder(argc, argv, line);
}
