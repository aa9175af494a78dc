#pragma once
// KissLink: one receiver's byte stream of KISS frames, whatever carries it: a KISS TCP server
// (KissSocket) or a KISS TNC on a serial port or pseudo-terminal (SerialLink). The live client
// reads every link the same way and never asks which kind it is. A link shows its state in the
// classic TCP control's numbers (sources/live_socket_state.hpp), holds a failure until the next
// Connect or Close, and never reconnects by itself.

#include <QByteArray>
#include <QObject>
#include <string>

namespace live {

class KissLink : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Opens the link (again); a failure shows in State and Failure.
  virtual void Connect() = 0;
  // Drops the link and any held failure: the state is "Closed" at once.
  virtual void Close() = 0;
  virtual int State() const = 0;
  // Why the last attempt failed or the link ended, with its address; empty while none has.
  virtual const std::string& Failure() const = 0;
  // Where the link goes, as the log and the status show it ("HOST:PORT", "/dev/ttyUSB0").
  virtual std::string Address() const = 0;
  // At most `max` of the bytes waiting; the rest stays for the next call.
  virtual QByteArray Read(qint64 max) = 0;
  virtual qint64 BytesWaiting() const = 0;
  // Asks for another DataArrival from the event loop, after the events already waiting.
  virtual void ContinueLater() = 0;

 signals:
  // Bytes are waiting.
  void DataArrival();
  // The state number changed; `state` is the new one.
  void StateChanged(int state);
};

}  // namespace live
