#pragma once
// A pair of connected pseudo-terminals made by socat, as a serial KISS TNC appears to the
// decoder: the decoder opens one end as its serial device, the test writes the TNC's bytes into
// the other. Stop closes both (the device disappears, as when a TNC is unplugged); Start makes
// them again under the same names. The socat process never outlives the object.

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/live/live_test_support.hpp"

namespace test_support {

class PtyPair final {
 public:
  // `device` is the end the decoder reads, `tnc` the end the test writes.
  PtyPair(std::string device, std::string tnc) : device_(std::move(device)), tnc_(std::move(tnc)) {}
  ~PtyPair() { Stop(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& Device() const { return device_; }

  // True once both ends exist.
  bool Start() {
    socat_.start("socat", {"-d", "-d", QString::fromStdString("pty,rawer,link=" + device_),
                           QString::fromStdString("pty,rawer,link=" + tnc_)});
    if (!socat_.waitForStarted(5000)) return false;
    return RunEventsUntil(
        [this] { return std::filesystem::exists(device_) && std::filesystem::exists(tnc_); });
  }

  void Stop() {
    if (tnc_fd_ >= 0) ::close(tnc_fd_);
    tnc_fd_ = -1;
    if (socat_.state() == QProcess::NotRunning) return;
    socat_.terminate();
    if (!socat_.waitForFinished(5000)) {
      socat_.kill();
      socat_.waitForFinished(5000);
    }
  }

  // Writes `bytes` into the TNC's end, all of them.
  bool Write(std::string_view bytes) {
    if (tnc_fd_ < 0) tnc_fd_ = ::open(tnc_.c_str(), O_WRONLY | O_NOCTTY);
    if (tnc_fd_ < 0) return false;
    while (!bytes.empty()) {
      const ssize_t written = ::write(tnc_fd_, bytes.data(), bytes.size());
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

 private:
  std::string device_;
  std::string tnc_;
  QProcess socat_;
  int tnc_fd_ = -1;
};

}  // namespace test_support
