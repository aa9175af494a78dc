#pragma once
// The SatNOGS DB API token kept in a file: read by the recorder (SATNOGS_DB_TOKEN_FILE) and kept
// by the window in ~/.config/tlm-decoder/satnogs-db-token, a file of mode 0600 in a folder only
// its user enters, written whole through a temporary file so that a half token is never read.
// A token is a secret: no text of this concept ever holds it.
//   file "  0123abcd\n"           => token "0123abcd"
//   file "0123\nabcd\n"           => error "the token holds a blank or a control character"
//   WriteSatnogsToken(p, "0123")  => p holds "0123\n", mode 0600

#include <string>
#include <string_view>

#include "settings/folders.hpp"

namespace settings {

inline constexpr char kSatnogsTokenFileName[] = "satnogs-db-token";

// Where the window keeps the token: <config home>/tlm-decoder/satnogs-db-token; "" when the
// config home is unknown.
std::string SatnogsTokenPath(const Environment& env);

struct SatnogsToken {
  std::string token;  // "" with `error` set when the file gives none
  std::string error;  // "No such file or directory", "the token holds ..."
  bool missing = false;
};

// The token of a file: its text without the blanks and line ends around it.
SatnogsToken ReadSatnogsToken(const std::string& path);

// The token as a request header may carry it: the text without the blanks around it, or "" and
// `error` set when a blank or a control character is left inside.
std::string CleanSatnogsToken(std::string_view text, std::string& error);

// Keeps `token` (clean) in `path` with mode 0600, creating its folder with mode 0700; "" or why
// it could not.
std::string WriteSatnogsToken(const std::string& path, std::string_view token);

}  // namespace settings
