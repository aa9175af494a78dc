#include "sources/live_reconnect_wait.hpp"

#include <algorithm>

namespace sources {

LiveReconnectWait::LiveReconnectWait(Milliseconds first, Milliseconds limit)
    : first_(std::max(first, Milliseconds{1})), limit_(std::max(limit, first_)), next_(first_) {}

LiveReconnectWait::Milliseconds LiveReconnectWait::Failed() {
  const Milliseconds wait = next_;
  // Compared before doubling, so a limit near the largest count cannot overflow.
  next_ = next_ > limit_ / 2 ? limit_ : next_ * 2;
  return wait;
}

}  // namespace sources
