#include "settings/configuration.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_folder.hpp"

namespace {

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
    {"ScreenshotEmptyValueHides", "SCREENSHOT=\n", {}, "", {}, {}, false},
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
