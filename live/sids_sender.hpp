#pragma once
// SidsSender: the HTTP side of forwarding beacons to SiDS servers (forwarding/sids_forwarder.hpp
// decides what goes where and when). Each form is POSTed as application/x-www-form-urlencoded
// on Qt Network, asynchronously, so neither the window nor the capture ever waits for a server;
// TLS certificates are verified as Qt does by default. A request that gets no answer within the
// policy's timeout is abandoned and counts as a failure.
//
// The live client's FrameHandled feeds it (ForwardFrames); Notice carries one line for every
// event worth the operator's attention, QueueChanged tells that the counts moved.

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <string>

#include "forwarding/sids_forwarder.hpp"
#include "sources/live_frame_handler.hpp"

class QNetworkReply;

namespace live {

class LiveClient;

class SidsSender final : public QObject {
  Q_OBJECT

 public:
  // The spools live in `spool_folder` (the capture folder).
  SidsSender(forwarding::SidsSetup setup, const std::string& spool_folder,
             forwarding::RetryPolicy policy = {},
             std::size_t spool_limit = forwarding::SidsSpool::kDefaultLimit,
             QObject* parent = nullptr);
  ~SidsSender() override;

  // See SidsForwarder::SetEnabled; what waits in the spools is sent at once when on.
  bool SetEnabled(bool on);
  bool Enabled() const { return forwarder_.Enabled(); }
  void Offer(const sources::LiveFrameOutcome& outcome);
  std::string QueueText() const { return forwarder_.QueueText(); }
  forwarding::SidsCounts Counts() const { return forwarder_.Counts(); }

 signals:
  void Notice(const std::string& line);
  void QueueChanged();

 private:
  void Pump();
  void Send(const forwarding::SidsForwarder::Request& request);
  void OnFinished(QNetworkReply* reply, const forwarding::SidsForwarder::Request& request);
  void Flush();

  forwarding::SidsForwarder forwarder_;
  QElapsedTimer clock_;
  QTimer wake_;
  QNetworkAccessManager network_;
};

// Every frame the client handles is offered to the sender.
void ForwardFrames(LiveClient& client, SidsSender& sender);

}  // namespace live
