#include "web/passes_json.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "web/json_writer.hpp"
#include "web/web_time.hpp"

namespace web {

namespace {

std::int64_t Millis(double seconds) { return std::llround(seconds * 1000.0); }

}  // namespace

std::string PassesJson(const core::PassList& passes) {
  std::vector<int> order(static_cast<std::size_t>(passes.Count()));
  std::iota(order.begin(), order.end(), 0);
  // The list gives the closed passes before the open ones; the page wants them by start.
  std::stable_sort(order.begin(), order.end(), [&passes](int a, int b) {
    return passes.At(a).summary.start < passes.At(b).summary.start;
  });
  JsonWriter json;
  json.BeginObject().Key("passes").BeginArray();
  for (const int index : order) {
    const core::PassSummary& pass = passes.At(index).summary;
    const std::string_view satellite = core::SatelliteText(pass.satellite);
    json.BeginObject().Key("satellite");
    if (satellite.empty()) {
      json.Null();
    } else {
      json.String(satellite);
    }
    json.Key("start")
        .String(IsoTime(Millis(pass.start)))
        .Key("end")
        .String(IsoTime(Millis(pass.end)))
        .Key("beacons")
        .Integer(pass.beacons)
        .Key("expected")
        .Integer(pass.expected)
        .Key("complete_pct")
        .Number(std::round(pass.Completeness() * 10.0) / 10.0)
        .Key("resets")
        .Integer(pass.resets)
        .Key("alarms")
        .Integer(pass.alarms)
        .Key("sources")
        .BeginArray();
    for (const std::string& source : pass.sources) json.String(source);
    json.EndArray().Key("open").Bool(passes.IsOpen(index)).EndObject();
  }
  json.EndArray().EndObject();
  return json.Take();
}

}  // namespace web
