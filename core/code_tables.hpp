#pragma once
// The names of the six coded channels. Each table is tested in its own order (in the error
// codes, 209 stands between 221 and 238) and compared for exact equality with the stored value.
//   channel 1, value 2   => "COMMISIONING"
//   channel 27, value 209 => "TTC RESET REQ"

#include <optional>
#include <span>
#include <string_view>

namespace core {

struct CodeEntry {
  int code;
  std::string_view text;
};

// The table of a coded channel; empty for a plain channel.
std::span<const CodeEntry> CodeTable(int channel);
bool IsCodedChannel(int channel);
// The text of the entry matching `value`, if any.
std::optional<std::string_view> CodeText(int channel, double value);

}  // namespace core
