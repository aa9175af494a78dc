#include "web/station_web_view.hpp"

#include "core/session.hpp"
#include "live/live_client.hpp"
#include "sources/clock.hpp"

namespace web {

StationWebView::StationWebView(core::Session& session, WebFacts facts, std::string token,
                               QObject* parent)
    : QObject(parent),
      session_(session),
      content_(session, std::move(facts), std::move(token)),
      server_(
          [this](const WebRequest& request) {
            const std::int64_t now_ms =
                sources::UtcMillis(session_.platform.LocalNow(), session_.platform.TimeZone());
            return content_.Answer(request, now_ms);
          },
          {}, this) {
  connect(&server_, &WebServer::Notice, this, &StationWebView::Notice);
}

std::string StationWebView::Listen(const std::string& address, std::uint16_t port) {
  return server_.Listen(address, port);
}

void StationWebView::Follow(live::LiveClient& client) {
  connect(&client, &live::LiveClient::FrameHandled, this, [this] { content_.NoteRecords(); });
}

}  // namespace web
