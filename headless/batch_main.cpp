// tlm-batch: the batch conversion as a command of its own. It links no Qt, so a conversion
// starts without loading the toolkit's libraries (about 40 ms and 15 MB that `tlm-decoder
// --batch` spends on them), which counts when a script converts many files one by one. Its
// usage, help and errors carry its own name.
//   tlm-batch kiss a.kss --csv             the same run as   tlm-decoder --batch kiss a.kss --csv
//   tlm-batch --batch kiss a.kss --csv     the same, "--batch" being the only mode it has
//   cat a.kss | tlm-batch kiss - --stdout --jsonl      JSON Lines from a pipe to a pipe
//   tlm-batch passes --tle sats.tle --days 7          predicted passes (headless/batch_passes.hpp)
//   tlm-batch fetch satnogs --norad 99001 --output-dir mirror    SatNOGS DB's archive

#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "headless/batch_conversion.hpp"
#include "headless/batch_fetch.hpp"
#include "headless/batch_passes.hpp"
#include "settings/command_line.hpp"

int Run(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "fetch") {
    return headless::RunFetch(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                              std::cerr);
  }
  if (argc > 1 && std::string_view(argv[1]) == "passes") {
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return headless::RunPassesCommand(std::vector<std::string>(argv + 2, argv + argc), now,
                                      std::cout, std::cerr);
  }
  const settings::CommandLine line = settings::ParseCommandLine(
      std::vector<std::string>(argv + 1, argv + argc), settings::FrontEnd::kBatch);
  if (!line.error.empty()) {
    std::cerr << settings::UsageErrorText(line.error, settings::FrontEnd::kBatch);
    return headless::kBatchUsageError;
  }
  switch (line.mode) {
    case settings::Mode::kHelp:
      std::cout << headless::BatchHelp(settings::FrontEnd::kBatch);
      return headless::kBatchSucceeded;
    case settings::Mode::kVersion:
      std::cout << "tlm-batch " << TLM_VERSION << '\n';
      return headless::kBatchSucceeded;
    default:
      return headless::RunBatch(line, std::cout, std::cerr, headless::StandardConsole());
  }
}

// Whatever escapes the conversion (memory exhausted, say) ends it with one line and status 1.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "tlm-batch: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "tlm-batch: unknown error\n";
  }
  return 1;
}
