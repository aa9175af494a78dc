#include "settings/config_check.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/temp_folder.hpp"

namespace {

struct CheckCase {
  const char* name;
  const char* conf_ini;  // nullptr: --config names a file that is not there
  int status;
  std::vector<std::string> lines;  // after the conf.ini line; "@" stands for the file's path
};

class CheckConfiguration : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckConfiguration, SaysWhatTheProgramWouldDoWithTheFile) {
  const CheckCase& c = GetParam();
  test_support::TempFolder folder;
  const std::string path =
      c.conf_ini != nullptr ? folder.Write("station.ini", c.conf_ini) : folder.File("none.ini");
  settings::CommandLine line;
  line.mode = settings::Mode::kCheckConfig;
  line.config_path = path;
  const settings::Environment env{
      "/usr/bin/", false, false, false, "/home/op/.config", "/home/op/.local/share"};
  std::ostringstream out;
  EXPECT_EQ(settings::CheckConfiguration(line, env, out), c.status);

  std::string expected = "conf.ini  " + path + "\n";
  for (std::string text : c.lines) {
    if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, path);
    expected += text + "\n";
  }
  EXPECT_EQ(out.str(), expected);
}

const CheckCase kCheckCases[] = {
    {"EveryLineRead",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=8001  # TNC\n",
     0,
     {"captures  /home/op/.local/share/tlm-decoder/", "every line was read"}},
    {"CapturePathIsFollowed",
     "CAPTURE_PATH=/srv/caps\nTCP_PORT=x\n",
     1,
     {"captures  /srv/caps/",
      R"(@ line 2: TCP_PORT: "x" is not a port number (1 to 65535); the line has no effect)",
      "1 line had no effect"}},
    {"NamedFileMissing", nullptr, 1, {"cannot read @: No such file or directory"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CheckConfiguration, testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
