#include "sources/repeated_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A script of events: "F:text" a failure, "E" the end of a run (connected, stopped). The output
// is every line the recorder would print.
std::vector<std::string> Play(const std::vector<std::string>& events) {
  sources::RepeatedFailure failures;
  std::vector<std::string> printed;
  for (const std::string& event : events) {
    if (event == "E") {
      if (auto summary = failures.Ended()) printed.push_back(*summary);
      continue;
    }
    const std::string failure = event.substr(2);
    const sources::RepeatedFailure::Say say = failures.Failed(failure);
    if (say.summary) printed.push_back(*say.summary);
    if (say.print) printed.push_back(failure);
  }
  return printed;
}

struct RepeatCase {
  const char* name;
  std::vector<std::string> events;
  std::vector<std::string> printed;
};

class RepeatedFailureRule : public testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatedFailureRule, PrintsTheFirstAndCountsTheRest) {
  EXPECT_EQ(Play(GetParam().events), GetParam().printed);
}

const RepeatCase kRepeatCases[] = {
    {"OneFailure", {"F:refused", "E"}, {"refused"}},
    {"RepeatsCountedWhenTheRunEnds",
     {"F:refused", "F:refused", "F:refused", "E"},
     {"refused", "the same failure 2 more times: refused"}},
    {"OneRepeat",
     {"F:refused", "F:refused", "E"},
     {"refused", "the same failure 1 more time: refused"}},
    {"ADifferentFailureEndsTheRun",
     {"F:refused", "F:refused", "F:not found", "F:not found", "F:refused"},
     {"refused", "the same failure 1 more time: refused", "not found",
      "the same failure 1 more time: not found", "refused"}},
    {"AfterAConnectionTheSameFailureIsNewAgain",
     {"F:refused", "E", "F:refused", "E"},
     {"refused", "refused"}},
    {"EndWithoutFailureSaysNothing", {"E", "E"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RepeatedFailureRule, testing::ValuesIn(kRepeatCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
