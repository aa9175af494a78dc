#include "sources/live_socket_state.hpp"

#include <array>
#include <string_view>

namespace sources {

namespace {

struct StateLook {
  std::string_view text;
  core::Rgb lamp;
};

constexpr std::array<StateLook, 10> kStateLooks{{
    {"Closed", core::kLightGrey},
    {"Open", core::kLampYellow},
    {"Listening", core::kLampYellow},
    {"Connection pending", core::kLampYellow},
    {"Resolving host", core::kLampYellow},
    {"Host resolved", core::kLampYellow},
    {"Connecting", core::kLampYellow},
    {"Connected", core::kLampGreen},
    {"Peer is closing the connection", core::kLampYellow},
    {"Error", core::kLampRed},
}};

bool Known(int state) { return state >= 0 && state < static_cast<int>(kStateLooks.size()); }

}  // namespace

std::string SocketStateText(int state) {
  return Known(state) ? std::string(kStateLooks[static_cast<std::size_t>(state)].text)
                      : std::string();
}

std::string ShowSocketState(core::DisplayModel& display, int state) {
  if (!Known(state)) return {};
  display.connection_lamp = kStateLooks[static_cast<std::size_t>(state)].lamp;
  return SocketStateText(state);
}

}  // namespace sources
