#include "settings/satnogs_token.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_folder.hpp"

namespace {

struct CleanCase {
  const char* name;
  friend void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  std::string token;
  std::string error;
};

class SatnogsTokenCleanTest : public testing::TestWithParam<CleanCase> {};

TEST_P(SatnogsTokenCleanTest, BlanksAroundGoBlanksInsideAreRefused) {
  std::string error;
  EXPECT_EQ(settings::CleanSatnogsToken(GetParam().text, error), GetParam().token);
  EXPECT_EQ(error, GetParam().error);
}

constexpr char kInside[] = "the token holds a blank or a control character";

INSTANTIATE_TEST_SUITE_P(Cases, SatnogsTokenCleanTest,
                         testing::Values(CleanCase{"Plain", "0123abcd", "0123abcd", ""},
                                         CleanCase{"LineEndsAndBlanksAround", " \t0123abcd\r\n",
                                                   "0123abcd", ""},
                                         CleanCase{"Empty", " \n", "", ""},
                                         CleanCase{"TwoLines", "0123\nabcd\n", "", kInside},
                                         CleanCase{"BlankInside", "0123 abcd", "", kInside},
                                         CleanCase{"EscapeInside",
                                                   "0123\x1b"
                                                   "abcd",
                                                   "", kInside}),
                         [](const auto& info) { return std::string(info.param.name); });

mode_t Mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(SatnogsToken, KeptInAFileOnlyItsUserReadsAndReadBack) {
  test_support::TempFolder folder;
  const std::string path = folder.File("config/tlm-decoder/satnogs-db-token");
  EXPECT_EQ(settings::WriteSatnogsToken(path, " 0123abcd\n"), "");
  EXPECT_EQ(folder.Read(path), "0123abcd\n");
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Mode(folder.File("config/tlm-decoder")), 0700u);
  EXPECT_EQ(settings::ReadSatnogsToken(path).token, "0123abcd");
  // A file another program left readable is replaced by one that is not.
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ(settings::WriteSatnogsToken(path, "fedc"), "");
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(settings::ReadSatnogsToken(path).token, "fedc");
  // A token that cannot be sent leaves the kept one as it was.
  EXPECT_EQ(settings::WriteSatnogsToken(path, "a b"), kInside);
  EXPECT_EQ(settings::ReadSatnogsToken(path).token, "fedc");
}

TEST(SatnogsToken, PathIsInTheConfigFolderAndAMissingFileIsSaid) {
  settings::Environment env;
  EXPECT_EQ(settings::SatnogsTokenPath(env), "");
  env.config_home = "/home/op/.config";
  EXPECT_EQ(settings::SatnogsTokenPath(env), "/home/op/.config/tlm-decoder/satnogs-db-token");
  const settings::SatnogsToken missing = settings::ReadSatnogsToken("/nonexistent/token");
  EXPECT_TRUE(missing.missing);
  EXPECT_EQ(missing.token, "");
  EXPECT_EQ(missing.error, "No such file or directory");
}

}  // namespace
