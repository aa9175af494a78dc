#include "forwarding/sids_setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

settings::SidsKeys Station() {
  settings::SidsKeys keys;
  keys.callsign = "DL1ABC";
  keys.latitude = "48.15";
  keys.longitude = "11.58";
  keys.norad_peliko5 = "99001";
  keys.norad_orvanix = "99002";
  return keys;
}

struct PositionCase {
  const char* text;
  char positive;
  char negative;
  double limit;
  std::optional<std::string> form;
};

class Positions : public testing::TestWithParam<PositionCase> {};

TEST_P(Positions, TakeTheHemisphereLetterOfTheirSign) {
  const PositionCase& c = GetParam();
  EXPECT_EQ(forwarding::HemisphereDegrees(c.text, c.positive, c.negative, c.limit), c.form)
      << c.text;
}

const PositionCase kPositions[] = {
    {"48.15", 'N', 'S', 90, "48.15N"},      {"-48.15", 'N', 'S', 90, "48.15S"},
    {"+11.58", 'E', 'W', 180, "11.58E"},    {"-11.580", 'E', 'W', 180, "11.580W"},
    {"-0.0", 'E', 'W', 180, "0.0E"},        {"180", 'E', 'W', 180, "180E"},
    {"90.5", 'N', 'S', 90, std::nullopt},   {"48,15", 'N', 'S', 90, std::nullopt},
    {"48.", 'N', 'S', 90, std::nullopt},    {".5", 'N', 'S', 90, std::nullopt},
    {"48.15N", 'N', 'S', 90, std::nullopt}, {"", 'N', 'S', 90, std::nullopt},
    {"--1", 'N', 'S', 90, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, Positions, testing::ValuesIn(kPositions));

TEST(SidsSetup, CompleteStationWithDefaultServer) {
  const forwarding::SidsSetup setup = forwarding::SetUpSids(Station());
  EXPECT_EQ(setup.problem, "");
  EXPECT_TRUE(setup.notices.empty());
  EXPECT_EQ(setup.servers, std::vector<std::string>{"https://db.satnogs.org/api/telemetry/"});
  EXPECT_EQ(setup.station.callsign, "DL1ABC");
  EXPECT_EQ(setup.station.latitude, "48.15N");
  EXPECT_EQ(setup.station.longitude, "11.58E");
  EXPECT_EQ(forwarding::NoradIdOf(setup, "PELIKO-5"), 99001U);
  EXPECT_EQ(forwarding::NoradIdOf(setup, "ORVANIX"), 99002U);
  EXPECT_EQ(forwarding::NoradIdOf(setup, ""), std::nullopt);
}

struct SetupCase {
  const char* name;
  std::function<void(settings::SidsKeys&)> change;
  std::string problem;
  std::vector<std::string> notices;
  friend void PrintTo(const SetupCase& c, std::ostream* out) { *out << c.name; }
};

class SetupValues : public testing::TestWithParam<SetupCase> {};

TEST_P(SetupValues, NameWhatCannotBeUsed) {
  settings::SidsKeys keys = Station();
  GetParam().change(keys);
  const forwarding::SidsSetup setup = forwarding::SetUpSids(keys);
  EXPECT_EQ(setup.problem, GetParam().problem);
  EXPECT_EQ(setup.notices, GetParam().notices);
}

const SetupCase kSetups[] = {
    {"NoCallsign", [](auto& k) { k.callsign.reset(); }, "conf.ini sets no CALLSIGN", {}},
    {"NoLatitude", [](auto& k) { k.latitude.reset(); }, "conf.ini sets no LATITUDE", {}},
    {"LongitudeNotDegrees",
     [](auto& k) { k.longitude = "11.58E"; },
     "LONGITUDE=11.58E is not decimal degrees within +-180",
     {}},
    {"OtherSchemeRefusedHttpKept",
     [](auto& k) {
       k.urls = {"ftp://db.example/", "HTTP://127.0.0.1:8080/sids", "file:///etc/passwd"};
     },
     "",
     {"SiDS: SIDS_URL ftp://db.example/ is not an http:// or https:// URL; not used",
      "SiDS: SIDS_URL file:///etc/passwd is not an http:// or https:// URL; not used"}},
    {"OnlyRefusedServers",
     [](auto& k) { k.urls = {"https:///path"}; },
     "no usable SIDS_URL",
     {"SiDS: SIDS_URL https:///path names no host; not used"}},
    {"CatalogueNumberNotANumber",
     [](auto& k) { k.norad_orvanix = "99O02"; },
     "",
     {"SiDS: NORAD_ORVANIX=99O02 is not a catalogue number; that satellite is not forwarded"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SetupValues, testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SidsSetup, SeveralServersKeepTheirOrder) {
  settings::SidsKeys keys = Station();
  keys.urls = {"https://b.example/x", "http://a.example/y"};
  EXPECT_EQ(forwarding::SetUpSids(keys).servers, keys.urls);
}

TEST(SidsSetup, LogLinesNameTheHostNeverAPassword) {
  EXPECT_EQ(forwarding::ServerName("https://user:secret@db.example:8443/api?k=v"),
            "db.example:8443");
  EXPECT_EQ(forwarding::ServerName("http://127.0.0.1:8080"), "127.0.0.1:8080");
  EXPECT_EQ(forwarding::LoggedUrl("https://user:secret@db.example:8443/api?k=v"),
            "https://db.example:8443/api?k=v");
  EXPECT_EQ(forwarding::LoggedUrl("ftp://u:p@x/"), "ftp://x/");
  // An "@" after the host could as well end a password holding "/": what comes before it is
  // never shown (and the URL is refused, see below).
  EXPECT_EQ(forwarding::LoggedUrl("http://h/a@b"), "http://b");
}

struct SecretCase {
  const char* url;
  const char* secret;  // never in anything shown
  const char* shown;   // LoggedUrl
  const char* host;    // ServerName
};

class Secrets : public testing::TestWithParam<SecretCase> {};

// Whatever a user name or password holds, neither the URL as shown nor the host name, nor the
// notice of a refused or repeated SIDS_URL holds it; control characters come out escaped.
TEST_P(Secrets, NeverAppearInWhatIsShown) {
  const SecretCase& c = GetParam();
  EXPECT_EQ(forwarding::LoggedUrl(c.url), c.shown);
  EXPECT_EQ(forwarding::ServerName(c.url), c.host);
  settings::SidsKeys keys = Station();
  keys.urls = {c.url, c.url};
  const forwarding::SidsSetup setup = forwarding::SetUpSids(keys);
  ASSERT_FALSE(setup.notices.empty());
  for (const std::string& notice : setup.notices) {
    EXPECT_EQ(notice.find(c.secret), std::string::npos) << notice;
    EXPECT_TRUE(std::none_of(notice.begin(), notice.end(), [](char ch) {
      return static_cast<unsigned char>(ch) < 0x20;
    })) << notice;
  }
}

using namespace std::string_literals;
const SecretCase kSecrets[] = {
    {"https://u:plain@db.example/api/", "plain", "https://db.example/api/", "db.example"},
    {"https://u:pa/ss@db.example/api/", "pa/ss", "https://db.example/api/", "db.example"},
    {"https://u:p?w@db.example/api/", "p?w", "https://db.example/api/", "db.example"},
    {"https://u:p#w@db.example:8443/x", "p#w", "https://db.example:8443/x", "db.example:8443"},
    {"https://u:p@w@db.example/", "p@w", "https://db.example/", "db.example"},
    {"https://u:p/a?b#c@@db.example/", "p/a?b#c", "https://db.example/", "db.example"},
    {"https://u:\x01\x1b[2Jsec@db.example/\r\nx", "sec", "https://db.example/\\x0D\\x0Ax",
     "db.example"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Secrets, testing::ValuesIn(kSecrets));

TEST(SidsSetup, ControlCharactersInValuesAreEscapedInTheNotices) {
  settings::SidsKeys keys = Station();
  keys.urls = {"https://db.example/\0x"s};
  keys.norad_orvanix = "99\r\n002";
  keys.longitude = "1\x1b[2J";
  const forwarding::SidsSetup setup = forwarding::SetUpSids(keys);
  EXPECT_EQ(setup.notices,
            (std::vector<std::string>{
                "SiDS: SIDS_URL https://db.example/\\x00x holds a control character; not used",
                "SiDS: NORAD_ORVANIX=99\\x0D\\x0A002 is not a catalogue number; that satellite is "
                "not forwarded"}));
  EXPECT_EQ(setup.problem, "LONGITUDE=1\\x1B[2J is not decimal degrees within +-180");
}

TEST(SidsSetup, RepeatedServerIsUsedOnceWithANotice) {
  settings::SidsKeys keys = Station();
  keys.urls = {"https://db.example/api/", "http://b.example/", "https://db.example/api/",
               "HTTPS://DB.example/api/", "https://me:pw@db.example/api/"};
  const forwarding::SidsSetup setup = forwarding::SetUpSids(keys);
  EXPECT_EQ(setup.servers,
            (std::vector<std::string>{"https://db.example/api/", "http://b.example/"}));
  EXPECT_EQ(setup.notices.size(), 3U);
  for (const std::string& notice : setup.notices) {
    EXPECT_NE(notice.find("names a server already given"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("pw"), std::string::npos) << notice;
  }
  // A different path is another server.
  keys.urls = {"https://db.example/api/", "https://db.example/api2/"};
  EXPECT_EQ(forwarding::SetUpSids(keys).servers.size(), 2U);
}

}  // namespace
