#include "core/command_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WordsCase {
  const char* name;
  const char* line;
  std::vector<std::string> words;  // none with `error` set
  const char* error = nullptr;
};

class CommandWords : public testing::TestWithParam<WordsCase> {};

TEST_P(CommandWords, SplitsAsAShellWouldWithoutExpanding) {
  const auto result = core::SplitCommandWords(GetParam().line);
  if (GetParam().error != nullptr) {
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), GetParam().error);
  } else {
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(result))
        << std::get<std::string>(result);
    EXPECT_EQ(std::get<std::vector<std::string>>(result), GetParam().words);
  }
}

const WordsCase kWordsCases[] = {
    {"Empty", "", {}},
    {"BlanksOnly", " \t ", {}},
    {"BlanksSeparate",
     "  /usr/bin/logger  -t\ttlm  alarm ",
     {"/usr/bin/logger", "-t", "tlm", "alarm"}},
    {"SingleQuotesKeepEverything", R"(echo 'a "b" \c  $HOME')", {"echo", R"(a "b" \c  $HOME)"}},
    {"DoubleQuotesKeepBlanks", R"(echo "two  words" 'x')", {"echo", "two  words", "x"}},
    {"DoubleQuotesEscapeQuoteAndBackslash", R"("say \"hi\" \\ \n")", {R"(say "hi" \ \n)"}},
    {"SingleQuoteInsideDouble", R"("it's")", {"it's"}},
    {"BackslashKeepsABlank", R"(/opt/my\ tools/run)", {"/opt/my tools/run"}},
    {"BackslashKeepsAQuote", R"(it\'s \"x\")", {"it's", "\"x\""}},
    {"PartsJoin", R"(a'b c'"d e"f)", {"ab cd ef"}},
    {"EmptyQuotesAreAWord", R"(run '' "")", {"run", "", ""}},
    {"NothingExpands", "echo $TLM_VALUE * ~ ; |", {"echo", "$TLM_VALUE", "*", "~", ";", "|"}},
    {"UnclosedSingle", "echo 'abc", {}, "a single quote is not closed"},
    {"UnclosedDouble", R"(echo "abc\")", {}, "a double quote is not closed"},
    {"BackslashAtTheEnd", R"(echo abc\)", {}, "a backslash ends the line"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandWords, testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
