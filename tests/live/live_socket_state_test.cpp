#include "sources/live_socket_state.hpp"

#include <gtest/gtest.h>

namespace {

struct StateCase {
  int state;
  const char* text;
  core::Rgb lamp;
  friend void PrintTo(const StateCase& c, std::ostream* os) { *os << "state " << c.state; }
};

class WinsockState : public testing::TestWithParam<StateCase> {};

TEST_P(WinsockState, GivesTextAndSetsLamp) {
  core::DisplayModel display;
  display.connection_lamp = {1, 2, 3};
  EXPECT_EQ(sources::ShowSocketState(display, GetParam().state), GetParam().text);
  EXPECT_EQ(display.connection_lamp, GetParam().lamp);
}

constexpr core::Rgb kUntouched{1, 2, 3};

INSTANTIATE_TEST_SUITE_P(
    Table, WinsockState,
    testing::Values(
        StateCase{0, "Closed", {192, 192, 192}}, StateCase{1, "Open", {255, 255, 0}},
        StateCase{2, "Listening", {255, 255, 0}}, StateCase{3, "Connection pending", {255, 255, 0}},
        StateCase{4, "Resolving host", {255, 255, 0}}, StateCase{5, "Host resolved", {255, 255, 0}},
        StateCase{6, "Connecting", {255, 255, 0}}, StateCase{7, "Connected", {0, 255, 0}},
        StateCase{8, "Peer is closing the connection", {255, 255, 0}},
        StateCase{9, "Error", {255, 0, 0}}, StateCase{10, "", kUntouched},
        StateCase{-1, "", kUntouched}, StateCase{255, "", kUntouched}));

}  // namespace
