#pragma once
// The state that the whole program shares, in one object: the frame buffer, the record store,
// the selected channel, the reception time of the frame being decoded, the input and screenshot
// paths, the presentation model and the station's status. app/main.cpp creates one and hands it on;
// a test builds a fresh one in a line.

#include <string>

#include "core/alarm_monitor.hpp"
#include "core/beacon_texts.hpp"
#include "core/date_time.hpp"
#include "core/display_model.hpp"
#include "core/frame_buffer.hpp"
#include "core/platform.hpp"
#include "core/receiver_names.hpp"
#include "core/record_store.hpp"
#include "core/station_status.hpp"

namespace core {

class Session final {
 public:
  explicit Session(Platform& platform, RegionalDateFormat date_format = RegionalDateFormat())
      : platform(platform), date_format(std::move(date_format)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Platform& platform;
  RegionalDateFormat date_format;

  FrameBuffer frame_buffer;
  RecordStore records;
  BeaconTexts record_texts;  // each record's destination and message
  int selected_channel = 0;
  std::string current_rx_time;
  // The receiver of the frame being decoded: set by the live client for its frame alone, 0 for
  // every beacon read from a file.
  ReceiverId current_receiver = 0;
  ReceiverNames receivers;  // the names behind the records' receiver numbers
  std::string current_path;
  std::string image_path;
  DisplayModel display;
  AlarmMonitor alarms;   // the limits and the level changes of the records held
  StationStatus status;  // what the station is doing: sources, outputs, limits

  int RecordCount() const { return records.RecordCount(); }
};

// Writes the 34 captions onto the channel buttons, then the units of the channels that have one.
void InitChannels(Session& session);

// The start of every open command: the window returns to what it showed before any file was
// read. Captions rewritten, value fields, labels, the last beacon's texts, navigator, chart and
// FrameLog emptied, the record counter "no records", the store emptied, no reception time carried
// over. Whatever the new files hold is then all the window shows.
void ResetRecords(Session& session);

}  // namespace core
