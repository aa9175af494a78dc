#include "web/series_steps.hpp"

#include <algorithm>

namespace web {

std::int64_t SeriesSpan::StepMs() const {
  const std::int64_t span = to_ms - from_ms;
  const std::int64_t n = std::max(points, 1);
  return std::max<std::int64_t>(1, (span + n - 1) / n);
}

SeriesSteps::SeriesSteps(const SeriesSpan& span)
    : span_(span),
      step_ms_(span.StepMs()),
      steps_(static_cast<std::size_t>(std::max(span.points, 1))) {}

void SeriesSteps::Add(std::int64_t t_ms, double value) {
  ++records_;
  if (records_ <= steps_.size()) {
    each_.push_back({t_ms, value, value});
  } else if (!each_.empty()) {
    each_ = {};  // more values than points: the steps are the answer
  }
  const std::int64_t index = std::min<std::int64_t>((t_ms - span_.from_ms) / step_ms_,
                                                    static_cast<std::int64_t>(steps_.size()) - 1);
  Step& step = steps_[static_cast<std::size_t>(index)];
  if (!step.has) {
    step = {value, value, true};
  } else {
    step.low = std::min(step.low, value);
    step.high = std::max(step.high, value);
  }
}

std::vector<SeriesPoint> SeriesSteps::Points() && {
  if (records_ <= steps_.size()) {
    std::stable_sort(each_.begin(), each_.end(),
                     [](const SeriesPoint& a, const SeriesPoint& b) { return a.t_ms < b.t_ms; });
    return std::move(each_);
  }
  std::vector<SeriesPoint> points;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const Step& step = steps_[i];
    if (step.has) {
      points.push_back(
          {span_.from_ms + static_cast<std::int64_t>(i) * step_ms_, step.low, step.high});
    }
  }
  return points;
}

}  // namespace web
