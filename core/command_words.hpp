#pragma once
// A command line split into a program and its arguments the way a POSIX shell splits words,
// without a shell: nothing is expanded, no variable, no wildcard, no redirection. Blanks (spaces
// and tabs) separate words; single quotes keep everything up to the next single quote as it is;
// double quotes do the same except that a backslash before `"` or `\` stands for that character;
// outside quotes a backslash stands for the character after it. Quotes may join a word's parts.
//   notify-send "Alarm on 'PELIKO-5'" it\'s   => [notify-send] [Alarm on 'PELIKO-5'] [it's]
//   /opt/my\ tools/alarm ''                  => [/opt/my tools/alarm] []
//   say "unfinished                          => error: a double quote is not closed

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace core {

// The words of `line`, or why it cannot be split (a quote not closed, a backslash at the end).
std::variant<std::vector<std::string>, std::string> SplitCommandWords(std::string_view line);

}  // namespace core
