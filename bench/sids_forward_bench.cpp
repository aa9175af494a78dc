// Forwarding throughput against a SiDS endpoint on 127.0.0.1 that answers 503 to one request in
// five: beacons arrive at a fixed rate for a while, as from a busy live client, and the bench
// reports how many a second the server accepted while they came and how long the rest took.
// Nothing is lost or sent twice (checked at the end).
//   build/bin/sids_forward_bench [--rate 100] [--seconds 20] [--fail-every 5]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "forwarding/sids_form.hpp"
#include "live/sids_sender.hpp"

namespace {

// A minimal SiDS server: reads POSTs (bodies by Content-Length) on any number of connections
// and answers 503 to every n-th, 201 to the others, counting the frames it accepted.
class Endpoint final {
 public:
  explicit Endpoint(int fail_every) : fail_every_(fail_every) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          buffers_.erase(socket);
          socket->deleteLater();
        });
      }
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }
  quint16 Port() const { return server_.serverPort(); }
  std::map<std::string, int> accepted;
  long requests = 0;

 private:
  void Read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    for (;;) {
      const auto head_end = buffer.indexOf("\r\n\r\n");
      if (head_end < 0) return;
      const auto at = buffer.toLower().indexOf("content-length:");
      const qsizetype length =
          at < 0 ? 0 : buffer.mid(at + 15, buffer.indexOf("\r\n", at) - at - 15).trimmed().toLong();
      if (buffer.size() < head_end + 4 + length) return;
      const std::string body = buffer.mid(head_end + 4, length).toStdString();
      buffer.remove(0, head_end + 4 + length);
      if (++requests % fail_every_ == 0) {
        socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
      } else {
        ++accepted[forwarding::FormField(body, "frame")];
        socket->write("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n");
      }
    }
  }

  int fail_every_;
  // Declared before the server, so that it outlives the connections the server takes down.
  std::map<QTcpSocket*, QByteArray> buffers_;
  QTcpServer server_;
};

int Option(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rate = Option(argc, argv, "--rate", 100);
  const int seconds = Option(argc, argv, "--seconds", 20);
  const int fail_every = Option(argc, argv, "--fail-every", 5);
  const int total = rate * seconds;

  Endpoint endpoint(fail_every);
  QTemporaryDir folder;
  settings::SidsKeys keys;
  keys.urls = {"http://127.0.0.1:" + std::to_string(endpoint.Port()) + "/api/telemetry/"};
  keys.callsign = "DL1ABC";
  keys.latitude = "48.15";
  keys.longitude = "11.58";
  keys.norad_orvanix = "99002";
  live::SidsSender sender(forwarding::SetUpSids(keys), folder.path().toStdString());
  long notices = 0;
  QObject::connect(&sender, &live::SidsSender::Notice,
                   [&notices](const std::string&) { ++notices; });
  if (!sender.SetEnabled(true)) {
    std::fprintf(stderr, "forwarding could not be turned on\n");
    return 1;
  }

  QElapsedTimer clock;
  clock.start();
  int offered = 0;
  std::size_t accepted_when_arrivals_ended = 0;
  QTimer arrivals;
  arrivals.setTimerType(Qt::PreciseTimer);
  QObject::connect(&arrivals, &QTimer::timeout, [&] {
    // As many as are due by now, so a late timer does not lower the rate.
    const int due = static_cast<int>(clock.elapsed() * rate / 1000);
    while (offered < std::min(due, total)) {
      sources::LiveFrameOutcome beacon;
      beacon.handled = beacon.decoded = true;
      beacon.satellite = "ORVANIX";
      beacon.reception_unix_ms = 1797156672005 + offered;
      beacon.frame = std::to_string(offered);
      sender.Offer(beacon);
      ++offered;
    }
    if (offered == total) {
      arrivals.stop();
      accepted_when_arrivals_ended = endpoint.accepted.size();
    }
  });
  arrivals.start(5);

  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (offered == total && sender.Counts().waiting == 0) app.quit();
    if (clock.elapsed() > (seconds + 600) * 1000LL) app.exit(2);
  });
  check.start(10);
  const int code = app.exec();
  const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;

  bool each_once = static_cast<int>(endpoint.accepted.size()) == total;
  for (const auto& [frame, count] : endpoint.accepted) each_once = each_once && count == 1;
  std::printf("arrivals: %d beacons at %d/s over %d s; the endpoint failed 1 request in %d\n",
              total, rate, seconds, fail_every);
  std::printf("delivered while they arrived: %zu (%.1f beacons/s)\n", accepted_when_arrivals_ended,
              static_cast<double>(accepted_when_arrivals_ended) / seconds);
  std::printf("all %zu delivered after %.2f s: %.1f beacons/s; %ld requests, %ld log lines; %s\n",
              endpoint.accepted.size(), elapsed,
              static_cast<double>(endpoint.accepted.size()) / elapsed, endpoint.requests, notices,
              each_once ? "each once" : "NOT each once");
  return code == 0 && each_once ? 0 : 1;
}
