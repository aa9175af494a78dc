#include "settings/folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "settings/configuration.hpp"

namespace {

struct FolderCase {
  const char* name;
  settings::Environment env;
  std::optional<std::string> config_option;
  std::optional<std::string> capture_option;
  std::optional<std::string> capture_path;  // CAPTURE_PATH in conf.ini
  std::string config_file;
  std::string capture_folder;
  std::string screenshot_folder;  // without IMAGE_PATH
  friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
};

settings::Environment Env(std::string program, bool writable, bool conf_beside) {
  return {std::move(program), writable, conf_beside, "/home/op/.config", "/home/op/.local/share"};
}

class FolderRule : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderRule, DecidesEachFolder) {
  const FolderCase& c = GetParam();
  EXPECT_EQ(settings::ConfigFilePath(c.env, c.config_option), c.config_file);
  EXPECT_EQ(settings::CaptureFolder(c.env, c.capture_option, c.capture_path), c.capture_folder);
  EXPECT_EQ(settings::ScreenshotFolder(c.env, std::nullopt), c.screenshot_folder);
}

const FolderCase kFolderCases[] = {
    {"PortableCopy",
     Env("/home/op/tlm/", true, true),
     {},
     {},
     {},
     "/home/op/tlm/conf.ini",
     "/home/op/tlm/",
     "/home/op/tlm/"},
    {"PortableWithoutConfUsesTheUsersConfig",
     Env("/home/op/tlm/", true, false),
     {},
     {},
     {},
     "/home/op/.config/tlm-decoder/conf.ini",
     "/home/op/tlm/",
     "/home/op/tlm/"},
    {"Installed",
     Env("/usr/bin/", false, false),
     {},
     {},
     {},
     "/home/op/.config/tlm-decoder/conf.ini",
     "/home/op/.local/share/tlm-decoder/",
     "/home/op/.local/share/tlm-decoder/"},
    {"InstalledRunByRootStaysOutOfUsr",
     Env("/usr/local/bin/", true, false),
     {},
     {},
     {},
     "/home/op/.config/tlm-decoder/conf.ini",
     "/home/op/.local/share/tlm-decoder/",
     "/home/op/.local/share/tlm-decoder/"},
    {"NotWritableOutsideUsr",
     Env("/opt/tlm/", false, true),
     {},
     {},
     {},
     "/opt/tlm/conf.ini",
     "/home/op/.local/share/tlm-decoder/",
     "/home/op/.local/share/tlm-decoder/"},
    {"OptionsWin", Env("/usr/bin/", false, false), "/etc/tlm.ini", "/srv/caps", "/ignored",
     "/etc/tlm.ini", "/srv/caps/", "/home/op/.local/share/tlm-decoder/"},
    {"CapturePathKey",
     Env("/home/op/tlm/", true, true),
     {},
     {},
     "/srv/caps/",
     "/home/op/tlm/conf.ini",
     "/srv/caps/",
     "/home/op/tlm/"},
    {"NoHomeKnownFallsBackToTheProgramFolder",
     {"/usr/bin/", false, false, "", ""},
     {},
     {},
     {},
     "/usr/bin/conf.ini",
     "/usr/bin/",
     "/usr/bin/"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FolderRule, testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FolderRule, ImagePathIsKeptAsWritten) {
  EXPECT_EQ(settings::ScreenshotFolder(Env("/usr/bin/", false, false), "/home/op/Shots"),
            "/home/op/Shots");
}

struct EnvCase {
  const char* name;
  const char* xdg_config;  // nullptr: unset
  const char* xdg_data;
  const char* home;
  const char* config_home;
  const char* data_home;
};

class ProcessEnvironmentRule : public testing::TestWithParam<EnvCase> {
 protected:
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
};

TEST_P(ProcessEnvironmentRule, ReadsTheXdgVariablesWithTheirDefaults) {
  const char* saved_home = std::getenv("HOME");
  const std::string home_before = saved_home != nullptr ? saved_home : "";
  Set("XDG_CONFIG_HOME", GetParam().xdg_config);
  Set("XDG_DATA_HOME", GetParam().xdg_data);
  Set("HOME", GetParam().home);
  const settings::Environment env = settings::ProcessEnvironment("/usr/bin");
  Set("HOME", home_before.c_str());
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(env.program_folder, "/usr/bin/");
  EXPECT_EQ(env.config_home, GetParam().config_home);
  EXPECT_EQ(env.data_home, GetParam().data_home);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessEnvironmentRule,
                         testing::Values(EnvCase{"Unset", nullptr, nullptr, "/home/op",
                                                 "/home/op/.config", "/home/op/.local/share"},
                                         EnvCase{"Set", "/cfg", "/data", "/home/op", "/cfg",
                                                 "/data"},
                                         EnvCase{"RelativeIsIgnored", "cfg", "data", "/home/op/",
                                                 "/home/op/.config", "/home/op/.local/share"},
                                         EnvCase{"NoHome", nullptr, nullptr, nullptr, "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Configuration, CapturePathKeyIsRead) {
  EXPECT_EQ(settings::ParseConfiguration("capture_path = /srv/My Caps\r\n").capture_path,
            "/srv/My Caps");
}

}  // namespace
