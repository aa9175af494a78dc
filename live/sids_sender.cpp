#include "live/sids_sender.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "live/live_client.hpp"

namespace live {

namespace {

using forwarding::SidsForwarder;

forwarding::SidsAnswer AnswerOf(QNetworkReply* reply, bool timed_out,
                                std::chrono::milliseconds timeout) {
  forwarding::SidsAnswer answer;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) {
    answer.status = status.toInt();
    answer.reason =
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
  } else if (timed_out) {
    answer.reason = "no answer within " + std::to_string(timeout.count()) + " ms";
  } else {
    answer.reason = reply->errorString().toStdString();
  }
  return answer;
}

}  // namespace

SidsSender::SidsSender(forwarding::SidsSetup setup, const std::string& spool_folder,
                       forwarding::RetryPolicy policy, std::size_t spool_limit, QObject* parent)
    : QObject(parent),
      forwarder_(std::move(setup), spool_folder, TLM_VERSION, policy, spool_limit) {
  clock_.start();
  wake_.setSingleShot(true);
  connect(&wake_, &QTimer::timeout, this, &SidsSender::Pump);
  // A redirect is an answer like any other: following it would turn the POST into a GET.
  network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

SidsSender::~SidsSender() {
  // Requests still on their way are abandoned without an answer: their forms stay in the spools
  // and go out with the next start.
  for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>()) {
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
  }
}

bool SidsSender::SetEnabled(bool on) {
  const bool enabled = forwarder_.SetEnabled(on);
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
  if (const auto next = forwarder_.NextAttemptAt()) {
    wake_.start(static_cast<int>(std::max<qint64>(0, *next - clock_.elapsed())));
  }
  Flush();
}

void SidsSender::Send(const SidsForwarder::Request& request) {
  QNetworkRequest http(QUrl(QString::fromStdString(request.url)));
  http.setHeader(QNetworkRequest::ContentTypeHeader,
                 QStringLiteral("application/x-www-form-urlencoded"));
  http.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("tlm-decoder/" TLM_VERSION));
  http.setTransferTimeout(static_cast<int>(forwarder_.Policy().request_timeout.count()));
  QNetworkReply* reply = network_.post(http, QByteArray::fromStdString(request.form));
  connect(reply, &QNetworkReply::finished, this,
          [this, reply, request] { OnFinished(reply, request); });
}

void SidsSender::OnFinished(QNetworkReply* reply, const SidsForwarder::Request& request) {
  reply->deleteLater();
  // Qt ends a request that outlived its transfer timeout as cancelled; nothing else cancels one.
  const bool timed_out = reply->error() == QNetworkReply::OperationCanceledError;
  forwarder_.Answered(request, AnswerOf(reply, timed_out, forwarder_.Policy().request_timeout),
                      clock_.elapsed());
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
