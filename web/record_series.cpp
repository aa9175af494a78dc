#include "web/record_series.hpp"

#include "web/web_time.hpp"

namespace web {

void RecordSeries::CatchUp(const core::Session& session) {
  const core::RecordStore& store = session.records;
  if (!started_ || store.Generation() != generation_) {
    started_ = true;
    generation_ = store.Generation();
    times_.clear();
    satellites_.clear();
  }
  const auto count = static_cast<std::size_t>(store.RecordCount());
  times_.reserve(count);
  satellites_.reserve(count);
  for (std::size_t n = times_.size() + 1; n <= count; ++n) {
    const core::TelemetryRecord& record = *store.Slot(static_cast<int>(n));
    times_.push_back(ReceptionMs(record.rx_time.view(), session.date_format).value_or(kNoTime));
    satellites_.push_back(record.satellite);
  }
}

std::vector<SeriesPoint> RecordSeries::Points(const core::Session& session,
                                              const SeriesQuery& query, std::size_t& records) {
  CatchUp(session);
  const core::RecordStore& store = session.records;
  const auto channel = static_cast<std::size_t>(query.channel);
  const auto for_each = [&](const auto& visit) {
    for (std::size_t i = 0; i < times_.size(); ++i) {
      if (satellites_[i] != query.satellite || !query.span.Holds(times_[i])) continue;
      visit(times_[i], store.Slot(static_cast<int>(i + 1))->values[channel]);
    }
  };
  return StepSeries(query.span, for_each, records);
}

}  // namespace web
