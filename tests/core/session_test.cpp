#include "core/session.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/record_navigation.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using test_support::SessionFixture;

TEST(InitChannels, WritesCaptionsAndUnitsIdempotently) {
  SessionFixture f;  // has run InitChannels once
  core::InitChannels(f.session);
  const auto& d = f.session.display;
  EXPECT_EQ(d.channel_buttons[0], "OBDH Temperature");
  EXPECT_EQ(d.channel_buttons[14], "Temp -Z");
  EXPECT_EQ(d.channel_buttons[24], "valid RX Packets");
  EXPECT_EQ(d.channel_buttons[33], "Message RSSI");
  const std::map<int, std::string> units{{0, "C"},   {7, "mV"},  {9, "mV"},   {11, "mV"},
                                         {12, "mA"}, {20, "mA"}, {29, "C"},   {30, "dBm"},
                                         {31, "Hz"}, {32, "s"},  {33, "dBm"}, {8, "C"}};
  for (int c = 0; c < 34; ++c) {
    const auto it = units.find(c);
    if (it != units.end()) {
      EXPECT_EQ(d.unit_labels[c], it->second) << c;
    }
  }
  for (int c : {1, 2, 3, 4, 5, 6, 21, 22, 23, 24, 25, 26, 27, 28})
    EXPECT_EQ(d.unit_labels[c], "") << c;
}

TEST(InitChannels, LeavesUnitLabelsOfUnitlessChannelsUntouched) {
  SessionFixture f;
  f.session.display.unit_labels[1] = "left";
  core::InitChannels(f.session);
  EXPECT_EQ(f.session.display.unit_labels[1], "left");
}

TEST(ResetRecords, LeavesNothingOfTheRecordsBefore) {
  SessionFixture f;
  tools::BeaconFields fields;
  fields.message = "hello";
  f.Load(fields);
  f.session.current_rx_time = "2022-07-20 10:11:12.345 UTC";
  for (int i = 0; i < 3; ++i) core::DecodeFrame(f.session);
  core::DrawChannelChart(f.session, 4);
  core::SetNavigatorValue(f.session, 2);
  f.session.display.frame_log.Append("line\r\n");
  f.session.display.channel_buttons[5] = "overwritten";
  const auto revision = f.session.display.chart.revision;

  core::ResetRecords(f.session);

  const auto& d = f.session.display;
  EXPECT_EQ(f.session.RecordCount(), 0);
  EXPECT_EQ(f.session.records.FilledSlots(), 0);
  for (const auto& field : d.value_fields) EXPECT_EQ(field, "");
  EXPECT_EQ(d.frame_log.LineCount(), 0u);
  EXPECT_EQ(d.channel_buttons[5], "Number Errors");
  for (const std::string* text : std::initializer_list<const std::string*>{
           &d.satellite_name, &d.address_text, &d.message_text, &d.obc_time_label, &d.rx_time_label,
           &d.chart_frame_caption, &f.session.current_rx_time}) {
    EXPECT_EQ(*text, "");
  }
  EXPECT_EQ(d.record_counter, "no records");
  EXPECT_EQ(d.navigator.maximum, 0);
  EXPECT_EQ(d.navigator.value, 1);
  EXPECT_EQ(d.chart.row_count, 0);
  EXPECT_GT(d.chart.revision, revision);  // the chart view draws the empty chart
}

TEST(RecordStore, SlotsBeyondTheStoreNameNothing) {
  core::RecordStore store;
  EXPECT_EQ(store.SlotCount(), 1000);
  EXPECT_EQ(store.Slot(0), nullptr);
  EXPECT_EQ(store.Slot(1001), nullptr);
  ASSERT_NE(store.Slot(1000), nullptr);
  EXPECT_EQ(store.Slot(1000)->values[0], 0);
  EXPECT_EQ(store.Slot(1000)->rx_time, "");
}

TEST(RecordStore, GrowingKeepsRecordsInPlace) {
  core::RecordStore store;
  store.AppendSlot().rx_time = "first";
  const core::TelemetryRecord* first = store.Slot(1);
  for (int i = 0; i < 3000; ++i) store.AppendSlot();
  EXPECT_EQ(store.Slot(1), first);
  EXPECT_EQ(first->rx_time, "first");
  EXPECT_EQ(store.RecordCount(), 3001);
  EXPECT_EQ(store.SlotCount(), 4000);
}

