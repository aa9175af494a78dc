#include "web/series_query.hpp"

#include <charconv>

#include "core/channel_table.hpp"
#include "web/web_time.hpp"

namespace web {

namespace {

std::optional<core::Satellite> SatelliteNamed(std::string_view name) {
  for (const core::Satellite satellite : {core::Satellite::kPeliko5, core::Satellite::kOrvanix}) {
    if (core::SatelliteText(satellite) == name) return satellite;
  }
  return std::nullopt;
}

std::optional<int> ChannelNamed(std::string_view caption) {
  for (std::size_t c = 0; c < core::kChannelTable.size(); ++c) {
    if (core::kChannelTable[c].caption == caption) return static_cast<int>(c);
  }
  return std::nullopt;
}

// A parameter as the reason quotes it: a long one cut short.
std::string Shown(std::string_view text) {
  constexpr std::size_t kShown = 64;
  if (text.size() <= kShown) return std::string(text);
  return std::string(text.substr(0, kShown)) + "...";
}

}  // namespace

const std::string* QueryValue(const WebRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.query) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::optional<int> ReadCount(std::string_view text, int low, int high) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < low || n > high) {
    return std::nullopt;
  }
  return n;
}

std::variant<SeriesQuery, std::string> ReadSeriesQuery(const WebRequest& request,
                                                       std::int64_t now_ms) {
  SeriesQuery query;
  const std::string* satellite = QueryValue(request, "satellite");
  if (satellite == nullptr) return std::string("satellite is required");
  const std::optional<core::Satellite> named = SatelliteNamed(*satellite);
  if (!named) return "unknown satellite: " + Shown(*satellite);
  query.satellite = *named;

  const std::string* channel = QueryValue(request, "channel");
  if (channel == nullptr) return std::string("channel is required");
  const std::optional<int> channel_index = ChannelNamed(*channel);
  if (!channel_index) return "unknown channel: " + Shown(*channel);
  query.channel = *channel_index;

  query.span.to_ms = now_ms;
  if (const std::string* to = QueryValue(request, "to")) {
    const std::optional<std::int64_t> ms = ReadTimeParameter(*to);
    if (!ms) return "to is not a time: " + Shown(*to);
    query.span.to_ms = *ms;
  }
  query.span.from_ms = query.span.to_ms - kDefaultSeriesSpanMs;
  if (const std::string* from = QueryValue(request, "from")) {
    const std::optional<std::int64_t> ms = ReadTimeParameter(*from);
    if (!ms) return "from is not a time: " + Shown(*from);
    query.span.from_ms = *ms;
  }
  if (query.span.from_ms > query.span.to_ms) return std::string("from is after to");

  query.span.points = kDefaultSeriesPoints;
  if (const std::string* points = QueryValue(request, "points")) {
    const std::optional<int> n = ReadCount(*points, 1, kMaxSeriesPoints);
    if (!n) return "points must be a whole number from 1 to 10000: " + Shown(*points);
    query.span.points = *n;
  }
  return query;
}

}  // namespace web
