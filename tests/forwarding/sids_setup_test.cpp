#include "forwarding/sids_setup.hpp"

#include <gtest/gtest.h>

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
  EXPECT_EQ(forwarding::LoggedUrl("http://h/a@b"), "http://h/a@b");
}

}  // namespace
