#include "forwarding/sids_retry.hpp"

#include <algorithm>

namespace forwarding {

AnswerKind ClassifyAnswer(int status) {
  if (status >= 200 && status <= 299) return AnswerKind::kDelivered;
  if (status == 0 || status == 408 || status == 429 || (status >= 300 && status <= 399) ||
      (status >= 500 && status <= 599)) {
    return AnswerKind::kRetry;
  }
  return AnswerKind::kDrop;
}

std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, int failures) {
  std::chrono::milliseconds delay = policy.first_delay;
  for (int i = 1; i < failures && delay < policy.longest_delay; ++i) delay *= 2;
  return std::min(delay, policy.longest_delay);
}

}  // namespace forwarding
