#pragma once
// The small text rules that conf.ini and limits.ini share: blanks, comments after a value, and
// how a notice quotes what it could not read.
//   TrimBlanks("  8001 \t") => "8001";   WithoutComment("8001   # my TNC") => "8001   "

#include <string>
#include <string_view>

namespace settings {

bool IsBlank(char c);
std::string_view TrimBlanks(std::string_view text);
// The value without a comment that a blank and "#" start.
std::string_view WithoutComment(std::string_view value);
// A value as a notice shows it: control bytes, quotes and bytes above 126 as \xNN, cut after
// 60 bytes, so that a stray byte can neither hide nor garble the line.
std::string Escaped(std::string_view value);
std::string Quoted(std::string_view value);

}  // namespace settings
