#include "exports/pass_table.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/limit_watch.hpp"
#include "core/reception_time.hpp"
#include "core/record_display.hpp"
#include "exports/csv_export.hpp"

namespace exports {

namespace {

// "2022-07-20 10:00:00.000": the reception time's one form without its " UTC", which the
// column's name says.
void AppendTime(std::string& out, double seconds) {
  const std::string text = core::UtcText(seconds);
  out.append(text, 0, text.size() - 4);
}

void AppendFixed(std::string& out, double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  out += text;
}

// A mean keeps three decimals, without the zeros at the end: 4050, 20.5, 20.333
void AppendMean(std::string& out, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string_view digits(text);
  while (digits.back() == '0') digits.remove_suffix(1);
  if (digits.back() == '.') digits.remove_suffix(1);
  out += digits == "-0" ? "0" : digits;
}

std::string PassHeader() {
  std::string head = "satellite;start UTC;end UTC;beacons;expected;completeness %;resets;alarms;";
  for (const core::Field& field : core::kFieldTable) {
    for (const char* what : {" min;", " max;", " mean;"}) {
      head += field.caption;
      head += what;
    }
  }
  // Last, so that every column before it stays where it always was.
  head += "sources;";
  return head;
}

constexpr std::string_view kAlarmHeader = "time UTC;satellite;channel;value;from;to;";

std::string_view SatelliteColumn(core::Satellite satellite) {
  const std::string_view name = core::SatelliteText(satellite);
  return name.empty() ? "other" : name;
}

// What both tables follow record by record: the time of each record and its level changes.
struct Watch {
  Watch(const core::Session& session, const core::LimitTable& limits)
      : session(session), limits(limits) {}
  std::optional<double> Seconds(const core::TelemetryRecord& record) const {
    return core::ReceptionSeconds(record.rx_time.view(), session.date_format);
  }
  const core::Session& session;
  core::LimitWatch limits;
  std::vector<core::LevelChange> changes;
};

}  // namespace

std::string SuffixedPath(std::string_view path, std::string_view suffix) {
  const std::size_t name = path.find_last_of('/') + 1;  // npos + 1 == 0
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || dot < name || dot == name) dot = path.size();
  std::string text(path.substr(0, dot));
  text += suffix;
  text += path.substr(dot);
  return text;
}

void AppendPassRow(std::string& out, const core::PassSummary& pass) {
  out += SatelliteColumn(pass.satellite);
  out += ';';
  AppendTime(out, pass.start);
  out += ';';
  AppendTime(out, pass.end);
  out += ';';
  out += std::to_string(pass.beacons) + ';' + std::to_string(pass.expected) + ';';
  AppendFixed(out, pass.Completeness(), 1);
  out += ';' + std::to_string(pass.resets) + ';' + std::to_string(pass.alarms) + ';';
  for (const core::ChannelStats& stats : pass.channels) {
    if (stats.count > 0) {
      core::AppendNumberText(out, stats.min);
      out += ';';
      core::AppendNumberText(out, stats.max);
      out += ';';
      AppendMean(out, stats.Mean());
      out += ';';
    } else {
      out += ";;;";
    }
  }
  std::string sources;
  for (const std::string& source : pass.sources) {
    if (!sources.empty()) sources += ';';
    sources += source;
  }
  AppendCsvField(out, sources);
  out += ";\r\n";
}

RecordFormat PassTableFormat(const core::Session& session, const core::LimitTable& limits,
                             double gap_seconds) {
  struct State : Watch {
    State(const core::Session& session, const core::LimitTable& limits, double gap)
        : Watch(session, limits), passes(gap) {}
    core::PassTracker passes;
  };
  auto state = std::make_shared<State>(session, limits, gap_seconds);
  const std::string head = PassHeader();
  RecordFormat format{"csv",
                      [head](std::string_view line) { return line == head; },
                      head + "\r\n",
                      [state](std::string& out, const core::TelemetryRecord& record) {
                        const std::optional<double> seconds = state->Seconds(record);
                        if (!seconds) return;  // no place in any pass
                        state->passes.Observe(
                            record.satellite, record.values, *seconds,
                            [&out](const core::PassSummary& pass) { AppendPassRow(out, pass); },
                            state->session.receivers.Name(record.receiver));
                        state->changes.clear();
                        state->limits.Observe(record.satellite, record.values, state->changes);
                        for (std::size_t i = 0; i < state->changes.size(); ++i) {
                          state->passes.CountAlarm(record.satellite);
                        }
                      },
                      {}};
  format.append_tail = [state](std::string& out) {
    state->passes.Finish([&out](const core::PassSummary& pass) { AppendPassRow(out, pass); });
  };
  return format;
}

RecordFormat AlarmTableFormat(const core::Session& session, const core::LimitTable& limits) {
  auto state = std::make_shared<Watch>(session, limits);
  return {"csv",
          [](std::string_view line) { return line == kAlarmHeader; },
          std::string(kAlarmHeader) + "\r\n",
          [state](std::string& out, const core::TelemetryRecord& record) {
            state->changes.clear();
            state->limits.Observe(record.satellite, record.values, state->changes);
            for (const core::LevelChange& change : state->changes) {
              // A record without a reception time leaves the column empty.
              if (const std::optional<double> seconds = state->Seconds(record)) {
                AppendTime(out, *seconds);
              }
              out += ';';
              out += SatelliteColumn(change.satellite);
              out += ';';
              out += core::kFieldTable[static_cast<std::size_t>(change.channel)].caption;
              out += ';';
              core::AppendNumberText(out, change.value);
              out += ';';
              out += core::LevelText(change.from);
              out += ';';
              out += core::LevelText(change.to);
              out += ";\r\n";
            }
          },
          {}};
}

}  // namespace exports
