#include "settings/folders.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "settings/configuration.hpp"
#include "tests/support/temp_folder.hpp"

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

settings::Environment Env(std::string program, bool writable, bool conf_beside,
                          bool marker = false) {
  return {std::move(program),     writable, conf_beside, marker, "/home/op/.config",
          "/home/op/.local/share"};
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
    {"WritableFolderWithoutConfIsNotPortable",
     Env("/home/op/tlm/", true, false),
     {},
     {},
     {},
     "/home/op/.config/tlm-decoder/conf.ini",
     "/home/op/.local/share/tlm-decoder/",
     "/home/op/.local/share/tlm-decoder/"},
    {"MarkerMakesAFolderPortable",
     Env("/home/op/tlm/", true, false, true),
     {},
     {},
     {},
     "/home/op/tlm/conf.ini",
     "/home/op/tlm/",
     "/home/op/tlm/"},
    {"InstalledWithLocalPrefix",
     Env("/home/op/.local/bin/", true, false),
     {},
     {},
     {},
     "/home/op/.config/tlm-decoder/conf.ini",
     "/home/op/.local/share/tlm-decoder/",
     "/home/op/.local/share/tlm-decoder/"},
    {"ConfInABinFolderIsReadButNoDataGoesThere",
     Env("/home/op/.local/bin/", true, true),
     {},
     {},
     {},
     "/home/op/.local/bin/conf.ini",
     "/home/op/.local/share/tlm-decoder/",
     "/home/op/.local/share/tlm-decoder/"},
    {"BuildTree",
     Env("/src/tlm/build/bin/", true, false, true),
     {},
     {},
     {},
     "/src/tlm/build/bin/conf.ini",
     "/home/op/.local/share/tlm-decoder/",
     "/home/op/.local/share/tlm-decoder/"},
    {"ConfInASystemFolderKeepsDataOut",
     Env("/usr/local/lib/tlm/", true, true),
     {},
     {},
     {},
     "/usr/local/lib/tlm/conf.ini",
     "/home/op/.local/share/tlm-decoder/",
     "/home/op/.local/share/tlm-decoder/"},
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
    {"NoHomeKnownGivesNoDataFolder",
     {"/usr/bin/", true, false, false, "", ""},
     {},
     {},
     {},
     "/usr/bin/conf.ini",
     "",
     ""},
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

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessEnvironmentRule,
    testing::Values(EnvCase{"Unset", nullptr, nullptr, "/home/op", "/home/op/.config",
                            "/home/op/.local/share"},
                    EnvCase{"Set", "/cfg", "/data", "/home/op", "/cfg", "/data"},
                    EnvCase{"RelativeIsIgnored", "cfg", "data", "/home/op/", "/home/op/.config",
                            "/home/op/.local/share"},
                    EnvCase{"HomeAlsoFromXdg", "/cfg", "/data", nullptr, "/cfg", "/data"}),
    [](const auto& info) { return std::string(info.param.name); });

// A service started with a bare environment (HOME unset, or not a path) still finds its
// user's folders, through the password database, never the program folder.
TEST(HomeFolder, WithoutHomeTheUsersEntryIsRead) {
  const char* saved_home = std::getenv("HOME");
  const std::string home_before = saved_home != nullptr ? saved_home : "";
  struct passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const std::string expected = entry->pw_dir;
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    if (home == nullptr) {
      ::unsetenv("HOME");
    } else {
      ::setenv("HOME", home, 1);
    }
    EXPECT_EQ(settings::HomeFolder(), expected);
    const settings::Environment env = settings::ProcessEnvironment("/usr/bin");
    EXPECT_EQ(env.data_home, expected + "/.local/share");
    EXPECT_EQ(settings::CaptureFolder(env, std::nullopt, std::nullopt),
              expected + "/.local/share/tlm-decoder/");
  }
  ::setenv("HOME", home_before.c_str(), 1);
}

struct DataFolderCase {
  const char* folder;
  bool allowed;
};

TEST(DataFolder, NeverASystemFolderNorABinFolder) {
  const DataFolderCase cases[] = {
      {"/home/op/tlm/", true},  {"/srv/caps/", true},       {"/opt/tlm/", true},
      {"/usr/bin/", false},     {"/usr/local/bin/", false}, {"/usr/share/x/", false},
      {"/bin/", false},         {"/etc/tlm/", false},       {"/", false},
      {"/home/op/bin/", false}, {"/src/build/bin", false},  {"/home/op/binaries/", true},
  };
  for (const DataFolderCase& c : cases) {
    EXPECT_EQ(settings::IsDataFolderAllowed(c.folder), c.allowed) << c.folder;
  }
}

// The real program folder's marker and conf.ini are found on disk.
TEST(ProcessEnvironment, FindsTheMarkerAndConfIniBesideTheProgram) {
  test_support::TempFolder folder;
  const std::string program = folder.Folder() + "/";
  EXPECT_FALSE(settings::IsPortableCopy(settings::ProcessEnvironment(program)));
  folder.Write(settings::kPortableMarker, "");
  settings::Environment env = settings::ProcessEnvironment(program);
  EXPECT_TRUE(env.portable_marker);
  EXPECT_FALSE(env.conf_ini_beside_program);
  EXPECT_EQ(settings::CaptureFolder(env, std::nullopt, std::nullopt), program);
  folder.Write("conf.ini", "");
  env = settings::ProcessEnvironment(program);
  EXPECT_TRUE(env.conf_ini_beside_program);
}

TEST(Configuration, CapturePathKeyIsRead) {
  EXPECT_EQ(settings::ParseConfiguration("capture_path = /srv/My Caps\r\n").capture_path,
            "/srv/My Caps");
}

}  // namespace
