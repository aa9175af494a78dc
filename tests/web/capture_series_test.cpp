#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sources/kiss_format.hpp"
#include "sources/live_frame_handler.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/web/series_oracle.hpp"
#include "tests/web/web_answers.hpp"
#include "web/capture_series.hpp"
#include "web/web_content.hpp"
#include "web/web_time.hpp"

namespace {

using web_test::Beacon;
using web_test::Body;
using web_test::Expected;
using web_test::kDayStart;
using web_test::Sample;

constexpr int kVolt = 7;  // Battery Volt, 20 mV steps
constexpr std::int64_t kDay = 86400000;

// The capture bytes of beacons as the live client appends them to a day's file: a text
// timestamp frame, then the frame.
std::string CaptureOf(const char* source, const std::vector<Sample>& samples) {
  std::string bytes;
  for (const Sample& s : samples) {
    const std::vector<std::uint8_t> beacon = tools::MakeBeacon(Beacon(source, {{kVolt, s.value}}));
    sources::AppendTextTimestampFrame(bytes, sources::UtcStampText(s.t_ms) + " UTC");
    sources::AppendKissFrame(
        bytes, 0, std::string_view(reinterpret_cast<const char*>(beacon.data()), beacon.size()));
  }
  return bytes;
}

// Beacons every `every_ms` from `start`, values walking from 3000 mV with a spike of 5000.
std::vector<Sample> Walk(std::int64_t start, int count, std::int64_t every_ms) {
  std::vector<Sample> samples;
  for (int i = 0; i < count; ++i) {
    samples.push_back({start + every_ms * i, 3000.0 + 20.0 * (i % 40)});
  }
  samples[static_cast<std::size_t>(count / 3)].value = 5000;
  return samples;
}

std::string DayFile(const test_support::TempFolder& folder, std::int64_t ms, const char* name) {
  return sources::LiveCapturePath(folder.Folder(), sources::UtcStampText(ms), name);
}

web::WebRequest SeriesRequest(std::int64_t from, std::int64_t to, int points) {
  return web_test::Get("/api/series", {{"satellite", "PELIKO-5"},
                                       {"channel", "Battery Volt"},
                                       {"from", std::to_string(from)},
                                       {"to", std::to_string(to)},
                                       {"points", std::to_string(points)}});
}

struct Recorder {
  explicit Recorder(const test_support::TempFolder& folder)
      : content(f.session, web_test::Facts(folder.Folder(), true), "") {
    f.session.records.KeepNewestOnly();
  }
  test_support::SessionFixture f;
  web::WebContent content;
};

// Two days of PELIKO-5 captures, an ORVANIX day and files of other names beside them: the span
// across midnight reads the two days' beacons of the satellite asked for.
TEST(CaptureSeries, SpanAcrossTwoDayFilesReadsTheSatellitesBeacons) {
  test_support::TempFolder folder;
  const std::vector<Sample> day1 = Walk(kDayStart + 5, 2000, 30000);  // to 16:39:30
  const std::vector<Sample> day2 = Walk(kDayStart + kDay + 5, 1500, 30000);
  test_support::WriteBytes(DayFile(folder, kDayStart, "PELIKO-5"), CaptureOf("TK9WMA", day1));
  test_support::WriteBytes(DayFile(folder, kDayStart + kDay, "PELIKO-5"),
                           CaptureOf("TK9WMA", day2));
  test_support::WriteBytes(DayFile(folder, kDayStart, "ORVANIX"),
                           CaptureOf("TK9WMB", {{kDayStart + 36000000, 9000}}));
  test_support::WriteBytes(folder.File("2022-07-20_PELIKO-5.kss.bak"),
                           CaptureOf("TK9WMA", {{kDayStart + 36000000, 9000}}));
  Recorder recorder(folder);

  std::vector<Sample> both = day1;
  both.insert(both.end(), day2.begin(), day2.end());
  for (const int points : {200, 5000}) {
    const std::int64_t from = kDayStart + 12 * 3600000;
    const std::int64_t to = from + kDay;
    const nlohmann::json body = Body(recorder.content.Answer(SeriesRequest(from, to, points), 0));
    const nlohmann::json expected = Expected(both, from, to, points);
    EXPECT_TRUE(body.at("points") == expected) << points;
    const auto in_span = std::count_if(
        both.begin(), both.end(), [&](const Sample& s) { return s.t_ms >= from && s.t_ms <= to; });
    EXPECT_EQ(body.at("records"), in_span);
  }
}

// The recorder appends while the page asks: a frame half written is left for the next request,
// which reads only what came since.
TEST(CaptureSeries, AGrowingFileIsReadOnFromWhereItsLastFrameBegan) {
  test_support::TempFolder folder;
  const std::string path = DayFile(folder, kDayStart, "PELIKO-5");
  const std::vector<Sample> samples = Walk(kDayStart + 5, 300, 10000);
  const std::string all = CaptureOf("TK9WMA", samples);
  const std::string first_part = CaptureOf("TK9WMA", {samples.begin(), samples.begin() + 100});
  // Cut inside the 101st beacon's frame, after its timestamp frame.
  const std::size_t cut = first_part.size() + 40;
  test_support::WriteBytes(path, all.substr(0, cut));

  web::CaptureSeries series(folder.Folder(), core::RegionalDateFormat("C"));
  web::SeriesQuery query;
  query.channel = kVolt;
  query.span = {kDayStart, kDayStart + kDay, 10000};
  std::size_t records = 0;
  std::vector<web::SeriesPoint> points = series.Points(query, records);
  EXPECT_EQ(records, 100u);

  {
    std::ofstream append(path, std::ios::binary | std::ios::app);
    append << all.substr(cut);
  }
  points = series.Points(query, records);
  ASSERT_EQ(records, samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(points[i], (web::SeriesPoint{samples[i].t_ms, samples[i].value, samples[i].value}));
  }
  EXPECT_EQ(series.KeptBeacons(), samples.size()) << "the first 100 are not read twice";
  EXPECT_EQ(test_support::ReadBytes(path), all) << "reading never changes a capture";
}

// A capture replaced by another (a shorter one here) is read again whole.
TEST(CaptureSeries, AFileReplacedIsReadAgain) {
  test_support::TempFolder folder;
  const std::string path = DayFile(folder, kDayStart, "PELIKO-5");
  test_support::WriteBytes(path, CaptureOf("TK9WMA", Walk(kDayStart + 5, 50, 1000)));
  Recorder recorder(folder);
  const web::WebRequest request = SeriesRequest(kDayStart, kDayStart + kDay, 1000);
  EXPECT_EQ(Body(recorder.content.Answer(request, 0)).at("records"), 50);

  const std::vector<Sample> shorter = {{kDayStart + 7000, 4100}, {kDayStart + 9000, 4200}};
  std::filesystem::remove(path);
  test_support::WriteBytes(path, CaptureOf("TK9WMA", shorter));
  const nlohmann::json body = Body(recorder.content.Answer(request, 0));
  EXPECT_EQ(body.at("points"), Expected(shorter, kDayStart, kDayStart + kDay, 1000));
}

// A span of more days than the kept beacons hold is read file by file: the answer is whole, and
// what stays kept is bounded (the newest files read).
TEST(CaptureSeries, KeptBeaconsStayBoundedOverALongSpan) {
  test_support::TempFolder folder;
  std::vector<Sample> all;
  for (int day = 0; day < 6; ++day) {
    const std::vector<Sample> samples = Walk(kDayStart + day * kDay + 5, 100, 60000);
    test_support::WriteBytes(DayFile(folder, kDayStart + day * kDay, "PELIKO-5"),
                             CaptureOf("TK9WMA", samples));
    all.insert(all.end(), samples.begin(), samples.end());
  }
  web::CaptureSeries series(folder.Folder(), core::RegionalDateFormat("C"), 250);
  web::SeriesQuery query;
  query.channel = kVolt;
  query.span = {kDayStart, kDayStart + 6 * kDay, 90};
  std::size_t records = 0;
  const std::vector<web::SeriesPoint> points = series.Points(query, records);
  EXPECT_EQ(records, all.size());
  nlohmann::json answer = nlohmann::json::array();
  for (const web::SeriesPoint& p : points) answer.push_back({p.t_ms, p.low, p.high});
  EXPECT_EQ(answer, Expected(all, query.span.from_ms, query.span.to_ms, query.span.points));
  EXPECT_LE(series.KeptBeacons(), 250u);
  EXPECT_EQ(series.KeptFiles(), 2u);
}

// No capture folder, or no file of the span: no points, and no failure.
TEST(CaptureSeries, NoCapturesGiveAnEmptySeries) {
  test_support::TempFolder folder;
  Recorder recorder(folder);
  const nlohmann::json body =
      Body(recorder.content.Answer(SeriesRequest(kDayStart, kDayStart + kDay, 100), 0));
  EXPECT_EQ(body.at("records"), 0);
  EXPECT_EQ(body.at("points"), nlohmann::json::array());
}

}  // namespace

