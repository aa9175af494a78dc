#include "live/sids_sender.hpp"

#include "live/http_exchange.hpp"
#include "live/live_client.hpp"

namespace live {

namespace {

using forwarding::SidsForwarder;

}  // namespace

struct SidsSender::Flight {
  SidsForwarder::Request request;
  std::unique_ptr<HttpExchange> exchange;
};

SidsSender::SidsSender(forwarding::SidsSetup setup, const std::string& spool_folder,
                       forwarding::RetryPolicy policy, forwarding::SpoolOptions spool,
                       QObject* parent)
    : QObject(parent),
      forwarder_(std::move(setup), spool_folder, TLM_VERSION, policy, std::move(spool)) {
  clock_.start();
  wake_.setSingleShot(true);
  connect(&wake_, &QTimer::timeout, this, &SidsSender::Pump);
  // A spool that could not be written is tried again even while no frame comes.
  spool_retry_.setInterval(static_cast<int>(policy.first_delay.count()));
  connect(&spool_retry_, &QTimer::timeout, this, [this] {
    forwarder_.RetrySpools();
    Flush();
  });
}

SidsSender::~SidsSender() {
  // Requests still on their way are abandoned without an answer: their forms stay in the spools
  // and go out with the next start.
  for (auto& [exchange, flight] : flights_) disconnect(exchange, nullptr, this, nullptr);
  flights_.clear();
}

bool SidsSender::SetEnabled(bool on) {
  const bool enabled = forwarder_.SetEnabled(on);
  if (enabled) {
    spool_retry_.start();
  } else {
    spool_retry_.stop();
  }
  Pump();
  emit QueueChanged();
  return enabled;
}

void SidsSender::Offer(const sources::LiveFrameOutcome& outcome) {
  // Most frames of a flood are no beacons: they cost no send, no log line and no redraw.
  if (!forwarder_.Enabled()) return;
  if (!forwarder_.Offer(outcome)) return Flush();
  Pump();
  emit QueueChanged();
}

void SidsSender::Pump() {
  for (const SidsForwarder::Request& request : forwarder_.DueRequests(clock_.elapsed())) {
    Send(request);
  }
  if (const auto next = forwarder_.NextAttemptAt(clock_.elapsed())) {
    wake_.start(static_cast<int>(std::max<qint64>(0, *next - clock_.elapsed())));
  }
  Flush();
}

void SidsSender::Send(const SidsForwarder::Request& request) {
  auto flight = std::make_unique<Flight>();
  flight->request = request;
  flight->exchange = std::make_unique<HttpExchange>(
      QUrl(QString::fromStdString(request.url)), "application/x-www-form-urlencoded",
      QByteArray::fromStdString(request.form), "tlm-decoder/" TLM_VERSION,
      forwarder_.Policy().request_timeout, kAnswerBodyLimit);
  HttpExchange* exchange = flight->exchange.get();
  connect(exchange, &HttpExchange::Ended, this, [this, exchange] { OnEnded(exchange); });
  flights_.emplace(exchange, std::move(flight));
}

void SidsSender::OnEnded(HttpExchange* exchange) {
  const auto found = flights_.find(exchange);
  if (found == flights_.end()) return;
  const std::unique_ptr<Flight> flight = std::move(found->second);
  flights_.erase(found);
  const HttpResult& result = exchange->Result();
  const forwarding::SidsAnswer answer(result.status, result.reason, result.location,
                                      result.timed_out);
  forwarder_.Answered(flight->request, answer, clock_.elapsed());
  // Its own signal brought us here: it goes once that has returned.
  flight->exchange.release()->deleteLater();
  emit QueueChanged();
  Pump();
}

void SidsSender::Flush() {
  for (const std::string& line : forwarder_.TakeNotices()) emit Notice(line);
}

void ForwardFrames(LiveClient& client, SidsSender& sender) {
  QObject::connect(&client, &LiveClient::FrameHandled, &sender, &SidsSender::Offer);
}

}  // namespace live
