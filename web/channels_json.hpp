#pragma once
// /api/channels: the 34 channels in channel order with their captions (the keys of /api/latest
// and the channel parameter of /api/series), units ("" for none) and whether the channel is
// coded (its values are names, its series the codes).
//   {"channels": [{"name": "OBDH Temperature", "unit": "C", "coded": false}, ...]}

#include <string>

namespace web {

std::string ChannelsJson();

}  // namespace web
