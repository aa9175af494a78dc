#pragma once
// SidsSender: the HTTP side of forwarding beacons to SiDS servers (forwarding/sids_forwarder.hpp
// decides what goes where and when). Each form is POSTed as application/x-www-form-urlencoded
// on Qt's sockets (http_exchange.hpp), asynchronously, so neither the window nor the capture ever
// waits for a server; TLS certificates are verified as Qt does by default. Several requests per
// server may be on their way at once. A whole request (connect, send, answer) has one deadline,
// the policy's timeout: what has not ended by then is abandoned and counts as a failure, unless
// its status line came already, which then decides. Of an answer's body at most kAnswerBodyLimit
// bytes are kept, whatever its framing (and dropped: the status says all); the connection is
// closed there. Redirects are not followed.
//
// The live client's FrameHandled feeds it (ForwardFrames); Notice carries one line for every
// event worth the operator's attention, QueueChanged tells that the counts moved.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "forwarding/http_answer_reader.hpp"
#include "forwarding/sids_forwarder.hpp"
#include "sources/live_frame_handler.hpp"

namespace live {

class LiveClient;

class HttpExchange;

inline constexpr std::size_t kAnswerBodyLimit = forwarding::kHttpBodyLimit;

class SidsSender final : public QObject {
  Q_OBJECT

 public:
  // The spools live in `spool_folder` (the capture folder) and keep `spool`'s limit and
  // free-space floor.
  SidsSender(forwarding::SidsSetup setup, const std::string& spool_folder,
             forwarding::RetryPolicy policy = {}, forwarding::SpoolOptions spool = {},
             QObject* parent = nullptr);
  ~SidsSender() override;

  // See SidsForwarder::SetEnabled; what waits in the spools is sent at once when on.
  bool SetEnabled(bool on);
  bool Enabled() const { return forwarder_.Enabled(); }
  void Offer(const sources::LiveFrameOutcome& outcome);
  std::string QueueText() const { return forwarder_.QueueText(); }
  forwarding::SidsCounts Counts() const { return forwarder_.Counts(); }
  bool Delivering() const { return forwarder_.Delivering(); }

 signals:
  void Notice(const std::string& line);
  void QueueChanged();

 private:
  struct Flight;
  void Pump();
  void Send(const forwarding::SidsForwarder::Request& request);
  void OnEnded(HttpExchange* exchange);
  void Flush();

  forwarding::SidsForwarder forwarder_;
  QElapsedTimer clock_;
  QTimer wake_;
  QTimer spool_retry_;
  std::map<HttpExchange*, std::unique_ptr<Flight>> flights_;
};

// Every frame the client handles is offered to the sender.
void ForwardFrames(LiveClient& client, SidsSender& sender);

}  // namespace live
