#include "sources/repeated_failure.hpp"

namespace sources {

RepeatedFailure::Say RepeatedFailure::Failed(const std::string& failure) {
  if (InRun() && failure == failure_) {
    ++repeats_;
    return {};
  }
  Say say{Ended(), true};
  failure_ = failure;
  return say;
}

std::optional<std::string> RepeatedFailure::Ended() {
  std::optional<std::string> summary;
  if (repeats_ > 0) {
    summary = "the same failure " + std::to_string(repeats_) +
              (repeats_ == 1 ? " more time: " : " more times: ") + failure_;
  }
  failure_.clear();
  repeats_ = 0;
  return summary;
}

}  // namespace sources
