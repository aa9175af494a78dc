#include "headless/stop_grace.hpp"

#include <QEventLoop>
#include <QTimer>

#include "forwarding/station_outputs.hpp"
#include "live/sids_sender.hpp"

namespace headless {

namespace {

// How often the SiDS loop looks whether it is done, besides the sender's own QueueChanged.
constexpr std::chrono::milliseconds kLook{50};

}  // namespace

void DeliverBeforeStop(live::SidsSender* sids, forwarding::StationOutputs& dashboards,
                       std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  dashboards.Flush();
  if (sids != nullptr && sids->Enabled() && sids->Delivering()) {
    QEventLoop loop;
    const auto look = [sids, deadline, &loop] {
      if (!sids->Delivering() || std::chrono::steady_clock::now() >= deadline) loop.quit();
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, look);
    QObject::connect(sids, &live::SidsSender::QueueChanged, &loop, look);
    timer.start(kLook);
    loop.exec();
  }
  dashboards.DeliverBeforeStop(deadline);
}

}  // namespace headless