namespace {

// A line of the SatNOGS DB mirror for `sample`, as the recorder's sync writes it.
std::string MirrorLine(const char* source, const Sample& sample, const char* observer) {
  const std::vector<std::uint8_t> beacon =
      tools::MakeBeacon(Beacon(source, {{kVolt, sample.value}}));
  std::string hex;
  for (const std::uint8_t byte : beacon) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return web::IsoTime(sample.t_ms).substr(0, 10) + " " + web::IsoTime(sample.t_ms).substr(11, 8) +
         "|" + hex + "|17|" + observer + "\n";
}

// The network's beacons of the mirror (satnogs/ in the capture folder) join the station's own;
// the station's own beacon uploaded by another station is counted once, and a line added to the
// mirror shows at the next request.
TEST(CaptureSeries, MirrorBeaconsJoinTheStationsOwnOnceEach) {
  test_support::TempFolder folder;
  const std::vector<Sample> own = {{kDayStart + 3600000, 3000}, {kDayStart + 7200000, 3020}};
  test_support::WriteBytes(DayFile(folder, kDayStart, "PELIKO-5"), CaptureOf("TK9WMA", own));
  const Sample network_only = {kDayStart + 10800000, 3040};
  std::filesystem::create_directories(folder.File("satnogs"));
  const std::string mirror = folder.File("satnogs/satnogs-99001-2022-07-20.csv");
  // The station's second beacon, heard by another station two seconds later by its clock.
  test_support::WriteBytes(mirror, MirrorLine("TK9WMA", {own[1].t_ms + 2000, 3020}, "OK1XYZ") +
                                       MirrorLine("TK9WMA", network_only, "DL0ABC") +
                                       MirrorLine("TK9WMB", {kDayStart + 20000000, 3900}, "X"));
  test_support::WriteBytes(folder.File("satnogs/notes.csv"),
                           MirrorLine("TK9WMA", {kDayStart + 5000, 4999}, "X"));
  Recorder recorder(folder);
  const web::WebRequest request = SeriesRequest(kDayStart, kDayStart + kDay, 1000);
  std::vector<Sample> expected = own;
  expected.push_back(network_only);
  EXPECT_EQ(Body(recorder.content.Answer(request, 0)).at("points"),
            Expected(expected, kDayStart, kDayStart + kDay, 1000));

  const Sample later = {kDayStart + 14400000, 3060};
  {
    std::ofstream append(mirror, std::ios::binary | std::ios::app);
    append << MirrorLine("TK9WMA", later, "DL0ABC");
  }
  expected.push_back(later);
  const nlohmann::json body = Body(recorder.content.Answer(request, 0));
  EXPECT_EQ(body.at("points"), Expected(expected, kDayStart, kDayStart + kDay, 1000));
  EXPECT_EQ(body.at("records"), 4);
}

}  // namespace
