#include "live/sids_sender.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "live/live_client.hpp"

namespace live {

namespace {

using forwarding::SidsForwarder;

// A Location header is shown in a log line: a sane URL is far shorter.
constexpr qsizetype kShownLocationLength = 1024;

}  // namespace

struct SidsSender::Flight {
  SidsForwarder::Request request;
  qint64 body_bytes = 0;
  bool timed_out = false;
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
  // A redirect is an answer like any other: following it would turn the POST into a GET.
  network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

SidsSender::~SidsSender() {
  // Requests still on their way are abandoned without an answer: their forms stay in the spools
  // and go out with the next start.
  for (auto& [reply, flight] : flights_) {
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
  }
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
  QNetworkRequest http(QUrl(QString::fromStdString(request.url)));
  http.setHeader(QNetworkRequest::ContentTypeHeader,
                 QStringLiteral("application/x-www-form-urlencoded"));
  http.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tlm-decoder/" TLM_VERSION));
  QNetworkReply* reply = network_.post(http, QByteArray::fromStdString(request.form));
  // Qt holds no more of the answer than this until it is read.
  reply->setReadBufferSize(kAnswerBodyLimit);
  auto flight = std::make_unique<Flight>();
  flight->request = request;
  // A child of the reply, so that it goes with the reply (later), never inside its own signal.
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, this, [this, reply] { OnDeadline(reply); });
  deadline->start(static_cast<int>(forwarder_.Policy().request_timeout.count()));
  flights_.emplace(reply, std::move(flight));
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] { OnBody(reply); });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { OnFinished(reply); });
}

void SidsSender::OnBody(QNetworkReply* reply) {
  const auto found = flights_.find(reply);
  if (found == flights_.end()) return;
  char discard[16384];
  qint64 got = 0;
  while ((got = reply->read(discard, sizeof discard)) > 0) {
    found->second->body_bytes += got;
    if (found->second->body_bytes > kAnswerBodyLimit) {
      // The status line has decided already; the rest of the body is not waited for.
      reply->abort();
      return;
    }
  }
}

void SidsSender::OnDeadline(QNetworkReply* reply) {
  const auto found = flights_.find(reply);
  if (found == flights_.end()) return;
  found->second->timed_out = true;
  reply->abort();
}

void SidsSender::OnFinished(QNetworkReply* reply) {
  const auto found = flights_.find(reply);
  if (found == flights_.end()) return;
  const std::unique_ptr<Flight> flight = std::move(found->second);
  flights_.erase(found);
  reply->deleteLater();
  forwarding::SidsAnswer answer;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) {
    answer.status = status.toInt();
    answer.reason =
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    if (answer.status >= 300 && answer.status <= 399) {
      answer.location = reply->rawHeader("Location").left(kShownLocationLength).toStdString();
    }
  } else if (flight->timed_out) {
    answer.reason =
        "no answer within " + std::to_string(forwarder_.Policy().request_timeout.count()) + " ms";
    answer.timed_out = true;
  } else {
    answer.reason = reply->errorString().toStdString();
  }
  forwarder_.Answered(flight->request, answer, clock_.elapsed());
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
