#pragma once
// What an answer of a SiDS server means for the frame it was about, and how long to wait
// before the next attempt after a failure.
//   200, 201, 204                  => delivered
//   500..599, 408, 429, 300..399, 0 => try again later (0: no answer: refused, reset, timed out;
//                                     a redirect is not followed, since that would turn the POST
//                                     into a GET, and a moved server is a setting to fix, not a
//                                     reason to lose frames)
//   400, 403, 404, ...             => dropped: sending it again would get the same answer
//   failures 1, 2, 3, ...          => 5 s, 10 s, 20 s, ... at most 5 minutes
// A failure holds back only the frame it was about: the server keeps getting the others, several
// requests at a time, until so many answers in a row have failed that the server itself seems
// away; then it waits as a frame does, and is tried with one request at a time until one works.

#include <chrono>

namespace forwarding {

struct RetryPolicy {
  std::chrono::milliseconds first_delay{5000};
  std::chrono::milliseconds longest_delay{300000};
  // A request (connect, send, answer) that has not ended after this long is a failure.
  std::chrono::milliseconds request_timeout{30000};
  // Requests on their way to one server at a time while it answers.
  int requests_in_flight = 4;
  // Failed answers in a row after which the whole server waits, as a server that is away gives
  // them; a server that fails one request in five gives eight in a row once in 390,000.
  int failures_before_pause = 8;
};

// kPause: the destination refused who we are (a wrong token or password), so sooner attempts
// would be refused alike: what waits is kept and tried again after the longest wait. SiDS answers
// never give it.
enum class AnswerKind { kDelivered, kRetry, kDrop, kPause };

// `status` is the HTTP status, 0 when none came.
AnswerKind ClassifyAnswer(int status);

// The wait after `failures` (1 or more) failed attempts in a row.
std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, int failures);

}  // namespace forwarding
