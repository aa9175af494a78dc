#include "core/status_details.hpp"

namespace core {

std::string StatusTooltip(const StatusDetails& details, const std::string& line,
                          const std::string& shown) {
  if (details.text.empty() || details.line != line) return shown;
  return details.text;
}

}  // namespace core
