#pragma once
// The real servers of the dashboard tests, from Debian's packages: influxd (InfluxDB 1.x) and
// mosquitto, each started on 127.0.0.1 on ports the system picks, with its data in a temporary
// folder, and stopped by the destructor (also when a test fails). Stop and Start again keep the
// data, for the outage cases.
//   InfluxServer influx(folder);  influx.Query("CREATE DATABASE tlm")
//   MosquittoServer broker(folder);  "mqtt://127.0.0.1:" + std::to_string(broker.Port())

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "forwarding/http_post.hpp"

extern char** environ;

namespace test_support {

// A port nobody listens on now: the system's pick for a socket bound to port 0.
inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A socket listening on 127.0.0.1 on a port the system picks: its descriptor; the port in `port`.
inline int ListeningSocket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

inline bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return open;
}

// A program run in the background, its output into a log file; SIGTERM ends it.
class ServerProcess {
 public:
  ~ServerProcess() { Stop(); }
  bool Start(const std::vector<std::string>& args, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int code = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (code != 0) pid_ = -1;
    return code == 0;
  }
  // Ends the program at once, as a crash or `kill -9` would.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Sends `signal` as systemd or Ctrl-C would; Wait() then waits for the end.
  void Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
  }
  // Waits for the program to end by itself; its exit status.
  int Wait() {
    int status = -1;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

inline bool WaitUntil(const auto& ready, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

// influxd 1.x: every listener on 127.0.0.1, meta, data and WAL in `folder`; with `auth`, every
// request needs a user (SignInAs, once the first admin is created).
class InfluxServer {
 public:
  explicit InfluxServer(const std::string& folder, bool auth = false)
      : folder_(folder), port_(FreePort()), rpc_port_(FreePort()), auth_(auth) {
    std::ofstream(folder_ + "/influxdb.conf")
        << "reporting-disabled = true\n"
        << "bind-address = \"127.0.0.1:" << rpc_port_ << "\"\n"
        << "[meta]\n  dir = \"" << folder_ << "/meta\"\n"
        << "[data]\n  dir = \"" << folder_ << "/data\"\n  wal-dir = \"" << folder_
        << "/wal\"\n  query-log-enabled = false\n"
        << "[http]\n  bind-address = \"127.0.0.1:" << port_ << "\"\n  log-enabled = false\n"
        << "  auth-enabled = " << (auth ? "true" : "false") << "\n"
        << "[monitor]\n  store-enabled = false\n"
        << "[continuous_queries]\n  enabled = false\n"
        << "[subscriber]\n  enabled = false\n";
    Start();
  }
  bool Start() {
    process_.Start({"influxd", "run", "-config", folder_ + "/influxdb.conf"},
                   folder_ + "/influxd.log");
    return WaitUntil([this] { return Ping(); }, std::chrono::seconds(30));
  }
  void Stop() { process_.Stop(); }
  bool Ping() const {
    if (!Listening(port_)) return false;
    // /ping answers GET only; a statement shows the server takes queries.
    const int status = forwarding::HttpPost(Url("/query?q=SHOW%20DATABASES" + credentials_), "", {},
                                            std::chrono::seconds(2))
                           .status;
    return auth_ ? status != 0 : status == 200;
  }
  // The answer's body of an InfluxQL statement, times in ms.
  std::string Query(const std::string& statement, const std::string& db = "") const {
    std::string target = "/query?epoch=ms&q=";
    for (const char c : statement) {
      const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
      if (plain) {
        target += c;
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        target += hex;
      }
    }
    if (!db.empty()) target += "&db=" + db;
    target += credentials_;
    constexpr std::size_t kWholeAnswer = std::size_t{1} << 30;
    return forwarding::HttpPost(Url(target), "", {}, std::chrono::seconds(60), kWholeAnswer).body;
  }
  forwarding::HttpUrl Url(const std::string& target) const { return {"127.0.0.1", port_, target}; }
  // Plain letters and digits only: they go into the query as they are.
  void SignInAs(const std::string& user, const std::string& password) {
    credentials_ = "&u=" + user + "&p=" + password;
  }
  std::string WriteUrl(const std::string& db) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/write?db=" + db;
  }

 private:
  std::string folder_;
  int port_;
  int rpc_port_;
  bool auth_;
  std::string credentials_;
  ServerProcess process_;
};

// mosquitto on 127.0.0.1 only, its persistence in `folder`; with a user, anonymous clients are
// refused; with `tls`, its listener takes TLS only, with a self-signed certificate made here.
class MosquittoServer {
 public:
  explicit MosquittoServer(const std::string& folder, const std::string& user = "",
                           const std::string& password = "", bool tls = false)
      : folder_(folder), port_(FreePort()) {
    std::ofstream config(folder_ + "/mosquitto.conf");
    config << "listener " << port_ << " 127.0.0.1\n";
    if (tls) {
      ServerProcess make;
      make.Start({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                  "/CN=127.0.0.1", "-keyout", folder_ + "/key.pem", "-out", folder_ + "/cert.pem"},
                 folder_ + "/openssl.log");
      make.Wait();
      config << "certfile " << folder_ << "/cert.pem\nkeyfile " << folder_ << "/key.pem\n";
    }
    config << "persistence true\npersistence_location " << folder_
           << "/\n"
           // Run as root (as in CI), mosquitto would become the user "mosquitto", which cannot
           // write the test's folder: it stays the user that runs the test.
           << "user " << ::getpwuid(::geteuid())->pw_name << "\n"
           << "log_dest stdout\n";
    if (user.empty()) {
      config << "allow_anonymous true\n";
    } else {
      const std::string passwords = folder_ + "/passwords";
      ServerProcess make;
      make.Start({"mosquitto_passwd", "-b", "-c", passwords, user, password},
                 folder_ + "/passwd.log");
      make.Wait();
      config << "allow_anonymous false\npassword_file " << passwords << "\n";
    }
    config.close();
    Start();
  }
  bool Start() {
    process_.Start({"mosquitto", "-c", folder_ + "/mosquitto.conf"}, folder_ + "/mosquitto.log");
    return WaitUntil([this] { return Listening(port_); }, std::chrono::seconds(20));
  }
  void Stop() { process_.Stop(); }
  int Port() const { return port_; }
  std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

 private:
  std::string folder_;
  int port_;
  ServerProcess process_;
};

}  // namespace test_support
