#pragma once
// LiveReconnectWait: how long a live client that lost its server waits before the next attempt.
// The wait starts short, so a server that restarts is back within seconds, and doubles with
// every failure in a row up to a limit, so a server that is away for the night is asked once a
// minute rather than hammered. A connection that is made starts the next run from the short
// wait again.
//   first 2 s, limit 60 s:  fail, fail, fail, fail, fail, fail  => 2, 4, 8, 16, 32, 60 s
//   ... then connected, fail                                   => 2 s
// A fixed wait (first == limit) is the recorder's steady retry.

#include <chrono>

namespace sources {

class LiveReconnectWait final {
 public:
  using Milliseconds = std::chrono::milliseconds;

  // `first` is the wait after the first failure; no wait is ever longer than `limit` (nor
  // shorter than `first`, should `limit` be given below it).
  LiveReconnectWait(Milliseconds first, Milliseconds limit);

  // An attempt failed or the connection was lost: the wait before the next attempt. The wait
  // after the following failure is twice as long, up to the limit.
  Milliseconds Failed();
  // A connection was made: the next failure waits `first` again.
  void Connected() { next_ = first_; }
  // The wait Failed would give now.
  Milliseconds Next() const { return next_; }

 private:
  Milliseconds first_;
  Milliseconds limit_;
  Milliseconds next_;
};

}  // namespace sources
