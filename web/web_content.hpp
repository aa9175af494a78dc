#pragma once
// What the web view answers, Qt-free: every route of the read-only view, the token rule and the
// JSON, read from the session the program runs (the window's or the recorder's) and, for the
// recorder, from its day captures. Nothing answered changes anything in the session.
//   GET /api/status      the status model (sources, outputs, capture folder, satellites)
//   GET /api/latest      the newest record of each satellite as its JSON Lines object, + levels
//   GET /api/series      one channel over a span, at most `points` points (low and high a step)
//   GET /api/alarms      the alarms, newest first
//   GET /api/passes      the passes
//   GET /api/channels    the channels' captions and units, for the page
//   GET /, /app.js, ...  the page (web/page_files.hpp)
// With a token set, every request must carry it ("Authorization: Bearer <token>" or the query
// parameter token=<token>); without it the answer is 401 and says nothing else.

#include <cstdint>
#include <memory>
#include <string>

#include "web/web_request.hpp"

namespace core {
class Session;
}

namespace web {

struct WebFacts {
  std::string version;          // the program's version, "0.2"
  std::int64_t started_ms = 0;  // when the program started, ms since 1970 UTC
  // Where live beacons are captured ("/var/lib/tlm/"); "" when the program captures nothing.
  std::string capture_folder;
  // The recorder keeps only the newest record: its series come from the day captures.
  bool series_from_captures = false;
};

class WebContent final {
 public:
  // `token` "" lets every request through (loopback only: the settings refuse any other
  // address without a token).
  WebContent(const core::Session& session, WebFacts facts, std::string token);
  ~WebContent();
  WebContent(const WebContent&) = delete;
  WebContent& operator=(const WebContent&) = delete;

  // After the program added records (a live frame, an opened file): keeps what a process that
  // holds only the newest record would otherwise lose (each satellite's newest record, the
  // passes).
  void NoteRecords();

  // The answer to `request` at `now_ms` (the station's clock, ms since 1970 UTC).
  WebAnswer Answer(const WebRequest& request, std::int64_t now_ms);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace web
