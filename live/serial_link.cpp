#include "live/serial_link.hpp"

#include "sources/live_socket_state.hpp"

namespace live {

namespace {

// Qt's serial errors in the operator's words; Qt's own text for the rarer ones.
std::string ErrorReason(QSerialPort::SerialPortError error, const QString& qt_text) {
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      return "no such device";
    case QSerialPort::PermissionError:
      return "permission denied or in use by another program (is the user in group dialout?)";
    // A read that fails or finds the end on an open port: the device was unplugged, or the
    // program at the other end of a pseudo-terminal closed it. Qt gives no text for the second.
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
      return "the device went away";
    default:
      return qt_text.toStdString();
  }
}

}  // namespace

SerialLink::SerialLink(const settings::SourceAddress& address, QObject* parent)
    : KissLink(parent), address_(address) {
  port_.setReadBufferSize(kReadBufferBytes);
  connect(&port_, &QSerialPort::readyRead, this, &SerialLink::DataArrival);
  connect(&port_, &QSerialPort::errorOccurred, this, &SerialLink::OnError);
}

void SerialLink::Connect() {
  port_.close();
  failure_.clear();
  SetState(sources::kSocketConnecting);
  port_.setPortName(QString::fromStdString(address_.device));
  if (!port_.open(QIODevice::ReadOnly)) {
    Fail("cannot open " + address_.device + ": " + ErrorReason(port_.error(), port_.errorString()));
    return;
  }
  // A rate the driver cannot set is a mistake of the SOURCE line, said as such.
  const bool set =
      port_.setBaudRate(static_cast<qint32>(address_.baud)) &&
      port_.setDataBits(QSerialPort::Data8) && port_.setParity(QSerialPort::NoParity) &&
      port_.setStopBits(QSerialPort::OneStop) && port_.setFlowControl(QSerialPort::NoFlowControl);
  if (!set) {
    const std::string reason = port_.errorString().toStdString();
    port_.close();
    Fail("cannot set " + std::to_string(address_.baud) + " baud, 8N1 on " + address_.device + ": " +
         reason);
    return;
  }
  SetState(sources::kSocketConnected);
}

void SerialLink::Close() {
  port_.close();
  failure_.clear();
  SetState(sources::kSocketClosed);
}

void SerialLink::OnError(QSerialPort::SerialPortError error) {
  // Errors of an attempt are reported by Connect; here only what ends an open port counts.
  if (error == QSerialPort::NoError || state_ != sources::kSocketConnected) return;
  if (error == QSerialPort::TimeoutError) return;
  const std::string reason = ErrorReason(error, port_.errorString());
  // Closed from the event loop, never under the read that found the error.
  QMetaObject::invokeMethod(
      this,
      [this, reason] {
        if (state_ != sources::kSocketConnected) return;
        // Bytes that came before the device went away belong to the stream.
        if (port_.bytesAvailable() > 0) emit DataArrival();
        port_.close();
        Fail(address_.device + " lost: " + reason);
      },
      Qt::QueuedConnection);
}

void SerialLink::Fail(std::string failure) {
  failure_ = std::move(failure);
  SetState(sources::kSocketError);
}

void SerialLink::ContinueLater() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (port_.bytesAvailable() > 0) emit DataArrival();
      },
      Qt::QueuedConnection);
}

void SerialLink::SetState(int state) {
  if (state == state_) return;
  state_ = state;
  emit StateChanged(state);
}

}  // namespace live
