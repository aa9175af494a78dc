#pragma once
// Our stand-in for the image converter the screenshot starts. It understands the one command
// line the decoder gives it and nothing else:
//   nconvert -out png -colors 256 -quiet -D /shots/pass.bmp
//     => /shots/pass.png, a palette PNG of at most 256 colours, then /shots/pass.bmp deleted
// The PNG is written under a temporary name and renamed when complete, and the bitmap is
// deleted only after that. A failure prints one line "nconvert: <reason>" on standard error
// (with -quiet that line is all it prints) and exits 1; a command line it does not understand
// exits 2.

#include <ostream>
#include <string>
#include <vector>

namespace tools {

inline constexpr int kConvertFailed = 1;
inline constexpr int kUsageError = 2;

// The name of the converted file: the input with its file name's extension replaced by ".png".
std::string PngNameFor(const std::string& input);

// `args` without the program name; returns the exit status.
int RunNconvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