// Past its first blocks the store takes its memory in large regions: records across the
// blocks, the regions and the seam between two regions each keep their own value and place.
TEST(RecordStore, LargeStoresKeepEveryRecordAcrossTheirRegions) {
  core::RecordStore store;
  constexpr int kRecords = 700'000;  // more than two regions' worth
  std::vector<const core::TelemetryRecord*> places;
  for (int i = 1; i <= kRecords; ++i) {
    core::TelemetryRecord& record = store.AppendSlot();
    record.values[0] = i % 30000;
    record.rx_time = i % 1000 == 0 ? std::string(40, 'y') : std::string();  // some on the heap
    if (i % 997 == 1) places.push_back(&record);
  }
  ASSERT_EQ(store.RecordCount(), kRecords);
  for (int n = 1; n <= kRecords; ++n) {
    ASSERT_EQ(store.Slot(n)->values[0], n % 30000) << "record " << n;
    ASSERT_EQ(store.Slot(n)->rx_time.size(), n % 1000 == 0 ? 40u : 0u) << "record " << n;
  }
  for (std::size_t k = 0; k < places.size(); ++k) {
    EXPECT_EQ(store.Slot(static_cast<int>(k * 997 + 1)), places[k]);
  }
}

TEST(RecordStore, SlotsNotYetHandedOutReadAsEmptyRecords) {
  core::RecordStore store;
  for (int i = 0; i < 1500; ++i) {
    core::TelemetryRecord& record = store.AppendSlot();
    record.rx_time = std::string(40, 'x');
    record.values[7] = 4000;
  }
  EXPECT_EQ(store.SlotCount(), 2000);
  for (int n : {1501, 2000}) {
    ASSERT_NE(store.Slot(n), nullptr);
    EXPECT_EQ(store.Slot(n)->values, core::ChannelValues{});
    EXPECT_EQ(store.Slot(n)->rx_time, "");
    EXPECT_FALSE(store.Slot(n)->obc_time.known);
  }
  EXPECT_EQ(store.Slot(1500)->values[7], 4000);
}

TEST(RecordStore, ResetHandsOutTheSameSlotsAgain) {
  core::RecordStore store;
  for (const char* text : {"a", "b", "c"}) store.AppendSlot().rx_time = text;
  const core::TelemetryRecord* first = store.Slot(1);
  store.Clear();
  EXPECT_EQ(store.RecordCount(), 0);
  EXPECT_EQ(store.FilledSlots(), 0);
  core::TelemetryRecord& again = store.AppendSlot();
  EXPECT_EQ(&again, first);
  EXPECT_EQ(again.rx_time, "a");  // until the decoder overwrites it
  EXPECT_EQ(store.FilledSlots(), 1);
  EXPECT_EQ(store.Slot(2)->rx_time, "b");
}

TEST(RecordStore, NewestOnlyStoreHoldsTheLastBeaconAndTheChartFollowsIt) {
  SessionFixture f;
  f.session.records.KeepNewestOnly();
  f.session.selected_channel = 7;
  for (int volts : {3600, 3800, 4000}) {
    tools::BeaconFields fields;
    tools::SetChannel(fields, 7, volts);
    f.Load(fields);
    f.session.current_rx_time = "2022-07-20 10:11:12." + std::to_string(volts / 100);
    core::DecodeFrame(f.session);
    core::RedrawChart(f.session);
  }

  EXPECT_EQ(f.session.RecordCount(), 1);
  EXPECT_EQ(f.session.records.FilledSlots(), 1);
  EXPECT_EQ(f.session.records.Slot(1)->values[7], 4000);
  EXPECT_EQ(f.session.records.Slot(1)->rx_time, "2022-07-20 10:11:12.40");
  // The chart's kept row must not outlive the record it was copied from.
  ASSERT_EQ(f.session.display.chart.row_count, 1);
  EXPECT_EQ(f.session.display.chart.Value(0, 0), 4000);
  EXPECT_EQ(f.session.display.value_fields[7], "4000");
}

}  // namespace
