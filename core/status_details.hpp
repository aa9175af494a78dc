#pragma once
// The status line's tooltip when the line sums up many parts: a few lines made for it, shown for
// as long as the line still says what they were made for; any later message is its own tooltip.
//   {line "in all 7300 beacons ...; a.kss: ...", text "in all ...\na.kss: ...\n..."}
//     status line unchanged => the text;   status line "chart saved to x.png" => that line

#include <string>

namespace core {

struct StatusDetails {
  std::string line;  // the status line they belong to
  std::string text;
};

// `shown` is the status line as the window shows it, `line` the model's.
std::string StatusTooltip(const StatusDetails& details, const std::string& line,
                          const std::string& shown);

}  // namespace core
