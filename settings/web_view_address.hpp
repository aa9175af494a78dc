#pragma once
// Where the web view may listen: on this machine only (a loopback address) anyone may read it,
// on any other address only with HTTP_TOKEN set, so that a station is never opened to its
// network by mistake. The window and the recorder both ask this before they serve.
//   HTTP_ADDRESS=127.0.0.1                  => ""  (127.0.0.0/8, ::1 and "localhost" alike)
//   HTTP_ADDRESS=0.0.0.0, no HTTP_TOKEN     => "the web view on 0.0.0.0 needs HTTP_TOKEN: ..."
//   HTTP_ADDRESS=0.0.0.0, HTTP_TOKEN=s3cret => ""

#include <string>
#include <string_view>

#include "settings/configuration.hpp"

namespace settings {

// 127.0.0.0/8, ::1, ::ffff:127.x.y.z or "localhost" in any case.
bool IsLoopbackAddress(std::string_view address);

// "" when the web view is off or may listen where conf.ini says; else why it must not.
std::string WebViewAddressProblem(const Configuration& config);

}  // namespace settings
