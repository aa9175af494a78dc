#pragma once
// SerialLink: a KISS TNC on a serial port (a hardware TNC, a radio's built-in TNC, a Bluetooth
// serial port) or on a pseudo-terminal (direwolf -p), through Qt Serial Port. The port is opened
// for reading at the SOURCE line's baud, 8 data bits, no parity, one stop bit, no flow control.
//   serial:/dev/ttyUSB0?baud=9600 opened      => 7 "Connected"
//   no such device                            => 9, "cannot open /dev/ttyUSB0: no such device"
//   unplugged while open (the read fails)     => 9, "/dev/ttyUSB0 lost: the device went away"
// Like KissSocket it never reopens by itself: the live client's reconnect wait does, so a
// device that is plugged in again is read again.

#include <QSerialPort>
#include <string>

#include "live/kiss_link.hpp"
#include "settings/source_address.hpp"

namespace live {

class SerialLink final : public KissLink {
  Q_OBJECT

 public:
  // Qt keeps no more than this of what the TNC sent and has not been read.
  static constexpr qint64 kReadBufferBytes = qint64{1} << 20;

  explicit SerialLink(const settings::SourceAddress& address, QObject* parent = nullptr);

  void Connect() override;
  void Close() override;
  int State() const override { return state_; }
  const std::string& Failure() const override { return failure_; }
  std::string Address() const override { return address_.device; }
  QByteArray Read(qint64 max) override { return port_.read(max); }
  qint64 BytesWaiting() const override { return port_.bytesAvailable(); }
  void ContinueLater() override;

 private:
  void OnError(QSerialPort::SerialPortError error);
  void Fail(std::string failure);
  void SetState(int state);

  settings::SourceAddress address_;
  QSerialPort port_;
  int state_ = 0;
  std::string failure_;
};

}  // namespace live
