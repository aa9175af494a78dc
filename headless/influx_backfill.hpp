#pragma once
// The batch's --influx: every decoded record with a UTC time written into InfluxDB as the
// outbox's InfluxDB transport writes live beacons (forwarding/influx_output.hpp), in requests of
// 5,000 points, so a year of captures lands in the database in one command:
//   tlm-batch kiss captures/*.kss --influx 'http://127.0.0.1:8086/write?db=tlm'
//     => "InfluxDB: 120000 points written to 127.0.0.1:8086/write"
// A request that fails (no answer, 5xx, a wrong token) is tried again after 5, 10, 20, 40 s;
// after that the run ends with the reason. A request InfluxDB refuses (400) is dropped with its
// reason and the run goes on. Points written twice are one point (same series and time), so a
// backfill that ended early is simply run again.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/date_time.hpp"
#include "core/telemetry_record.hpp"
#include "forwarding/influx_output.hpp"

namespace headless {

class InfluxBackfill final {
 public:
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  InfluxBackfill(forwarding::InfluxTarget target, std::string station,
                 const core::RegionalDateFormat& format, std::ostream& status,
                 forwarding::RetryPolicy policy = {}, Sleep sleep = {});

  void Add(const core::TelemetryRecord& record);
  // Writes what is left; "" when every request was answered, else why the run must fail.
  std::string Finish();
  // The closing status line.
  std::string Summary() const;

 private:
  void SendBatch();

  forwarding::InfluxTarget target_;
  forwarding::InfluxTransport transport_;
  std::string station_;
  const core::RegionalDateFormat& format_;
  std::ostream& status_;
  forwarding::RetryPolicy policy_;
  Sleep sleep_;
  std::vector<std::string> batch_;
  std::uint64_t written_ = 0;
  std::uint64_t refused_ = 0;
  std::uint64_t without_time_ = 0;
  std::string failure_;
};

}  // namespace headless
