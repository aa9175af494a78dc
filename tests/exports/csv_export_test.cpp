#include "exports/csv_export.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::ReadBytes;
using test_support::SessionFixture;
using test_support::TempFolder;

constexpr std::string_view kHeader =
    "time;OBDH Temperature;Satellite Mode;OBDH Mode;TX Bytes;Number Resets;Number Errors;"
    "EPS Mode;Battery Volt;Battery Temp;Min Bat Volt;Max Bat Volt;Avg Bat Volt;Avg Chrg Curr;"
    "Max Chrg Curr;Temp -Z;OBDH Curr;EPS Curr;TTC MC Curr;TTC PA Curr;DOSI Curr;Charge Curr;"
    "TTC Mode;TTC Resets;Last Reset Cause;valid RX Packets;TX Packets;TX Power;Last Error Code;"
    "Power Conf;PA Temp;RSSI;Freq Dev last RX;Beacon Period;Message RSSI;\r\n";

// A record whose channel c holds first + c, stored as the decoder would: count and navigator.
void AddRecord(core::Session& session, const std::string& rx_time, double first) {
  core::TelemetryRecord& record = session.records.AppendSlot();
  record.rx_time = rx_time;
  for (int c = 0; c < core::kChannelCount; ++c) record.values[c] = first + c;
  session.display.navigator.maximum = session.RecordCount();
}

std::string Line(const std::string& rx_time, long first) {
  std::string line = rx_time + ";";
  for (int c = 0; c < core::kChannelCount; ++c) line += std::to_string(first + c) + ";";
  return line + "\r\n";
}

TEST(CsvTable, HeaderAndOneLinePerRecordWithEveryFieldClosedBySemicolon) {
  SessionFixture f;
  AddRecord(f.session, "2022-07-20 10:11:12.345 UTC", -90);
  AddRecord(f.session, "1658311872005", 4294967262);

  const std::string expected = std::string(kHeader) + Line("2022-07-20 10:11:12.345 UTC", -90) +
                               Line("1658311872005", 4294967262);
  EXPECT_EQ(exports::CsvTable(f.session), expected);
  // Pinned once in full so the number form is visible: negative, crossing zero, plain digits.
  EXPECT_EQ(Line("x", -2).substr(0, 10), "x;-2;-1;0;");
}

TEST(CsvTable, ThreeDecodedBeaconsGiveFourLines) {
  SessionFixture f;
  tools::BeaconFields fields;
  tools::SetChannel(fields, 7, 4000);
  f.Load(fields);
  for (const char* stamp : {"a UTC", "b UTC", "c"}) {
    f.session.current_rx_time = stamp;
    core::DecodeFrame(f.session);
  }
  const std::string table = exports::CsvTable(f.session);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4);
  EXPECT_EQ(std::count(table.begin(), table.end(), ';'), 4 * 35);
  EXPECT_NE(table.find("\r\nc;"), std::string::npos);
  EXPECT_NE(table.find(";4000;"), std::string::npos);
}

TEST(CsvTable, NavigatorMaximumOfZeroGivesTheHeaderAlone) {
  SessionFixture f;
  AddRecord(f.session, "t", 1);
  f.session.display.navigator.maximum = 0;
  EXPECT_EQ(exports::CsvTable(f.session), kHeader);
}

TEST(CsvTable, SlotsThatNeverHeldARecordGiveNoLines) {
  SessionFixture f;  // the navigator's maximum is 32767 before the first beacon
  EXPECT_EQ(exports::CsvTable(f.session), kHeader);

  AddRecord(f.session, "t", 1);
  AddRecord(f.session, "u", 2);
  f.session.display.navigator.maximum = 32767;
  EXPECT_EQ(exports::CsvTable(f.session), std::string(kHeader) + Line("t", 1) + Line("u", 2));
}

TEST(CsvTable, AfterAnOpenThatDecodedNothingNoEarlierRowIsWritten) {
  SessionFixture f;
  AddRecord(f.session, "t", 1);
  AddRecord(f.session, "u", 2);
  core::ResetRecords(f.session);
  f.session.display.navigator.maximum = 2;  // even a navigator left behind finds no row
  EXPECT_EQ(exports::CsvTable(f.session), kHeader);
}

TEST(WriteCsvFile, WritesBesideTheCaptureAndReportsIt) {
  SessionFixture f;
  TempFolder folder;
  AddRecord(f.session, "t", 5);
  f.session.current_path = folder.File("pass.old.kss");
  const std::string out = folder.File("pass.old.csv");

  EXPECT_EQ(exports::WriteCsvFile(f.session), exports::ExportResult::kWritten);
  EXPECT_EQ(ReadBytes(out), std::string(kHeader) + Line("t", 5));
  EXPECT_EQ(f.session.display.status_line, out + " has been written");
  EXPECT_EQ(f.session.current_path, folder.File("pass.old.kss"));
}

