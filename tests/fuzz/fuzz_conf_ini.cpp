// Drives the conf.ini rules over any text: the program reads the file at every start from its
// own folder, where anyone may have edited it, and a port outside 0..65535, a line without "=" or
// a stray CR must never stop the window from opening.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/configuration.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const settings::Configuration config = settings::ParseConfiguration(text);

  const std::string& host = config.server.host;
  fuzz::Check(host.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos,
              "the host is kept in capitals");
  if (config.connection_text) {
    const std::string& shown = *config.connection_text;
    fuzz::Check(shown.size() >= 3 && shown.front() == '[' && shown.back() == ']',
                "the connection text is bracketed");
    fuzz::Check(shown.compare(1, host.size(), host) == 0,
                "the connection text starts with the host");
  } else {
    fuzz::Check(host.empty() && !config.server.port,
                "a server setting shows in the connection text");
  }
  if (config.image_path) {
    fuzz::Check(config.image_path->find('\n') == std::string::npos,
                "a value ends at its line's end");
  }
  return 0;
}
