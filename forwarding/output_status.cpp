#include "forwarding/output_status.hpp"

namespace forwarding {

core::OutputStatus OutputStatusOf(const SidsCounts& counts, bool enabled) {
  return {enabled,        counts.sent,        counts.waiting, counts.failed, counts.maybe_twice,
          counts.failing, counts.last_failure};
}

core::OutputStatus OutputStatusOf(const OutboxCounts& counts, bool enabled) {
  return {enabled,        counts.sent,        counts.waiting, counts.dropped, counts.maybe_twice,
          counts.failing, counts.last_failure};
}

void NoteDashboards(core::StationStatus& status, const StationOutputs& outputs) {
  const auto note = [&](Dashboard which, core::Output output) {
    std::optional<core::OutputStatus>& noted = core::OutputOf(status, output);
    if (const std::optional<OutboxCounts> counts = outputs.Counts(which)) {
      noted = OutputStatusOf(*counts, outputs.Enabled(which));
    } else if (noted) {
      noted->enabled = false;
      noted->failing = false;
    } else {
      noted = core::OutputStatus{};
    }
  };
  note(Dashboard::kMqtt, core::Output::kMqtt);
  note(Dashboard::kInflux, core::Output::kInflux);
}

}  // namespace forwarding
