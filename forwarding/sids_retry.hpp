#pragma once
// What an answer of a SiDS server means for the frame it was about, and how long to wait
// before the next attempt after a failure.
//   200, 201, 204          => delivered
//   500..599, 408, 429, 0  => try again later (0: no answer: refused, reset, timed out)
//   400, 403, 301, ...     => dropped: sending it again would get the same answer
//   failures 1, 2, 3, ...  => 5 s, 10 s, 20 s, ... at most 5 minutes

#include <chrono>

namespace forwarding {

struct RetryPolicy {
  std::chrono::milliseconds first_delay{5000};
  std::chrono::milliseconds longest_delay{300000};
  // A server that takes the request and never answers counts as a failure after this long.
  std::chrono::milliseconds request_timeout{30000};
};

enum class AnswerKind { kDelivered, kRetry, kDrop };

// `status` is the HTTP status, 0 when none came.
AnswerKind ClassifyAnswer(int status);

// The wait after `failures` (1 or more) failed attempts in a row.
std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, int failures);

}  // namespace forwarding
