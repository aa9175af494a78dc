// The image-converter stand-in the screenshot starts; see tools/nconvert_command.hpp.

#include <iostream>
#include <string>
#include <vector>

#include "tools/nconvert_command.hpp"

int main(int argc, char** argv) {
  try {
    return tools::RunNconvert(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                              std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "nconvert: " << error.what() << '\n';
    return tools::kConvertFailed;
  }
}
