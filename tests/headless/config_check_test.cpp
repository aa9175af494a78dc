#include "headless/config_check.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/temp_folder.hpp"

namespace {

// The refusals are in recorder_refusals_test.cpp, on the recorder itself; these are the runs it
// would start, and what it would start without.
struct CheckCase {
  const char* name;
  const char* conf_ini;  // nullptr: --config names a file that is not there
  int status;
  std::vector<std::string> lines;  // after the conf.ini line; "@" stands for the file's path
                                   // and "{dir}" for its folder
  const char* limits_name = "limits.ini";
  const char* limits_ini = nullptr;  // written beside conf.ini when given
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name; }

class CheckConfiguration : public testing::TestWithParam<CheckCase> {};

void ReplaceAll(std::string& text, const std::string& token, const std::string& value) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
    text.replace(at, token.size(), value);
    at += value.size();
  }
}

TEST_P(CheckConfiguration, SaysWhatTheRecorderWouldDoWithTheFile) {
  const CheckCase& c = GetParam();
  test_support::TempFolder folder;
  const std::string path =
      c.conf_ini != nullptr ? folder.Write("station.ini", c.conf_ini) : folder.File("none.ini");
  if (c.limits_ini != nullptr) folder.Write(c.limits_name, c.limits_ini);
  settings::CommandLine line;
  line.mode = settings::Mode::kCheckConfig;
  line.config_path = path;
  const settings::Environment env{
      "/usr/bin/", false, false, false, "/home/op/.config", "/home/op/.local/share"};
  std::ostringstream out;
  EXPECT_EQ(headless::CheckConfiguration(line, env, out), c.status);

  std::string expected = "conf.ini  " + path + "\n";
  for (std::string text : c.lines) expected += text + "\n";
  ReplaceAll(expected, "{dir}", folder.Folder());
  ReplaceAll(expected, "@", path);
  EXPECT_EQ(out.str(), expected);
}

const CheckCase kCheckCases[] = {
    {"EveryLineRead",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=8001  # TNC\n",
     0,
     {"captures  /home/op/.local/share/tlm-decoder/", "limits    none (no {dir}/limits.ini)",
      "every line was read"}},
    {"CapturePathIsFollowed",
     "CAPTURE_PATH=/srv/caps\nTCP_PORT=x\nSOURCE=tcp://127.0.0.1:8001\n",
     1,
     {"captures  /srv/caps/", "limits    none (no {dir}/limits.ini)",
      R"(@ line 2: TCP_PORT: "x" is not a port number (1 to 65535); the line has no effect)",
      "1 line had no effect"}},
    // Paths in conf.ini are taken from conf.ini's folder, wherever the program is started.
    {"RelativePathsAreTakenFromTheFolderOfConfIni",
     "CAPTURE_PATH=caps\nLIMITS=limits-2026.ini\nSOURCE=serial:/dev/ttyUSB0\n",
     1,
     {"captures  {dir}/caps/", "limits    {dir}/limits-2026.ini",
      R"({dir}/limits-2026.ini line 1: Battery Volt: "nan" is not a number; the line has no effect)",
      "1 line had no effect"},
     "limits-2026.ini",
     "Battery Volt = nan, , , \nOBDH Temperature = , , 20, 40\n"},
    // The recorder would start, but without these: each is a line, as the outputs say it.
    {"OutputsThatWouldStayOff",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=8001\nSIDS_SUBMIT=YES\nSIDS_URL=ftp://db.example/\n"
     "MQTT_URL=http://broker.example\nINFLUX_URL=http://db.example:8086/query?db=tlm\n",
     1,
     {"captures  /home/op/.local/share/tlm-decoder/", "limits    none (no {dir}/limits.ini)",
      "SiDS: SIDS_URL ftp://db.example/ is not an http:// or https:// URL; not used",
      "SiDS forwarding off: conf.ini sets no CALLSIGN",
      "MQTT off: MQTT_URL: give mqtt://HOST[:PORT] or mqtts://HOST[:PORT]",
      "InfluxDB off: INFLUX_URL: give the write endpoint, .../write?db=NAME (1.x) or "
      ".../api/v2/write?org=ORG&bucket=BUCKET (2.x)",
      "4 lines had no effect"}},
    // The sync of the SatNOGS DB mirror says why it would stay off, as the recorder does.
    {"SatnogsSyncWithoutASatellite",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=8001\nSATNOGS_SYNC_MIN=60\n",
     1,
     {"captures  /home/op/.local/share/tlm-decoder/", "limits    none (no {dir}/limits.ini)",
      "SatNOGS DB sync off: neither NORAD_PELIKO5 nor NORAD_ORVANIX names a NORAD ID to fetch",
      "1 line had no effect"}},
    {"NamedFileMissing",
     nullptr,
     2,
     {"cannot read @: No such file or directory", "the recorder would not start"}},
    {"NoReceiverWithOtherReasons",
     "TCP_SERVER=\nSIDS_SUBMIT=YES\n",
     2,
     {"captures  /home/op/.local/share/tlm-decoder/", "limits    none (no {dir}/limits.ini)",
      "@ names no receiver to connect to: no TCP_SERVER and TCP_PORT, and no SOURCE it can use",
      "SiDS forwarding off: conf.ini sets no CALLSIGN", "the recorder would not start"}},
    // The web view's token is a secret: a line that cannot be read names its key, never its
    // value.
    {"WebViewTokenIsNeverShown",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=8001\nHTTP_TOKEN=s3cret\x01token\nHTTP_ADDRESS=0.0.0.0\n",
     1,
     {"captures  /home/op/.local/share/tlm-decoder/", "limits    none (no {dir}/limits.ini)",
      "@ line 3: HTTP_TOKEN: the value holds a control character; the line has no effect",
      "1 line had no effect"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CheckConfiguration, testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
