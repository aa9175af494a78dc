#pragma once
// Writing beacons into InfluxDB: where (INFLUX_URL, INFLUX_TOKEN) and how (the outbox's
// transport: a POST of line protocol, forwarding/line_protocol.hpp). INFLUX_URL is the write
// endpoint itself, of either version; the precision is added:
//   http://127.0.0.1:8086/write?db=tlm                      InfluxDB 1.x
//     => POST /write?db=tlm&precision=ms
//   http://127.0.0.1:8086/api/v2/write?org=op&bucket=tlm   InfluxDB 2.x
//     => POST /api/v2/write?org=op&bucket=tlm&precision=ms, "Authorization: Token <INFLUX_TOKEN>"
// The token goes only into that header, never into a log line. Answers:
//   204 (any 2xx)              the batch is stored
//   400                        InfluxDB refused points (a field of another type, a bad line):
//                              the batch is dropped with InfluxDB's reason, since sending it
//                              again would be refused again; the points it took stay taken
//   401, 403                   wrong token or user: kept, with a line that names INFLUX_TOKEN,
//                              and tried again only after the longest wait (5 minutes)
//   404 database not found     kept and tried again by the outbox's back-off, with a line that
//                              says how to create the database (InfluxDB never creates it)
//   other 4xx, 5xx, no answer  kept and tried again by the outbox's back-off
// An answer is read even when the server sent it before it read the request and closed (a
// reset): its status decides, never "Connection reset by peer".

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "forwarding/http_post.hpp"
#include "forwarding/outbox_worker.hpp"

namespace forwarding {

// At most this many points per request, as InfluxDB advises for its writes.
inline constexpr std::size_t kInfluxBatchPoints = 5000;

struct InfluxTarget {
  HttpUrl url;         // with precision=ms in its query
  std::string token;   // "" for none
  std::string logged;  // host:port and endpoint, for log lines
  bool version2 = false;
};

// Reads INFLUX_URL; "" when it can be used, else why not.
std::string ParseInfluxUrl(std::string_view url, std::string token, InfluxTarget& target);

// What an InfluxDB answer means for the batch (see the table above); `server` (host:port) is
// named in how to create a missing database.
OutboxAnswer InfluxAnswer(const HttpAnswer& answer, std::string_view server = "HOST:8086");

class InfluxTransport final : public OutboxTransport {
 public:
  explicit InfluxTransport(InfluxTarget target,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30));
  OutboxAnswer Send(const std::vector<std::string>& entries) override;
  std::size_t BatchLimit() const override { return kInfluxBatchPoints; }

 private:
  InfluxTarget target_;
  std::chrono::milliseconds timeout_;
};

}  // namespace forwarding
