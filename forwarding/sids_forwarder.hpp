#pragma once
// SidsForwarder: which received frames go to which SiDS servers, and when. It takes the beacons
// of the two satellites from the live client, puts one form per server into that server's spool
// (sids_spool.hpp) and hands out requests, oldest first, several at a time per server; the
// answers decide whether a form is done with or waits for the next attempt (sids_retry.hpp). The
// HTTP requests themselves are the caller's (live/sids_sender.hpp); times are milliseconds of any
// steady clock the caller reads.
//
// Each server has a spool file of its own in the capture folder, named after its URL, so a
// server that is away holds back none of the others and none gets a form twice:
//   https://db.satnogs.org/api/telemetry/ => sids-spool-1f0c3e5a9d2b4c77.txt
//
// Each spool has a capture mark beside it (capture_mark.hpp), written when the spools are retried
// (every 5 s) and at the end: at the start, the beacons the captures hold after it and the spool
// lacks are spooled again, so a frame that only waited in memory (a full disk) still goes.
//
// Events worth the operator's attention come out as one line each (TakeNotices):
//   SiDS db.satnogs.org: no answer (Connection refused); 3 waiting, next attempt in 10 s
//   SiDS db.satnogs.org answered 400 Bad Request: frame of 2026-12-13T10:11:12.005Z dropped
//   SiDS db.example answered 301 Moved Permanently (to https://db2.example/api/); 3 waiting, ...
// A request that got no answer in time may have been stored by the server all the same; when
// the form is accepted on a later attempt it is counted as possibly delivered twice.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "forwarding/sids_retry.hpp"
#include "forwarding/sids_setup.hpp"
#include "forwarding/sids_spool.hpp"
#include "sources/live_frame_handler.hpp"

namespace forwarding {

struct SidsCounts {
  std::uint64_t sent = 0;         // accepted by a server, this run
  std::size_t waiting = 0;        // forms in the spools, over all servers
  std::uint64_t failed = 0;       // dropped after a refusal, or to make room, this run
  std::uint64_t maybe_twice = 0;  // accepted after an attempt that ran out of time, this run
  bool failing = false;           // a server's last answer failed
  std::string last_failure;       // the newest failed answer this run: "<server>: no answer (...)"
};

// One server's answer: the HTTP status, or 0 and why none came.
struct SidsAnswer {
  SidsAnswer(int status_code = 0, std::string reason_text = {}, std::string redirect = {},
             bool given_up = false)
      : status(status_code),
        reason(std::move(reason_text)),
        location(std::move(redirect)),
        timed_out(given_up) {}

  int status = 0;
  std::string reason;      // "Bad Request", "Connection refused", "no answer within 30 s"
  std::string location;    // where a redirect points, "" for other answers
  bool timed_out = false;  // the request was given up: the server may have stored the form
};

class SidsForwarder final {
 public:
  struct Request {
    std::size_t server = 0;
    std::uint64_t number = 0;
    std::string url;
    std::string form;
  };

  SidsForwarder(SidsSetup setup, std::string spool_folder, std::string version, RetryPolicy policy,
                SpoolOptions spool);
  SidsForwarder(SidsSetup setup, std::string spool_folder, std::string version,
                RetryPolicy policy = {}, std::size_t spool_limit = SidsSpool::kDefaultLimit);
  ~SidsForwarder();

  // Forwarding on or off for this run. The first time on opens the spools, whose waiting forms
  // are then sent; off takes no frame and sends nothing, and what waits stays in the spools.
  // Gives whether forwarding is on: not when conf.ini lacks what it needs (a notice says why).
  bool SetEnabled(bool on);
  bool Enabled() const { return enabled_; }

  // A frame the live client handled: a beacon of one of the two satellites is spooled for every
  // server; anything else is not forwarded. Gives whether it was spooled.
  bool Offer(const sources::LiveFrameOutcome& outcome);

  // The requests to make now: for each server that is not waiting, its oldest forms that are
  // neither on their way nor waiting after a failure, up to the requests it may have in flight.
  // Each stays in flight until Answered.
  std::vector<Request> DueRequests(std::int64_t now_ms);
  void Answered(const Request& request, const SidsAnswer& answer, std::int64_t now_ms);
  // When a form or server that waits after a failure may be tried again; none when no one
  // waits for that.
  std::optional<std::int64_t> NextAttemptAt(std::int64_t now_ms) const;
  // Tries again to write the spools that could not be written; a timer calls it.
  void RetrySpools();

  // Whether a server that answers has forms waiting: what a clean stop's grace waits for. A
  // server whose last answer failed is not waited for.
  bool Delivering() const;

  SidsCounts Counts() const;
  // "SiDS: 12 sent, 3 waiting, 0 failed" (and ", 2 not saved (<why>)" for a spool that could
  // not take its forms: a stop loses them)
  std::string QueueText() const;
  std::vector<std::string> TakeNotices();
  const RetryPolicy& Policy() const { return policy_; }
  const SidsSetup& Setup() const { return setup_; }

 private:
  struct Server;
  bool OpenSpools();
  void Note(std::string line) { notices_.push_back(std::move(line)); }
  void TakeSpoolNotices(Server& server);
  // Spools again what the captures hold after the server's capture mark and its spool lacks.
  void Replay(Server& server);
  std::size_t InFlightLimit(const Server& server) const;

  SidsSetup setup_;
  std::string folder_;
  std::string version_;
  RetryPolicy policy_;
  SpoolOptions spool_options_;
  bool enabled_ = false;
  std::unique_ptr<SpoolLock> lock_;
  std::vector<std::unique_ptr<Server>> servers_;
  std::set<std::string> unnumbered_reported_;
  std::string last_failure_;
  std::uint64_t sent_ = 0;
  std::uint64_t failed_ = 0;
  std::uint64_t maybe_twice_ = 0;
  std::vector<std::string> notices_;
};

// The spool file of a server's URL, in `folder` (ending with "/" or not).
std::string SpoolPath(const std::string& folder, std::string_view url);

}  // namespace forwarding
