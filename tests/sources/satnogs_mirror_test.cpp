#include "sources/satnogs_mirror.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "sources/satnogs_csv.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using sources::SatnogsFrame;

// ms since 1970 of 2026-12-`day` hh:mm:ss UTC, by the C library (an oracle apart from the mirror).
std::int64_t At(int day, int hour, int minute, int second, int ms = 0) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
}

SatnogsFrame Frame(std::int64_t time_ms, std::vector<std::uint8_t> bytes,
                   std::string observer = "DL0ABC", std::int64_t observation_id = 77) {
  SatnogsFrame frame;
  frame.time_ms = time_ms;
  frame.bytes = std::move(bytes);
  frame.observer = std::move(observer);
  frame.observation_id = observation_id;
  return frame;
}

class SatnogsMirrorTest : public testing::Test {
 protected:
  std::string DayFile(std::string_view date) const {
    return folder.File("satnogs-99001-" + std::string(date) + ".csv");
  }
  std::string Text(std::string_view date) const { return folder.Read(DayFile(date)); }
  sources::MirrorAdded Run(const std::vector<SatnogsFrame>& frames) {
    return sources::SatnogsMirror(folder.Folder(), 99001).Add(frames);
  }

  test_support::TempFolder folder;
};

TEST_F(SatnogsMirrorTest, DaysSplitAtUtcMidnightOldestFirstInTheFourFieldForm) {
  const auto added =
      Run({Frame(At(15, 0, 0, 0, 250), {0x02}, "OK1XYZ", -1),
           Frame(At(14, 23, 59, 59, 999), {0xAB, 0x0C}), Frame(At(14, 10, 11, 12), {0x96, 0xA4})});
  EXPECT_EQ(added.failure, "");
  EXPECT_EQ(added.added, 3u);
  EXPECT_EQ(added.held_already, 0u);
  EXPECT_EQ(added.files, (std::vector<std::string>{DayFile("2026-12-14"), DayFile("2026-12-15")}));
  EXPECT_EQ(Text("2026-12-14"),
            "2026-12-14 10:11:12|96A4|77|DL0ABC\n2026-12-14 23:59:59|AB0C|77|DL0ABC\n");
  EXPECT_EQ(Text("2026-12-15"), "2026-12-15 00:00:00|02||OK1XYZ\n");
}

TEST_F(SatnogsMirrorTest, SameTimeAndBytesIsHeldOnceWithinAndAcrossRuns) {
  const auto first = Run({Frame(At(14, 10, 0, 0), {0x01}), Frame(At(14, 10, 0, 0, 400), {0x01}),
                          Frame(At(14, 10, 0, 1), {0x01})});
  EXPECT_EQ(first.added, 2u);
  EXPECT_EQ(first.held_already, 1u);
  // A new run asks again over the overlap: only the frame not held yet is written.
  const auto second = Run({Frame(At(14, 10, 0, 1), {0x01}, "other station"),
                           Frame(At(14, 10, 0, 0), {0x01}), Frame(At(14, 10, 0, 2), {0x01})});
  EXPECT_EQ(second.failure, "");
  EXPECT_EQ(second.added, 1u);
  EXPECT_EQ(second.held_already, 2u);
  EXPECT_EQ(Text("2026-12-14"),
            "2026-12-14 10:00:00|01|77|DL0ABC\n2026-12-14 10:00:01|01|77|DL0ABC\n"
            "2026-12-14 10:00:02|01|77|DL0ABC\n");
}

TEST_F(SatnogsMirrorTest, SameSecondWithOtherBytesIsAnotherFrame) {
  sources::SatnogsMirror mirror(folder.Folder(), 99001);
  EXPECT_EQ(mirror.Add({Frame(At(14, 10, 0, 0, 100), {0x01})}).added, 1u);
  // The same mirror again: what it wrote is known without reading the file again.
  const auto added =
      mirror.Add({Frame(At(14, 10, 0, 0, 900), {0x02}), Frame(At(14, 10, 0, 0, 100), {0x01})});
  EXPECT_EQ(added.added, 1u);
  EXPECT_EQ(added.held_already, 1u);
  EXPECT_EQ(Text("2026-12-14"),
            "2026-12-14 10:00:00|01|77|DL0ABC\n2026-12-14 10:00:00|02|77|DL0ABC\n");
}

