// The batch conversion as a process of its own, for whole-command timing and peak memory
// before the decoder's own command line offers it:
//   build/bin/exports_batch_driver kiss capture.kss --csv
// takes the same arguments as tlm-decoder --batch.

#include <iostream>
#include <string>
#include <vector>

#include "exports/batch_conversion.hpp"

int main(int argc, char** argv) {
  return exports::RunBatchConversion(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                     std::cerr);
}
