#include "live/live_replot_throttle.hpp"

namespace live {

ReplotThrottle::ReplotThrottle(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, &ReplotThrottle::OnTimer);
}

void ReplotThrottle::Request() {
  if (timer_.isActive()) {
    pending_ = true;
    return;
  }
  emit Due();
  timer_.start();
}

void ReplotThrottle::OnTimer() {
  if (!pending_) return;
  pending_ = false;
  emit Due();
  timer_.start();
}

}  // namespace live
