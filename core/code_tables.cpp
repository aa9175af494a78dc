#include "core/code_tables.hpp"

#include "core/field_table.hpp"
#include "core/record_display.hpp"

namespace core {

std::span<const CodeEntry> CodeTable(int channel) {
  if (channel < 0 || channel >= kChannelCount) return {};
  return kFieldTable[static_cast<std::size_t>(channel)].codes;
}

bool IsCodedChannel(int channel) { return !CodeTable(channel).empty(); }

std::optional<std::string_view> CodeText(int channel, double value) {
  std::optional<std::string_view> match;
  // Every matching entry is applied in table order; codes differ, so at most one matches.
  for (const CodeEntry& entry : CodeTable(channel)) {
    if (static_cast<double>(entry.code) == value) match = entry.text;
  }
  return match;
}

std::string CodeName(int channel, double value) {
  if (const auto text = CodeText(channel, value)) return std::string(*text);
  return "UNKNOWN (" + NumberText(value) + ")";
}

}  // namespace core
