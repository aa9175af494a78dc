#include "settings/ini_text.hpp"

#include <cstdio>

namespace settings {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string_view WithoutComment(std::string_view value) {
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (value[i] == '#' && IsBlank(value[i - 1])) return value.substr(0, i);
  }
  return value;
}

std::string Escaped(std::string_view value) {
  constexpr std::size_t kShown = 60;
  std::string text;
  for (std::size_t i = 0; i < value.size() && i < kShown; ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte > 0x7E || byte == '"' || byte == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += static_cast<char>(byte);
    }
  }
  if (value.size() > kShown) text += "...";
  return text;
}

std::string Quoted(std::string_view value) {
  std::string text(1, '"');
  text += Escaped(value);
  text += '"';
  return text;
}

}  // namespace settings
