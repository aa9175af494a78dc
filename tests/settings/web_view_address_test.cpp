#include "settings/web_view_address.hpp"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
  const char* address;
  bool loopback;
};

std::ostream& operator<<(std::ostream& out, const AddressCase& c) { return out << c.address; }

class LoopbackAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(LoopbackAddress, OnlyThisMachineIsLoopback) {
  EXPECT_EQ(settings::IsLoopbackAddress(GetParam().address), GetParam().loopback);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LoopbackAddress,
    testing::Values(AddressCase{"127.0.0.1", true}, AddressCase{"127.255.10.2", true},
                    AddressCase{"::1", true}, AddressCase{"::ffff:127.0.0.1", true},
                    AddressCase{"localhost", true}, AddressCase{"LocalHost", true},
                    AddressCase{"0.0.0.0", false}, AddressCase{"::", false},
                    AddressCase{"128.0.0.1", false}, AddressCase{"126.255.255.255", false},
                    AddressCase{"192.168.1.20", false}, AddressCase{"::ffff:192.168.1.20", false},
                    AddressCase{"::2", false}, AddressCase{"localhost.example.org", false},
                    AddressCase{"127.0.0.1.example.org", false}, AddressCase{"", false}));

struct ProblemCase {
  const char* conf_ini;
  const char* problem;  // "" when the web view may listen there
};

std::ostream& operator<<(std::ostream& out, const ProblemCase& c) { return out << c.conf_ini; }

class WebViewAddress : public testing::TestWithParam<ProblemCase> {};

TEST_P(WebViewAddress, AnAddressOpenToTheNetworkNeedsTheToken) {
  const settings::Configuration config = settings::ParseConfiguration(GetParam().conf_ini);
  EXPECT_EQ(settings::WebViewAddressProblem(config), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WebViewAddress,
    testing::Values(
        ProblemCase{"HTTP_PORT=8080\n", ""}, ProblemCase{"HTTP_PORT=8080\nHTTP_ADDRESS=::1\n", ""},
        ProblemCase{"HTTP_ADDRESS=0.0.0.0\n", ""},  // the view is off without a port
        ProblemCase{"HTTP_PORT=8080\nHTTP_ADDRESS=0.0.0.0\nHTTP_TOKEN=s3cret\n", ""},
        ProblemCase{"HTTP_PORT=8080\nHTTP_ADDRESS=0.0.0.0\n",
                    "the web view on 0.0.0.0 needs HTTP_TOKEN: set HTTP_TOKEN in conf.ini, or "
                    "serve on 127.0.0.1 only (HTTP_ADDRESS)"},
        ProblemCase{"HTTP_PORT=8080\nHTTP_ADDRESS=192.168.1.20\nHTTP_TOKEN=\n",
                    "the web view on 192.168.1.20 needs HTTP_TOKEN: set HTTP_TOKEN in conf.ini, or "
                    "serve on 127.0.0.1 only (HTTP_ADDRESS)"}));

}  // namespace