TEST_F(SatnogsMirrorTest, KilledRunsCutLineIsKeptAndTheNextRunStartsOnANewLine) {
  const std::string held = "2026-12-14 10:00:00|01|77|DL0ABC\n2026-12-14 10:00:05|AB";
  folder.Write("satnogs-99001-2026-12-14.csv", held);
  sources::SatnogsMirror mirror(folder.Folder(), 99001);
  // The cut line holds no frame: the newest held is the whole line's.
  EXPECT_EQ(mirror.NewestHeldMs(), At(14, 10, 0, 0));
  const auto added =
      mirror.Add({Frame(At(14, 10, 0, 0), {0x01}), Frame(At(14, 10, 0, 5), {0xAB, 0xCD})});
  EXPECT_EQ(added.failure, "");
  EXPECT_EQ(added.added, 1u);
  EXPECT_EQ(Text("2026-12-14"), held + "\n2026-12-14 10:00:05|ABCD|77|DL0ABC\n");
  EXPECT_EQ(mirror.NewestHeldMs(), At(14, 10, 0, 5));
}

TEST_F(SatnogsMirrorTest, LateUploadOlderThanTheNewestLineIsWrittenInTimeOrder) {
  Run({Frame(At(14, 10, 0, 0), {0x01}), Frame(At(14, 10, 10, 0), {0x03})});
  // The second run's late uploads land between and before the held lines, one in the newest
  // line's own second after it.
  const auto added = Run({Frame(At(14, 10, 10, 0, 500), {0x04}), Frame(At(14, 10, 5, 0), {0x02}),
                          Frame(At(14, 9, 0, 0), {0x00})});
  EXPECT_EQ(added.failure, "");
  EXPECT_EQ(added.added, 3u);
  EXPECT_EQ(Text("2026-12-14"),
            "2026-12-14 09:00:00|00|77|DL0ABC\n2026-12-14 10:00:00|01|77|DL0ABC\n"
            "2026-12-14 10:05:00|02|77|DL0ABC\n2026-12-14 10:10:00|03|77|DL0ABC\n"
            "2026-12-14 10:10:00|04|77|DL0ABC\n");
  // No temporary file is left beside the day files.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

// Two writers in one folder (the recorder's sync, a window's fetch): each sees what the other
// wrote before it adds, so neither loses the other's lines nor adds a frame twice.
TEST_F(SatnogsMirrorTest, AnotherMirrorsLinesInTheFolderAreKept) {
  sources::SatnogsMirror first(folder.Folder(), 99001);
  sources::SatnogsMirror second(folder.Folder(), 99001);
  EXPECT_EQ(first.Add({Frame(At(14, 10, 0, 0), {0x01})}).added, 1u);
  EXPECT_EQ(second.Add({Frame(At(14, 9, 0, 0), {0x00}), Frame(At(14, 10, 5, 0), {0x02})}).added,
            2u);
  const auto added = first.Add({Frame(At(14, 10, 0, 0), {0x01}), Frame(At(14, 9, 30, 0), {0x0A})});
  EXPECT_EQ(added.failure, "");
  EXPECT_EQ(added.added, 1u);
  EXPECT_EQ(added.held_already, 1u);
  EXPECT_EQ(Text("2026-12-14"),
            "2026-12-14 09:00:00|00|77|DL0ABC\n2026-12-14 09:30:00|0A|77|DL0ABC\n"
            "2026-12-14 10:00:00|01|77|DL0ABC\n2026-12-14 10:05:00|02|77|DL0ABC\n");
}

TEST_F(SatnogsMirrorTest, FilesOfOtherNamesAreNeitherReadNorTouched) {
  const std::vector<std::pair<std::string, std::string>> others = {
      {"notes.txt", "2026-12-14 23:00:00|FF|1|X\n"},
      {"satnogs-99002-2026-12-14.csv", "2026-12-14 23:00:00|FF|1|X\n"},
      {"satnogs-99001-2026-12-14.csv.bak", "2026-12-14 23:00:00|FF|1|X\n"},
      {"satnogs-99001-2026-12-16.txt", "2026-12-16 23:00:00|FF|1|X\n"},
      {"99001-266-20261214T000000Z-all.csv", "2026-12-16 23:00:00|FF\n"}};
  for (const auto& [name, text] : others) folder.Write(name, text);
  sources::SatnogsMirror mirror(folder.Folder(), 99001);
  EXPECT_EQ(mirror.NewestHeldMs(), std::nullopt);
  EXPECT_EQ(mirror.Add({Frame(At(14, 10, 0, 0), {0x01})}).added, 1u);
  EXPECT_EQ(mirror.NewestHeldMs(), At(14, 10, 0, 0));
  for (const auto& [name, text] : others) EXPECT_EQ(folder.Read(folder.File(name)), text) << name;
}

TEST_F(SatnogsMirrorTest, NewestHeldIsTheLatestDaysNewestLine) {
  Run({Frame(At(13, 8, 0, 0), {0x01}), Frame(At(15, 7, 30, 1), {0x02}),
       Frame(At(15, 6, 0, 0), {0x03})});
  EXPECT_EQ(sources::SatnogsMirror(folder.Folder(), 99001).NewestHeldMs(), At(15, 7, 30, 1));
}

TEST_F(SatnogsMirrorTest, SeparatorsAndLineEndsInTheObserverCannotCutTheLine) {
  Run({Frame(At(14, 10, 0, 0), {0x01}, "a|b\nc")});
  EXPECT_EQ(Text("2026-12-14"), "2026-12-14 10:00:00|01|77|a_b_c\n");
}

TEST_F(SatnogsMirrorTest, UnwritableFolderIsAFailureWithItsReason) {
  const std::string not_a_folder = folder.Write("file", "x");
  const auto added =
      sources::SatnogsMirror(not_a_folder, 99001).Add({Frame(At(14, 10, 0, 0), {0x01})});
  EXPECT_EQ(added.added, 0u);
  EXPECT_TRUE(added.files.empty());
  EXPECT_NE(added.failure.find(not_a_folder), std::string::npos) << added.failure;
}

// The day file as the window and the batch open it: records in time order, whatever order the
// frames arrived in, each named after the station that heard it.
TEST_F(SatnogsMirrorTest, ReaderTakesADayFileOldestFirstWithItsObserversAsReceivers) {
  const auto beacon = [](int channel_zero, std::int64_t time_ms, std::string observer) {
    tools::BeaconFields fields;
    tools::SetChannel(fields, 0, channel_zero);
    return Frame(time_ms, tools::MakeBeacon(fields), std::move(observer));
  };
  sources::SatnogsMirror mirror(folder.Folder(), 99001);
  mirror.Add({beacon(3, At(14, 10, 3, 0), "OK1XYZ"), beacon(1, At(14, 10, 1, 0), "DL0ABC")});
  mirror.Add({beacon(4, At(14, 10, 4, 0), "DL0ABC"), beacon(2, At(14, 10, 2, 0), "")});

  test_support::SessionFixture fixture;
  const sources::FileOutcome outcome =
      sources::ReadSatnogsCsv(fixture.session, DayFile("2026-12-14"));
  EXPECT_TRUE(outcome.Read()) << outcome.error;
  ASSERT_EQ(fixture.session.RecordCount(), 4);
  std::vector<int> channel_zero;
  std::vector<std::string> receivers;
  for (int n = 1; n <= 4; ++n) {
    const core::TelemetryRecord& record = *fixture.session.records.Slot(n);
    channel_zero.push_back(static_cast<int>(record.values[0]));
    receivers.emplace_back(fixture.session.receivers.Name(record.receiver));
  }
  EXPECT_EQ(channel_zero, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(receivers,
            (std::vector<std::string>{"satnogs:DL0ABC", "", "satnogs:OK1XYZ", "satnogs:DL0ABC"}));
}

}  // namespace
