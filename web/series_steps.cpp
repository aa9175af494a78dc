#include "web/series_steps.hpp"

#include <algorithm>

namespace web {

std::int64_t SeriesSpan::StepMs() const {
  const std::int64_t span = to_ms - from_ms;
  const std::int64_t n = std::max(points, 1);
  return std::max<std::int64_t>(1, (span + n - 1) / n);
}

SeriesSteps::SeriesSteps(const SeriesSpan& span, std::size_t records)
    : span_(span),
      step_ms_(span.StepMs()),
      each_record_(records <= static_cast<std::size_t>(std::max(span.points, 0))) {
  if (each_record_) {
    records_.reserve(records);
  } else {
    steps_.resize(static_cast<std::size_t>(span.points));
  }
}

void SeriesSteps::Add(std::int64_t t_ms, double value) {
  if (each_record_) {
    records_.push_back({t_ms, value, value});
    return;
  }
  const std::int64_t index =
      std::min<std::int64_t>((t_ms - span_.from_ms) / step_ms_, span_.points - 1);
  Step& step = steps_[static_cast<std::size_t>(index)];
  if (!step.has) {
    step = {value, value, true};
  } else {
    step.low = std::min(step.low, value);
    step.high = std::max(step.high, value);
  }
}

std::vector<SeriesPoint> SeriesSteps::Points() && {
  if (each_record_) {
    std::stable_sort(records_.begin(), records_.end(),
                     [](const SeriesPoint& a, const SeriesPoint& b) { return a.t_ms < b.t_ms; });
    return std::move(records_);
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
