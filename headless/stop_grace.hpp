#pragma once
// A clean stop's grace (SIGTERM or SIGINT to the recorder, the window closed): before the
// program ends, each destination that answers may deliver what waits for it, at most the grace
// (conf.ini's STOP_GRACE_S, 5 s by default) in all, so that a station stopped at shutdown has
// sent the last beacons of a pass instead of holding them until the next start. A destination whose
// last attempt failed is not waited for; what is still waiting when the grace ends stays in its
// journal for the next start and is counted on the queue lines:
//   SIGTERM, MQTT and InfluxDB up, 3 beacons waiting => "MQTT: 120 sent, 0 waiting"
//   SIGTERM, the broker away                         => at once, "MQTT: 117 sent, 3 waiting"
// The systemd unit's stop timeout (packaging/tlm-decoder-recorder.service) is well above it.

#include <chrono>

namespace forwarding {
class StationOutputs;
}

namespace live {
class SidsSender;
}

namespace headless {

// Runs the grace: the SiDS sender (when forwarding is on; nullptr otherwise) on an event loop of
// its own while the dashboards' threads deliver beside it.
void DeliverBeforeStop(live::SidsSender* sids, forwarding::StationOutputs& dashboards,
                       std::chrono::milliseconds grace);

}  // namespace headless
