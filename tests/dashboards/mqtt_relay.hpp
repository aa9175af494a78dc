#pragma once
// A TCP relay of the tests between an MQTT client and the real broker, to lose a connection at a
// chosen moment: it can hold back the broker's answers (no PUBACK reaches the client) and cut
// every connection, and it counts the PUBLISH packets the client sent, first sendings and those
// sent again with the DUP flag, by the end of their topic.
//   MqttRelay relay(broker.Port());  "mqtt://127.0.0.1:" + std::to_string(relay.Port())
//   relay.HoldAnswers(); ... relay.Cut();  relay.Count("/beacon") => {5 first, 5 again}

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/dashboards/dashboard_servers.hpp"

namespace test_support {

class MqttRelay {
 public:
  struct Publishes {
    int first = 0;
    int again = 0;  // with the DUP flag
  };

  explicit MqttRelay(int broker_port) : broker_port_(broker_port) {
    listener_ = ListeningSocket(port_);
    if (::pipe(wake_) != 0) std::abort();
    thread_ = std::thread([this] { Run(); });
  }
  ~MqttRelay() {
    stopping_ = true;
    Wake();
    thread_.join();
    for (const Link& link : links_) CloseLink(link);
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  int Port() const { return port_; }
  void HoldAnswers() { hold_ = true; }
  // Closes the connections there are; later ones are relayed in full.
  void Cut() {
    cut_ = true;
    Wake();
  }
  Publishes Count(const std::string& topic_end) const {
    const std::lock_guard lock(mutex_);
    Publishes count;
    for (const auto& [topic, publishes] : publishes_) {
      if (!topic.ends_with(topic_end)) continue;
      count.first += publishes.first;
      count.again += publishes.again;
    }
    return count;
  }

 private:
  // Wakes the relay's thread from its poll.
  void Wake() { [[maybe_unused]] const ssize_t written = ::write(wake_[1], "x", 1); }
  struct Link {
    int client = -1;
    int broker = -1;
    std::string from_client;  // bytes not yet read as whole packets
    bool dead = false;
  };

  static void CloseLink(const Link& link) {
    ::close(link.client);
    ::close(link.broker);
  }

  int ConnectBroker() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(broker_port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // Counts the whole PUBLISH packets at the front of the client's bytes.
  void CountPackets(Link& link) {
    for (;;) {
      const std::string& bytes = link.from_client;
      std::size_t length = 0;
      std::size_t at = 1;
      for (int shift = 0; at < bytes.size() && shift <= 21; shift += 7, ++at) {
        length |= static_cast<std::size_t>(bytes[at] & 0x7F) << shift;
        if ((bytes[at] & 0x80) == 0) break;
      }
      if (at >= bytes.size() || bytes.size() < at + 1 + length) return;
      const auto type = static_cast<unsigned char>(bytes[0]);
      if ((type >> 4) == 3 && length >= 2) {
        const std::size_t topic_length = static_cast<unsigned char>(bytes[at + 1]) * 256u +
                                         static_cast<unsigned char>(bytes[at + 2]);
        const std::string topic = bytes.substr(at + 3, topic_length);
        const std::lock_guard lock(mutex_);
        ++((type & 0x08) != 0 ? publishes_[topic].again : publishes_[topic].first);
      }
      link.from_client.erase(0, at + 1 + length);
    }
  }

  void Run() {
    char buffer[65536];
    while (!stopping_) {
      if (cut_.exchange(false)) {
        for (const Link& link : links_) CloseLink(link);
        links_.clear();
        hold_ = false;
      }
      std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const Link& link : links_) {
        fds.push_back({link.client, POLLIN, 0});
        fds.push_back({link.broker, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
      if (fds[0].revents != 0) {
        [[maybe_unused]] const ssize_t drained = ::read(wake_[0], buffer, sizeof buffer);
        continue;
      }
      if (fds[1].revents != 0) {
        const int client = ::accept(listener_, nullptr, nullptr);
        const int broker = client < 0 ? -1 : ConnectBroker();
        if (broker < 0) {
          if (client >= 0) ::close(client);
        } else {
          links_.push_back({client, broker, {}});
        }
        continue;
      }
      for (std::size_t k = 0; k < links_.size(); ++k) {
        Link& link = links_[k];
        for (const bool from_client : {true, false}) {
          const pollfd& fd = fds[2 + 2 * k + (from_client ? 0 : 1)];
          if (fd.revents == 0) continue;
          const ssize_t got = ::recv(fd.fd, buffer, sizeof buffer, 0);
          if (got <= 0) {
            link.dead = true;
            break;
          }
          if (from_client) {
            link.from_client.append(buffer, static_cast<std::size_t>(got));
            CountPackets(link);
            ::send(link.broker, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
          } else if (!hold_) {
            ::send(link.client, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
          }
        }
      }
      // One side gone: the other goes too, as a lost connection does.
      std::erase_if(links_, [](const Link& link) {
        if (link.dead) CloseLink(link);
        return link.dead;
      });
    }
  }

  int broker_port_;
  int port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> hold_{false};
  std::atomic<bool> cut_{false};
  std::vector<Link> links_;
  mutable std::mutex mutex_;
  std::map<std::string, Publishes> publishes_;
  std::thread thread_;
};

}  // namespace test_support
