#pragma once
// One channel over a span as at most `points` points, so that a chart of a day or a year costs
// the page the same and a spike is never lost. When the records in [from, to] are no more than
// `points`, each is a point of its own (low = high = its value), oldest first; otherwise the span
// is cut into `points` equal steps and every step that holds records is one point: the step's
// start, and the smallest and largest value in it. The values are read once, in any order.
//   from 0, to 100, points 4 (steps of 25 ms), values 1@0 5@10 2@30 9@60 3@61 7@100
//     => [0, 1, 5], [25, 2, 2], [50, 3, 9], [75, 7, 7]   (the step at 100 is the last one)
//   the same span, points 10 => the six records as they are, by time

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace web {

struct SeriesSpan {
  std::int64_t from_ms = 0;
  std::int64_t to_ms = 0;
  int points = 1000;

  // The span cut into `points` steps, rounded up so that they cover it; at least 1 ms.
  std::int64_t StepMs() const;
  bool Holds(std::int64_t t_ms) const { return t_ms >= from_ms && t_ms <= to_ms; }
};

struct SeriesPoint {
  std::int64_t t_ms = 0;
  double low = 0;
  double high = 0;
  bool operator==(const SeriesPoint&) const = default;
};

class SeriesSteps final {
 public:
  explicit SeriesSteps(const SeriesSpan& span);

  // A value at `t_ms`, which the span holds; in any order. One pass does both forms: the steps
  // are kept all along, the values themselves only while there are no more than `points`.
  void Add(std::int64_t t_ms, double value);

  std::size_t Records() const { return records_; }
  // The points, oldest first.
  std::vector<SeriesPoint> Points() &&;

 private:
  struct Step {
    double low = 0;
    double high = 0;
    bool has = false;
  };

  SeriesSpan span_;
  std::int64_t step_ms_ = 1;
  std::size_t records_ = 0;
  std::vector<SeriesPoint> each_;  // every value, until there are more than `points`
  std::vector<Step> steps_;
};

// The steps over the values a source visits: for_each(visit) calls visit(t_ms, value) for every
// value of the channel, in the span or not; `records` is set to how many the span held.
template <typename ForEach>
std::vector<SeriesPoint> StepSeries(const SeriesSpan& span, const ForEach& for_each,
                                    std::size_t& records) {
  SeriesSteps steps(span);
  for_each([&](std::int64_t t_ms, double value) {
    // Only a hand-built record holds a value that is no number: it has no place on a chart.
    if (span.Holds(t_ms) && std::isfinite(value)) steps.Add(t_ms, value);
  });
  records = steps.Records();
  return std::move(steps).Points();
}

}  // namespace web
