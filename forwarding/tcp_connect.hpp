#pragma once
// A TCP connection made within a deadline, for the blocking HTTP clients of the outbox's
// threads and the batch (http_post.hpp, http_get.hpp): non-blocking sockets, so that neither a
// host that does not answer nor a slow one holds a request beyond its time.
//   ConnectTcp("127.0.0.1", 8086, now + 10 s, error)  => a connected socket, or -1 with
//   error "Connection refused", "connection timed out" or "cannot resolve db: ..."

#include <chrono>
#include <string>
#include <string_view>

namespace forwarding {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, 0 when it passed.
int MillisLeft(SteadyClock::time_point deadline);

// Waits for `events` (poll's) on `fd` until the deadline; whether they came.
bool WaitForSocket(int fd, short events, SteadyClock::time_point deadline);

// A non-blocking socket connected to one of the host's addresses (closed on exec), or -1 with
// `error` set; "connection timed out" when the deadline passed.
int ConnectTcp(const std::string& host, int port, SteadyClock::time_point deadline,
               std::string& error);

inline constexpr std::string_view kConnectTimedOut = "connection timed out";

}  // namespace forwarding
