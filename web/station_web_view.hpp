#pragma once
// The web view of a running program, the recorder's or the window's: the content over its
// session (web_content.hpp) behind the HTTP server (web_server.hpp), listening where conf.ini's
// HTTP_PORT and HTTP_ADDRESS say, with HTTP_TOKEN as its token. It follows the live client, so
// that the newest record of each satellite is kept even by a recorder that holds only the newest
// record; the content looks at the session's new records before each answer it gives past the
// token, so what a window opened is served too. Its notices (where it listens, what it refused) go
// to the program's log.
//   HTTP_PORT=8080  => "web view: listening on http://127.0.0.1:8080/"

#include <QObject>
#include <cstdint>
#include <string>

#include "web/web_content.hpp"
#include "web/web_server.hpp"

namespace core {
class Session;
}
namespace live {
class LiveClient;
}

namespace web {

class StationWebView final : public QObject {
  Q_OBJECT

 public:
  StationWebView(core::Session& session, WebFacts facts, std::string token,
                 QObject* parent = nullptr);

  // Listens; "" when it does, else the reason ("cannot listen on 127.0.0.1:8080: ...").
  std::string Listen(const std::string& address, std::uint16_t port);
  // Every frame the client handles.
  void Follow(live::LiveClient& client);

  WebServer& Server() { return server_; }

 signals:
  void Notice(const std::string& line);

 private:
  core::Session& session_;
  WebContent content_;
  WebServer server_;
};

}  // namespace web
