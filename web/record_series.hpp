#pragma once
// The series of the records a program holds (the window's store): each record's reception time
// is read once, when the series first meets the record, and kept beside its satellite, so that
// a query over a million records reads two small arrays and the values of the records in its
// span, not a million time texts. The store only grows until its generation changes (an open
// command), which starts the times afresh. A record whose time names no UTC moment (JsonTime)
// is in no span.

#include <cstdint>
#include <vector>

#include "core/session.hpp"
#include "web/series_query.hpp"

namespace web {

class RecordSeries final {
 public:
  // The points of `query` over the records of `session`; `records` is set to how many of them
  // the span held.
  std::vector<SeriesPoint> Points(const core::Session& session, const SeriesQuery& query,
                                  std::size_t& records);

 private:
  static constexpr std::int64_t kNoTime = INT64_MIN;

  // Reads the times of the records added since the last call.
  void CatchUp(const core::Session& session);

  std::uint64_t generation_ = 0;
  bool started_ = false;
  std::vector<std::int64_t> times_;          // record n's at n - 1
  std::vector<core::Satellite> satellites_;  // the same
};

}  // namespace web
