#pragma once
// What the web view's tests share: requests built in a line, answers parsed with a real JSON
// parser, and beacons decoded into a session at a given moment with chosen channel values.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "sources/clock.hpp"
#include "tests/support/session_fixture.hpp"
#include "web/web_content.hpp"
#include "web/web_request.hpp"

namespace web_test {

using Query = std::vector<std::pair<std::string, std::string>>;

inline web::WebRequest Get(std::string path, Query query = {}, std::string authorization = {}) {
  return {"GET", std::move(path), std::move(query), std::move(authorization)};
}

// The answer's body as JSON; a body that is not JSON fails the test that reads it.
inline nlohmann::json Body(const web::WebAnswer& answer) {
  return nlohmann::json::parse(answer.body);
}

inline std::string Header(const web::WebAnswer& answer, const std::string& name) {
  for (const auto& [key, value] : answer.headers) {
    if (key == name) return value;
  }
  return {};
}

// "TK9WMA" PELIKO-5, "TK9WMB" ORVANIX.
inline tools::BeaconFields Beacon(const char* source, std::vector<std::pair<int, double>> values) {
  tools::BeaconFields fields;
  fields.source = source;
  for (const auto& [channel, value] : values) tools::SetChannel(fields, channel, value);
  return fields;
}

// Decodes `fields` as the live client does, received at `unix_ms`.
inline void Decode(core::Session& session, const tools::BeaconFields& fields,
                   std::int64_t unix_ms) {
  session.frame_buffer.Store(1, tools::MakeBeacon(fields));
  session.current_rx_time = sources::UtcStampText(unix_ms);
  core::DecodeFrame(session);
}

// The facts of a program: the window's by default; the recorder's series come from the
// captures in `capture_folder`.
inline web::WebFacts Facts(std::string capture_folder = {}, bool series_from_captures = false,
                           std::int64_t started_ms = 0) {
  web::WebFacts facts;
  facts.version = "0.2";
  facts.started_ms = started_ms;
  facts.capture_folder = std::move(capture_folder);
  facts.series_from_captures = series_from_captures;
  return facts;
}

// 2022-07-20 00:00:00 UTC.
inline constexpr std::int64_t kDayStart = 1658275200000;

}  // namespace web_test
