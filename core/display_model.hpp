#pragma once
// The presentation model: the texts and states of every field the main window shows. The core
// writes it; the window renders it and writes back what the operator edits (the value fields).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/channel_limits.hpp"
#include "core/channel_table.hpp"
#include "core/chart_description.hpp"
#include "core/frame_log.hpp"
#include "core/open_progress.hpp"
#include "core/rgb.hpp"
#include "core/satellite.hpp"
#include "core/status_details.hpp"

namespace core {

// The record navigator (a horizontal scroll bar). The minimum may exceed the maximum, as when
// the maximum is set to a record count of 0; the position then stays between the two.
struct Navigator {
  int minimum = 1;
  int value = 1;
  int maximum = 32767;  // until the first beacon is decoded
};

// The background a value field shows: its level's colour, else its own (the selection's).
inline Rgb LevelBackground(Level level, Rgb background) {
  switch (level) {
    case Level::kYellow:
      return kLevelYellow;
    case Level::kRed:
      return kLevelRed;
    case Level::kNormal:
      break;
  }
  return background;
}

// The record counter while no record is held.
inline constexpr const char* kNoRecordsCounter = "no records";

struct DisplayModel {
  std::array<std::string, kChannelCount> value_fields;
  std::array<Rgb, kChannelCount> value_backgrounds = [] {
    std::array<Rgb, kChannelCount> all;
    all.fill(kWhite);
    return all;
  }();
  // The level each channel holds after the shown record, as the limits count and the alarms
  // go by it (core/persisted_levels.hpp); a level other than normal colours the field over its
  // background. The shown value's own level beside it: with a persistence above one the two
  // may differ.
  std::array<Level, kChannelCount> value_levels{};
  std::array<Level, kChannelCount> value_own_levels{};
  std::array<std::string, kChannelCount> channel_buttons;
  std::array<std::string, kChannelCount> unit_labels;
  int checked_button = 0;  // the selected channel button; -1 when none is

  std::string address_text;
  std::string satellite_name;
  std::string message_text;  // byte text: one character per byte, zero bytes included
  std::string obc_time_label;
  std::string rx_time_label;
  std::string record_counter = kNoRecordsCounter;
  Navigator navigator;

  std::string connection_text;
  Rgb connection_lamp = kLightGrey;
  bool tcp_client_checked = false;

  std::string chart_frame_caption;
  bool chart_style_checked = true;  // bars, on the row axis (chart_style.hpp)
  // The operator's "B" on the time axis; until he ticks or unticks it there, a channel's style
  // over time follows the channel (chart_style.hpp).
  std::optional<bool> time_axis_bars;
  bool chart_style_visible = true;
  bool screenshot_visible = true;
  ChartDescription chart;
  // How the operator explores the records; the classic chart is both satellites over rows.
  SatelliteFilter satellite_filter = SatelliteFilter::kBoth;  // chart and navigator
  bool time_axis = false;                                     // the "Time axis" command
  bool follow_newest = false;  // the "Follow newest" command; on while the TCP client is

  std::vector<std::string> file_list;  // kept sorted
  bool batch_running = false;          // the open commands are disabled meanwhile
  OpenProgress open_progress;          // while batch_running
  FrameLog frame_log;
  std::string status_line;
  std::string status_failure;    // the failure or alarm that stands there (core/status_line.hpp)
  std::string status_behind;     // the newest ordinary message before it
  StatusDetails status_details;  // its tooltip after an open command
  std::string opened_subject;    // what the title names: the files last read
};

}  // namespace core
