// tlm-batch: the batch conversion as a program of its own. It links no Qt, so a conversion
// starts without loading the toolkit's libraries (about 40 ms and 15 MB that `tlm-decoder
// --batch` spends on them), which counts when a script converts many files one by one.
//   tlm-batch --batch kiss a.kss --csv     the same run as   tlm-decoder --batch kiss a.kss --csv
//   tlm-batch kiss a.kss --csv             the same, "--batch" being the only mode it has

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "headless/batch_conversion.hpp"
#include "settings/command_line.hpp"

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto files_start = std::find(args.begin(), args.end(), "--");
  if (std::find(args.begin(), files_start, "--batch") == files_start) {
    args.insert(args.begin(), "--batch");
  }
  const settings::CommandLine line = settings::ParseCommandLine(args);
  if (!line.error.empty()) {
    std::cerr << settings::UsageErrorText(line.error);
    return headless::kBatchUsageError;
  }
  switch (line.mode) {
    case settings::Mode::kBatch:
      return headless::RunBatch(line, std::cout, std::cerr);
    case settings::Mode::kHelp:
      std::cout << headless::kBatchHelp;
      return headless::kBatchSucceeded;
    case settings::Mode::kVersion:
      std::cout << "tlm-batch " << TLM_VERSION << '\n';
      return headless::kBatchSucceeded;
    default:
      std::cerr << settings::UsageErrorText("tlm-batch runs --batch only");
      return headless::kBatchUsageError;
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
