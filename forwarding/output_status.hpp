#pragma once
// The outputs' counts as the station's status holds them (core/station_status.hpp): what the
// SiDS forwarder and the dashboards' outboxes count, put into the one model every display reads.
//   SiDS 412 sent, 0 waiting, on      => status.outputs[kSids] {enabled, sent 412, waiting 0}
//   MQTT off                          => status.outputs[kMqtt] {enabled false}, its counts kept

#include "core/station_status.hpp"
#include "forwarding/outbox.hpp"
#include "forwarding/sids_forwarder.hpp"
#include "forwarding/station_outputs.hpp"

namespace forwarding {

core::OutputStatus OutputStatusOf(const SidsCounts& counts, bool enabled);
core::OutputStatus OutputStatusOf(const OutboxCounts& counts, bool enabled);

// Both dashboards into `status`; one that is off keeps the counts it had while on.
void NoteDashboards(core::StationStatus& status, const StationOutputs& outputs);

}  // namespace forwarding