TEST(WriteCsvFile, ReplacesAnOlderTable) {
  SessionFixture f;
  TempFolder folder;
  test_support::WriteBytes(folder.File("pass.csv"),
                           std::string(kHeader) + std::string(100000, 'x'));
  f.session.current_path = folder.File("pass.kss");
  exports::WriteCsvFile(f.session);
  EXPECT_EQ(ReadBytes(folder.File("pass.csv")), kHeader);
}

TEST(WriteCsvFile, SatnogsExportThatWasReadIsKeptAndTheTableGoesBesideIt) {
  SessionFixture f;
  TempFolder folder;
  const std::string export_file = folder.File("obs.csv");
  test_support::WriteBytes(export_file, "timestamp,frame\r\n");
  f.session.current_path = export_file;

  exports::WriteCsvFile(f.session);

  EXPECT_EQ(ReadBytes(export_file), "timestamp,frame\r\n");
  EXPECT_EQ(ReadBytes(folder.File("obs_decoded.csv")), kHeader);
  EXPECT_EQ(f.session.display.status_line, folder.File("obs_decoded.csv") + " has been written");
}

// Splits a table into rows of fields the way a reader of quoted semicolon tables does: ";"
// closes a field, CR LF a row, and inside double quotes both are text and "" is one quote.
std::vector<std::vector<std::string>> ParseQuotedTable(std::string_view table) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const char c = table[i];
    if (quoted) {
      if (c == '"' && i + 1 < table.size() && table[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ';') {
      rows.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\r' && i + 1 < table.size() && table[i + 1] == '\n') {
      ++i;
      rows.emplace_back();
    } else {
      field += c;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

class ReceptionTimeWithTableCharacters : public testing::TestWithParam<std::string> {};

// A reception time read from a file may hold anything; the table still reads back as one row of
// 35 fields per record with that time in its first field, and the row of an ordinary record
// beside it stays as it always was.
TEST_P(ReceptionTimeWithTableCharacters, KeepsEveryRowAtThirtyFiveFields) {
  SessionFixture f;
  AddRecord(f.session, GetParam(), 3);
  AddRecord(f.session, "2022-07-20 10:11:12.345 UTC", 7);
  const std::string table = exports::CsvTable(f.session);
  const auto rows = ParseQuotedTable(table);
  ASSERT_EQ(rows.size(), 3U) << table;
  for (const auto& row : rows) EXPECT_EQ(row.size(), 35U) << table;
  EXPECT_EQ(rows[1][0], GetParam());
  EXPECT_EQ(rows[1][1], "3");
  EXPECT_TRUE(table.ends_with(Line("2022-07-20 10:11:12.345 UTC", 7)));
}

INSTANTIATE_TEST_SUITE_P(Texts, ReceptionTimeWithTableCharacters,
                         testing::Values("12:00;13:00", "a\r\nb", "line\nend", "cr\ronly",
                                         "say \"hi\"", "\"", ";", "\"quoted;\"\r\n",
                                         std::string(40, ';')));

struct FailureCase {
  const char* name;
  // Builds the unwritable situation in `folder` and gives CurrentPath.
  std::string (*arrange)(const TempFolder& folder);
  const char* reason;
};

class ExportWriteFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ExportWriteFailure, StatusLineNamesPathAndReasonAndNothingElseChanges) {
  SessionFixture f;
  TempFolder folder;
  AddRecord(f.session, "t", 1);
  f.session.current_path = GetParam().arrange(folder);
  const std::string out = exports::CsvPath(f.session).value_or("none");
  const auto before = std::distance(std::filesystem::recursive_directory_iterator(folder.Path()),
                                    std::filesystem::recursive_directory_iterator());

  EXPECT_EQ(exports::WriteCsvFile(f.session), exports::ExportResult::kNotWritten);

  EXPECT_EQ(f.session.display.status_line, out + " could not be written: " + GetParam().reason);
  const auto after = std::distance(std::filesystem::recursive_directory_iterator(folder.Path()),
                                   std::filesystem::recursive_directory_iterator());
  EXPECT_EQ(after, before);  // no partial or temporary file left behind
  EXPECT_EQ(f.session.RecordCount(), 1);
}

const FailureCase kFailureCases[] = {
    {"MissingFolder", [](const TempFolder& d) { return d.File("missing/pass.kss"); },
     "No such file or directory"},
    {"FolderIsARegularFile",
     [](const TempFolder& d) {
       test_support::WriteBytes(d.File("plain"), "x");
       return d.File("plain/pass.kss");
     },
     "Not a directory"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExportWriteFailure, testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
