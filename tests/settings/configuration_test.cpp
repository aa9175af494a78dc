#include "settings/configuration.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_folder.hpp"

namespace {

using namespace std::string_literals;

struct ConfCase {
  const char* name;
  std::string text;
  std::optional<std::string> image_path;
  std::string host;
  std::optional<int> port;
  std::optional<std::string> connection_text;
  std::optional<bool> screenshot_visible;
  friend void PrintTo(const ConfCase& c, std::ostream* out) { *out << c.name; }
};

class ConfLines : public testing::TestWithParam<ConfCase> {};

TEST_P(ConfLines, SetWhatTheirKeysSay) {
  const ConfCase& c = GetParam();
  const settings::Configuration config = settings::ParseConfiguration(c.text);
  EXPECT_EQ(config.image_path, c.image_path);
  EXPECT_EQ(config.server.host, c.host);
  if (c.port) {
    EXPECT_EQ(config.server.port,
              std::optional<std::uint16_t>(static_cast<std::uint16_t>(*c.port)));
  } else {
    EXPECT_FALSE(config.server.port.has_value());
  }
  EXPECT_EQ(config.connection_text, c.connection_text);
  EXPECT_EQ(config.screenshot_visible, c.screenshot_visible);
}

using S = std::string;
const ConfCase kCases[] = {
    {"Empty", "", {}, "", {}, {}, {}},
    {"LowerCaseKeyWithBlanksKeepsPathCase",
     "image_path = /home/op/Shots/\n",
     S("/home/op/Shots/"),
     "",
     {},
     {},
     {}},
    {"PathWithoutTrailingSlashIsUsedUnchanged",
     "IMAGE_PATH=/data/shots",
     S("/data/shots"),
     "",
     {},
     {},
     {}},
    {"HashInFirstColumnSkipsTheLine", "#IMAGE_PATH=/x/\n", {}, "", {}, {}, {}},
    {"BlankBeforeHashIsAnUnknownKey", " #IMAGE_PATH=/x/\n", {}, "", {}, {}, {}},
    {"ServerIsUpperCasedAndShown",
     "TCP_SERVER=localhost\n",
     {},
     "LOCALHOST",
     {},
     S("[LOCALHOST:]"),
     {}},
    {"ServerThenPort",
     "TCP_SERVER=kiss.example\r\nTCP_PORT=8001\r\n",
     {},
     "KISS.EXAMPLE",
     8001,
     S("[KISS.EXAMPLE:8001]"),
     {}},
    {"PortBeforeServerShowsEmptyHostFirst", "TCP_PORT=8001\n", {}, "", 8001, S("[:8001]"), {}},
    {"SecondServerWins", "TCP_SERVER=a\nTCP_PORT=1\nTCP_SERVER=b\n", {}, "B", 1, S("[B:1]"), {}},
    {"PortNotANumberSetsNoPort", "TCP_SERVER=h\nTCP_PORT=80x\n", {}, "H", {}, S("[H:]"), {}},
    {"PortAboveRangeSetsNoPort", "TCP_PORT=65536\n", {}, "", {}, {}, {}},
    {"BadPortKeepsEarlierGoodOne",
     "TCP_PORT=7000\nTCP_PORT=-1\nTCP_SERVER=h\n",
     {},
     "H",
     7000,
     S("[H:7000]"),
     {}},
    {"HighestPort", "TCP_PORT=65535", {}, "", 65535, S("[:65535]"), {}},
    {"ScreenshotYesInLowerCaseShows", "SCREENSHOT=yes\n", {}, "", {}, {}, true},
    {"ScreenshotOtherValueHides", "SCREENSHOT=no\n", {}, "", {}, {}, false},
    {"ScreenshotNeitherYesNorNoKeepsTheDefault",
     "SCREENSHOT=\nSCREENSHOT=yse\n",
     {},
     "",
     {},
     {},
     {}},
    {"CommentAfterABlankEndsTheValue",
     "TCP_SERVER=kiss # the TNC\nTCP_PORT=8001\t# its port\nSCREENSHOT=NO   #\n",
     {},
     "KISS",
     8001,
     S("[KISS:8001]"),
     false},
    {"HashWithoutABlankBeforeItStaysInTheValue", "IMAGE_PATH=/a#b/\n", S("/a#b/"), "", {}, {}, {}},
    {"PortZeroIsNoPort", "TCP_PORT=0\n", {}, "", {}, {}, {}},
    {"ValueKeepsFurtherEquals", "IMAGE_PATH=/a=b/\n", S("/a=b/"), "", {}, {}, {}},
    {"LineWithoutEqualsAndBlankLinesAreIgnored",
     "\n   \nIMAGE_PATH\nSCREENSHOT=YES\n",
     {},
     "",
     {},
     {},
     true},
    {"UnknownKeysAndCommentsOnly", "# settings\nCOLOUR=red\n", {}, "", {}, {}, {}},
    {"LastLineWithoutLineEndCounts", "IMAGE_PATH=/a/\nIMAGE_PATH=/b/", S("/b/"), "", {}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfLines, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike every other key, SIDS_URL may repeat: each line names one more server. The values the
// forwarding checks itself are kept as written, so that it can say what is wrong with them.
TEST(ConfSids, KeysKeepEveryServerAndTheValuesAsWritten) {
  const settings::Configuration config = settings::ParseConfiguration(
      "sids_submit = yes\n"
      "SIDS_URL=https://db.example/API/telemetry/\n"
      "SIDS_URL=\n"
      "SIDS_URL = http://127.0.0.1:8080/sids\n"
      "callsign=dl1abc\nLATITUDE=-48.15\nLONGITUDE = 11.58x\n"
      "NORAD_PELIKO5=99001\nNORAD_ORVANIX=\n");
  const settings::SidsKeys& sids = config.sids;
  EXPECT_TRUE(sids.submit);
  EXPECT_EQ(sids.urls, (std::vector<std::string>{"https://db.example/API/telemetry/",
                                                 "http://127.0.0.1:8080/sids"}));
  EXPECT_EQ(sids.callsign, "DL1ABC");
  EXPECT_EQ(sids.latitude, "-48.15");
  EXPECT_EQ(sids.longitude, "11.58x");
  EXPECT_EQ(sids.norad_peliko5, "99001");
  EXPECT_EQ(sids.norad_orvanix, "");

  EXPECT_FALSE(settings::ParseConfiguration("SIDS_SUBMIT=1\n").sids.submit);
  EXPECT_FALSE(settings::ParseConfiguration("").sids.submit);
}

// The orbit stage's keys: numbers as written, the last line winning; MIN_ELEVATION defaults to
// the horizon; the element file is taken from conf.ini's folder like the other paths.
TEST(ConfOrbit, KeysGiveTheStationHeightThresholdDownlinksAndElementFile) {
  const settings::Configuration config = settings::ParseConfiguration(
      "altitude = 520.5\nMIN_ELEVATION=10\nMIN_ELEVATION=7.5\n"
      "DOWNLINK_HZ_PELIKO5=435525000\nDOWNLINK_HZ_ORVANIX=+145900000.5\nTLE_FILE=Elements.tle\n");
  EXPECT_TRUE(config.notices.empty());
  const settings::OrbitKeys& orbit = config.orbit;
  EXPECT_EQ(orbit.altitude_m, 520.5);
  EXPECT_EQ(settings::MinElevationDegrees(config), 7.5);
  EXPECT_EQ(orbit.downlink_hz_peliko5, 435525000.0);
  EXPECT_EQ(orbit.downlink_hz_orvanix, 145900000.5);
  EXPECT_EQ(orbit.tle_file, "Elements.tle");
  EXPECT_EQ(settings::MinElevationDegrees(settings::ParseConfiguration("")), 0);
  EXPECT_FALSE(settings::ParseConfiguration("").orbit.tle_file.has_value());

  test_support::TempFolder folder;
  const std::string path = folder.Write("conf.ini", "TLE_FILE=sky/a.tle\n");
  EXPECT_EQ(settings::ReadConfigurationPath(path).orbit.tle_file, folder.Folder() + "/sky/a.tle");
  const std::string absolute = folder.Write("b.ini", "TLE_FILE=/srv/a.tle\n");
  EXPECT_EQ(settings::ReadConfigurationPath(absolute).orbit.tle_file, "/srv/a.tle");
}

// The dashboards' keys keep their case: a password, a token and a topic depend on it.
TEST(ConfDashboards, KeysAreKeptAsWrittenAndTheLastLineWins) {
  const settings::Configuration config = settings::ParseConfiguration(
      "mqtt_url = mqtts://Broker.Example:8883\nMQTT_USER=Op\nMQTT_PASSWORD=Se=cret\n"
      "MQTT_TOPIC=Tlm/Station1\nINFLUX_URL=http://a/write?db=x\n"
      "INFLUX_URL=http://db:8086/write?db=Tlm\nINFLUX_TOKEN=AbC==\n");
  const settings::DashboardKeys& keys = config.dashboards;
  EXPECT_TRUE(config.notices.empty());
  EXPECT_EQ(keys.mqtt_url, "mqtts://Broker.Example:8883");
  EXPECT_EQ(keys.mqtt_user, "Op");
  EXPECT_EQ(keys.mqtt_password, "Se=cret");
  EXPECT_EQ(keys.mqtt_topic, "Tlm/Station1");
  EXPECT_EQ(keys.influx_url, "http://db:8086/write?db=Tlm");
  EXPECT_EQ(keys.influx_token, "AbC==");
  EXPECT_FALSE(settings::ParseConfiguration("").dashboards.mqtt_url.has_value());
}

// Every line that has no effect is named: its number, its key and why; the default stays.
struct NoticeCase {
  const char* name;
  std::string text;
  std::vector<std::string> notices;  // NoticeText of each, in order
};

class ConfNotices : public testing::TestWithParam<NoticeCase> {};

TEST_P(ConfNotices, NameTheLinesThatHadNoEffect) {
  const settings::Configuration config = settings::ParseConfiguration(GetParam().text);
  std::vector<std::string> texts;
  for (const settings::ConfNotice& notice : config.notices) {
    texts.push_back(settings::NoticeText(notice));
  }
  EXPECT_EQ(texts, GetParam().notices);
}

const NoticeCase kNoticeCases[] = {
    {"CommentsBlankLinesAndGoodValuesGiveNone",
     "# station\n\n  \t\nTCP_SERVER=h # c\r\ntcp_port = 8001\nSIDS_SUBMIT=yes   # on\n"
     "MIN_FREE_MB=512          # floor\nSCREENSHOT=No\n",
     {}},
    {"PortOutOfRange",
     "TCP_PORT=99999999\nTCP_PORT=65536\n",
     {R"(line 1: TCP_PORT: "99999999" is not a port number (1 to 65535); the line has no effect)",
      R"(line 2: TCP_PORT: "65536" is not a port number (1 to 65535); the line has no effect)"}},
    {"NegativeAndWordMegabytes",
     "\nMIN_FREE_MB=-5\nFOREIGN_CAPTURE_MB=64 MB\n",
     {R"(line 2: MIN_FREE_MB: "-5" is not a whole number of megabytes (0 to 999999999); the line has no effect)",
      R"(line 3: FOREIGN_CAPTURE_MB: "64 MB" is not a whole number of megabytes (0 to 999999999); the line has no effect)"}},
    {"PassGapNotWholeMinutesFromOneToAWeek",
     "PASS_GAP_MIN=0\nPASS_GAP_MIN=20.5\nPASS_GAP_MIN=10081\nPASS_GAP_MIN=10080\n",
     {R"(line 1: PASS_GAP_MIN: "0" is not a whole number of minutes (1 to 10080); the line has no effect)",
      R"(line 2: PASS_GAP_MIN: "20.5" is not a whole number of minutes (1 to 10080); the line has no effect)",
      R"(line 3: PASS_GAP_MIN: "10081" is not a whole number of minutes (1 to 10080); the line has no effect)"}},
    {"StopGraceNotWholeSecondsUpToTwenty",
     "STOP_GRACE_S=-1\nSTOP_GRACE_S=2.5\nSTOP_GRACE_S=21\nSTOP_GRACE_S=0\nSTOP_GRACE_S=20\n",
     {R"(line 1: STOP_GRACE_S: "-1" is not a whole number of seconds (0 to 20); the line has no effect)",
      R"(line 2: STOP_GRACE_S: "2.5" is not a whole number of seconds (0 to 20); the line has no effect)",
      R"(line 3: STOP_GRACE_S: "21" is not a whole number of seconds (0 to 20); the line has no effect)"}},
    {"OrbitNumbersOutOfRangeOrNotNumbers",
     "ALTITUDE=9001\nALTITUDE=520 m\nMIN_ELEVATION=-1\nMIN_ELEVATION=90\n"
     "DOWNLINK_HZ_PELIKO5=435.5MHz\nDOWNLINK_HZ_ORVANIX=0\nTLE_FILE=\nALTITUDE=-500\n"
     "MIN_ELEVATION=89\nDOWNLINK_HZ_ORVANIX=1e3\n",
     {R"(line 1: ALTITUDE: "9001" is not a height in metres (-500 to 9000); the line has no effect)",
      R"(line 2: ALTITUDE: "520 m" is not a height in metres (-500 to 9000); the line has no effect)",
      R"(line 3: MIN_ELEVATION: "-1" is not a number of degrees (0 to 89); the line has no effect)",
      R"(line 4: MIN_ELEVATION: "90" is not a number of degrees (0 to 89); the line has no effect)",
      R"(line 5: DOWNLINK_HZ_PELIKO5: "435.5MHz" is not a frequency in hertz (1 to 100000000000); the line has no effect)",
      R"(line 6: DOWNLINK_HZ_ORVANIX: "0" is not a frequency in hertz (1 to 100000000000); the line has no effect)",
      R"(line 7: TLE_FILE: "" is not a file name; the line has no effect)",
      R"(line 10: DOWNLINK_HZ_ORVANIX: "1e3" is not a frequency in hertz (1 to 100000000000); the line has no effect)"}},
    {"SatnogsSyncNotWholeMinutesFromTenToAWeek",
     "SATNOGS_SYNC_MIN=9\nSATNOGS_SYNC_MIN=1h\nSATNOGS_SYNC_MIN=10081\nSATNOGS_SYNC_MIN=10\n"
     "SATNOGS_DB_TOKEN_FILE=\n",
     {R"(line 1: SATNOGS_SYNC_MIN: "9" is not a whole number of minutes (10 to 10080); the line has no effect)",
      R"(line 2: SATNOGS_SYNC_MIN: "1h" is not a whole number of minutes (10 to 10080); the line has no effect)",
      R"(line 3: SATNOGS_SYNC_MIN: "10081" is not a whole number of minutes (10 to 10080); the line has no effect)",
      R"(line 5: SATNOGS_DB_TOKEN_FILE: "" is not a file name or URL; the line has no effect)"}},
    {"YesNoMisspelt",
     "SIDS_SUBMIT=yse\nscreenshot=1\n",
     {R"(line 1: SIDS_SUBMIT: "yse" is not YES or NO; the line has no effect)",
      R"(line 2: SCREENSHOT: "1" is not YES or NO; the line has no effect)"}},
    {"UnknownKeyAndLineWithoutEquals",
     "COLOUR=red\nTCP_SERVER\n",
     {R"(line 1: COLOUR: unknown key; the line has no effect)",
      R"(line 2: no "=" in "TCP_SERVER"; the line has no effect)"}},
    {"IndentedHashIsNoComment",
     "  # TCP_PORT=1\n",
     {R"(line 1: a comment's "#" must be the first character of its line; the line has no effect)"}},
    {"ControlBytesAreEscaped",
     std::string("TCP_PORT=8\x01\x1b[2J\nKEY\xff=1\n"),
     {R"(line 1: TCP_PORT: "8\x01\x1B[2J" holds a control character; the line has no effect)",
      R"(line 2: KEY\xFF: unknown key; the line has no effect)"}},
    // A C library would cut the value at the NUL (every topic "st"); a blank tab is no control.
    {"AControlCharacterInAValueIsRefused",
     "MQTT_TOPIC=st\0ation\nTCP_SERVER=127.0.0.1\0evil\nCALLSIGN=DL1\rABC\n"
     "ALARM_COMMAND=page\tme\nINFLUX_TOKEN=a\x7F\n"s,
     {R"(line 1: MQTT_TOPIC: "st\x00ation" holds a control character; the line has no effect)",
      R"(line 2: TCP_SERVER: "127.0.0.1\x00evil" holds a control character; the line has no effect)",
      R"(line 3: CALLSIGN: "DL1\x0DABC" holds a control character; the line has no effect)",
      R"(line 5: INFLUX_TOKEN: "a\x7F" holds a control character; the line has no effect)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfNotices, testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line that cannot be read leaves the value of an earlier good line, or the default.
TEST(ConfNotices, TheDefaultOrTheEarlierValueStays) {
  const settings::Configuration config =
      settings::ParseConfiguration("MIN_FREE_MB=1024\nMIN_FREE_MB=-5\nSIDS_SUBMIT=maybe\n");
  EXPECT_EQ(config.min_free_mb, std::optional<std::uint64_t>(1024));
  EXPECT_FALSE(config.sids.submit);
  EXPECT_EQ(config.notices.size(), 2U);
}

TEST(ConfNotices, SummaryNamesTheFileTheFirstAndHowManyMore) {
  const settings::Configuration config = settings::ParseConfiguration("A=1\nB=2\nC=3\n");
  EXPECT_EQ(settings::NoticeSummary("/etc/t.ini", config.notices),
            "/etc/t.ini line 1: A: unknown key; the line has no effect (and 2 more lines that "
            "had no effect: tlm-decoder --check-config lists them)");
  EXPECT_EQ(settings::NoticeSummary("/etc/t.ini", {}), "");
}

TEST(ConfFile, MissingFileGivesDefaults) {
  test_support::TempFolder folder;
  const settings::Configuration config = settings::ReadConfigurationFile(folder.Folder() + "/");
  EXPECT_FALSE(config.image_path.has_value());
  EXPECT_TRUE(config.server.host.empty());
  EXPECT_FALSE(config.server.port.has_value());
  EXPECT_FALSE(config.connection_text.has_value());
  EXPECT_FALSE(config.screenshot_visible.has_value());
}

TEST(ConfFile, IsReadFromTheGivenFolder) {
  test_support::TempFolder folder;
  const std::string path = folder.Folder() + "/";
  std::ofstream(path + "conf.ini") << "TCP_SERVER=127.0.0.1\r\nTCP_PORT=8100\r\n";
  const settings::Configuration config = settings::ReadConfigurationFile(path);
  EXPECT_EQ(config.server.host, "127.0.0.1");
  EXPECT_EQ(config.server.port, std::optional<std::uint16_t>(8100));
}

}  // namespace

namespace {

// Why a conf.ini could not be read, and when that is worth saying: a missing file of the usual
// places is the same as an empty one, one named on the command line is not.
TEST(ConfFile, ReadingReportsWhatStandsInTheWay) {
  test_support::TempFolder folder;
  const std::string missing = folder.File("none.ini");
  std::string error;
  settings::ReadConfigurationPath(missing, &error, false);
  EXPECT_EQ(error, "");
  settings::ReadConfigurationPath(missing, &error, true);
  EXPECT_EQ(error, "No such file or directory");

  const std::string fifo = folder.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  error.clear();
  settings::ReadConfigurationPath(fifo, &error, false);  // returns at once: no writer is awaited
  EXPECT_EQ(error, "not a regular file");

  const std::string big = folder.Write("big.ini", "TCP_PORT=8001\n" + std::string(64 * 1024, '#'));
  error.clear();
  const settings::Configuration config = settings::ReadConfigurationPath(big, &error, false);
  EXPECT_EQ(error, "larger than 64 KiB");
  EXPECT_FALSE(config.server.port.has_value());
}

}  // namespace

namespace {

TEST(ConfKissFeed, PortTurnsItOnAndTheAddressDefaultsToThisMachineOnly) {
  const settings::Configuration off = settings::ParseConfiguration("TCP_PORT=8001\n");
  EXPECT_FALSE(off.kiss_server_port.has_value());
  EXPECT_EQ(off.kiss_server_address, "127.0.0.1");

  const settings::Configuration on = settings::ParseConfiguration(
      "kiss_server_port = 8100\nKISS_SERVER_ADDRESS=0.0.0.0\nKISS_SERVER_PORT=0\n");
  EXPECT_EQ(on.kiss_server_port, std::optional<std::uint16_t>(8100));
  EXPECT_EQ(on.kiss_server_address, "0.0.0.0");
  ASSERT_EQ(on.notices.size(), 1u);
  EXPECT_EQ(on.notices[0].line, 3);
  EXPECT_EQ(on.notices[0].key, "KISS_SERVER_PORT");
}

// The pass gap is PASS_GAP_MIN's minutes and the stop's grace STOP_GRACE_S's seconds, the
// defaults without a line that could be read; the alarm command is kept as written, quotes and
// all.
TEST(Configuration, PassGapStopGraceAndAlarmCommand) {
  EXPECT_EQ(settings::PassGapSeconds(settings::ParseConfiguration("")), 20 * 60);
  EXPECT_EQ(settings::PassGapSeconds(settings::ParseConfiguration("pass_gap_min = 45\n")), 45 * 60);
  EXPECT_EQ(settings::PassGapSeconds(settings::ParseConfiguration("PASS_GAP_MIN=soon\n")), 20 * 60);
  EXPECT_EQ(settings::StopGrace(settings::ParseConfiguration("")), std::chrono::seconds(5));
  EXPECT_EQ(settings::StopGrace(settings::ParseConfiguration("stop_grace_s = 0\n")),
            std::chrono::seconds(0));
  EXPECT_EQ(settings::StopGrace(settings::ParseConfiguration("STOP_GRACE_S=60\n")),
            std::chrono::seconds(5));
  const settings::Configuration config =
      settings::ParseConfiguration("ALARM_COMMAND = /opt/page me 'on call' \"now\"\n");
  EXPECT_EQ(config.alarm_command, "/opt/page me 'on call' \"now\"");
}

// The mirror's sync is off without SATNOGS_SYNC_MIN; its token file is a path taken from the
// folder of conf.ini like the other paths, and the API root is kept as written.
TEST(Configuration, SatnogsSyncIsOffByDefaultAndItsTokenFileIsAPathBesideConfIni) {
  const settings::Configuration off = settings::ParseConfiguration("TCP_PORT=8001\n");
  EXPECT_FALSE(off.satnogs_sync_min.has_value());
  EXPECT_FALSE(off.satnogs_db_token_file.has_value());
  EXPECT_FALSE(off.satnogs_db_api.has_value());

  test_support::TempFolder folder;
  const std::string path =
      folder.Write("conf.ini",
                   "satnogs_sync_min = 60\nSATNOGS_DB_TOKEN_FILE=keys/satnogs\n"
                   "SATNOGS_DB_API=http://127.0.0.1:8123/API\n");
  const settings::Configuration on = settings::ReadConfigurationPath(path);
  EXPECT_TRUE(on.notices.empty());
  EXPECT_EQ(on.satnogs_sync_min, 60);
  EXPECT_EQ(on.satnogs_db_token_file, folder.File("keys/satnogs"));
  EXPECT_EQ(on.satnogs_db_api, "http://127.0.0.1:8123/API");
  EXPECT_EQ(settings::ReadConfigurationPath(folder.Write("b.ini", "SATNOGS_DB_TOKEN_FILE=/k\n"))
                .satnogs_db_token_file,
            "/k");
}

}  // namespace

namespace {

TEST(ConfWebView, PortTurnsItOnTheAddressDefaultsToThisMachineAndTheTokenIsKeptAsWritten) {
  const settings::Configuration off = settings::ParseConfiguration("TCP_PORT=8001\n");
  EXPECT_FALSE(off.http_port.has_value());
  EXPECT_EQ(off.http_address, "127.0.0.1");
  EXPECT_FALSE(off.http_token.has_value());

  const settings::Configuration on = settings::ParseConfiguration(
      "http_port = 8080\nHTTP_ADDRESS=0.0.0.0\nHTTP_PORT=65536\nHttp_Token = S3cret/Key\n"
      "HTTP_ADDRESS=\n");
  EXPECT_EQ(on.http_port, std::optional<std::uint16_t>(8080));
  EXPECT_EQ(on.http_address, "0.0.0.0");
  EXPECT_EQ(on.http_token, std::optional<std::string>("S3cret/Key"));
  ASSERT_EQ(on.notices.size(), 2u);
  EXPECT_EQ(on.notices[0].line, 3);
  EXPECT_EQ(on.notices[0].key, "HTTP_PORT");
  EXPECT_EQ(on.notices[1].line, 5);
  EXPECT_EQ(on.notices[1].key, "HTTP_ADDRESS");

  // An empty token is no token, as without the line.
  EXPECT_FALSE(settings::ParseConfiguration("HTTP_TOKEN=s3cret\nHTTP_TOKEN=\n").http_token);
}

// A token that cannot be read is named by its key; its value never reaches a notice.
TEST(ConfWebView, TheNoticeOfAnUnreadableTokenDoesNotShowIt) {
  const settings::Configuration config = settings::ParseConfiguration("HTTP_TOKEN=s3cret\x1b[2J\n");
  EXPECT_FALSE(config.http_token.has_value());
  ASSERT_EQ(config.notices.size(), 1u);
  EXPECT_EQ(settings::NoticeText(config.notices[0]),
            "line 1: HTTP_TOKEN: the value holds a control character; the line has no effect");
}

}  // namespace
