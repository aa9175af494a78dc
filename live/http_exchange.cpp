#include "live/http_exchange.hpp"

#include <QSslSocket>
#include <QTcpSocket>

namespace live {

namespace {

// A Location header is shown in a log line: a sane URL is far shorter.
constexpr std::size_t kShownLocationLength = 1024;
constexpr int kReadPiece = 16384;

// "Host: db.example", "Host: 127.0.0.1:8080", "Host: [::1]:8080".
QByteArray HostField(const QUrl& url) {
  QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
  if (host.contains(':')) host = "[" + host + "]";
  if (url.port() != -1) host += ":" + QByteArray::number(url.port());
  return host;
}

QByteArray Request(const QUrl& url, const QByteArray& content_type, const QByteArray& body,
                   const QByteArray& user_agent) {
  QByteArray target =
      url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (!target.startsWith('/')) target.prepend('/');
  QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " + HostField(url) +
                       "\r\nUser-Agent: " + user_agent + "\r\nContent-Type: " + content_type +
                       "\r\nContent-Length: " + QByteArray::number(body.size()) +
                       "\r\nConnection: close\r\n";
  if (!url.userName().isEmpty()) {
    const QString credentials =
        url.userName(QUrl::FullyDecoded) + ":" + url.password(QUrl::FullyDecoded);
    request += "Authorization: Basic " + credentials.toUtf8().toBase64() + "\r\n";
  }
  return request + "\r\n" + body;
}

}  // namespace

HttpExchange::HttpExchange(const QUrl& url, const QByteArray& content_type, const QByteArray& body,
                           const QByteArray& user_agent, std::chrono::milliseconds timeout,
                           std::size_t body_limit, QObject* parent)
    : QObject(parent), request_(Request(url, content_type, body, user_agent)), reader_(body_limit) {
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this, timeout] {
    result_.timed_out = true;
    error_ = "no answer within " + std::to_string(timeout.count()) + " ms";
    Finish();
  });
  deadline_.start(static_cast<int>(timeout.count()));
  const bool tls = url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
  const auto port = static_cast<quint16>(url.port(tls ? 443 : 80));
  if (tls) {
    auto* ssl = new QSslSocket;
    socket_.reset(ssl);
    connect(ssl, &QSslSocket::encrypted, this, &HttpExchange::OnConnected);
    connect(ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
      for (const QSslError& error : errors) {
        error_ += (error_.empty() ? "" : "; ") + error.errorString().toStdString();
      }
    });
  } else {
    socket_ = std::make_unique<QTcpSocket>();
    connect(socket_.get(), &QTcpSocket::connected, this, &HttpExchange::OnConnected);
  }
  // Qt holds no more than this of the answer until it is read (and it is read at once).
  socket_->setReadBufferSize(kReadPiece);
  connect(socket_.get(), &QTcpSocket::readyRead, this, &HttpExchange::OnReadable);
  connect(socket_.get(), &QTcpSocket::disconnected, this, &HttpExchange::OnClosed);
  connect(socket_.get(), &QTcpSocket::errorOccurred, this, &HttpExchange::OnError);
  if (tls) {
    static_cast<QSslSocket*>(socket_.get())->connectToHostEncrypted(url.host(), port);
  } else {
    socket_->connectToHost(url.host(), port);
  }
}

HttpExchange::~HttpExchange() {
  if (socket_) {
    socket_->disconnect(this);
    socket_->abort();
  }
}

void HttpExchange::OnConnected() {
  if (!ended_) socket_->write(request_);
}

void HttpExchange::OnReadable() {
  char piece[kReadPiece];
  while (!ended_ && socket_->bytesAvailable() > 0) {
    const qint64 got = socket_->read(piece, sizeof piece);
    if (got <= 0) return;
    if (reader_.Feed(std::string_view(piece, static_cast<std::size_t>(got))) !=
        forwarding::HttpAnswerReader::Progress::kReading) {
      Finish();
    }
  }
}

void HttpExchange::OnClosed() {
  // What came before the close is read first: an answer may be followed by a reset.
  OnReadable();
  if (ended_) return;
  reader_.Close();
  if (error_.empty()) error_ = reader_.Error();
  Finish();
}

void HttpExchange::OnError() {
  if (socket_->error() == QAbstractSocket::RemoteHostClosedError) return OnClosed();
  OnReadable();
  if (ended_) return;
  if (error_.empty()) error_ = socket_->errorString().toStdString();
  Finish();
}

void HttpExchange::Finish() {
  if (ended_) return;
  ended_ = true;
  deadline_.stop();
  socket_->disconnect(this);
  socket_->abort();
  if (reader_.HasStatus()) {
    result_.timed_out = false;
    result_.status = reader_.Status();
    result_.reason = reader_.Reason();
    result_.body = reader_.Body();
    if (result_.status >= 300 && result_.status <= 399) {
      result_.location = reader_.Header("location").substr(0, kShownLocationLength);
    }
  } else {
    result_.reason = error_.empty() ? reader_.Error() : error_;
  }
  // Queued, so that whoever takes the answer may delete this at once, and never inside a
  // socket's own signal or this constructor.
  QMetaObject::invokeMethod(this, &HttpExchange::Ended, Qt::QueuedConnection);
}

}  // namespace live
