#pragma once
// conf.ini, read once at start (which file: folders.hpp): lines of key "=" value. Keys match
// in any case; a line that is empty, starts with "#" in its very first column, holds no "=",
// names an unknown key or gives a port that is not 0..65535 has no effect. The last line of a
// key wins. Plain C++, so the rules are tested without a window.
//   IMAGE_PATH = /home/op/Shots/   => ImagePath "/home/op/Shots/" (the case of a path matters)
//   tcp_server=localhost           => host "LOCALHOST", ConnectionText "[LOCALHOST:]"
//   TCP_PORT=8001                  => port 8001, ConnectionText "[LOCALHOST:8001]"
//   SCREENSHOT=no                  => ScreenshotButton hidden ("yes" in any case shows it)
//   CAPTURE_PATH=/srv/captures     => daily captures in /srv/captures/ (see folders.hpp)
//   MIN_FREE_MB=1024               => capturing pauses below 1024 MB free (default 512)
//   FOREIGN_CAPTURE_MB=16          => at most 16 MB a day of other stations' frames (default 64)
//   SIDS_SUBMIT=yes                => beacons are forwarded to SiDS servers (forwarding/)
//   SIDS_URL=http://a/ SIDS_URL=https://b/  => two servers: every SIDS_URL line counts
//   CALLSIGN=dl1abc                => "DL1ABC"; LATITUDE, LONGITUDE, NORAD_* kept as written

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/capture_guard.hpp"

namespace settings {

// Where the live client connects; the socket reads it. An empty host means none was set.
struct KissServer {
  std::string host;
  std::optional<std::uint16_t> port;
};

// Forwarding to SiDS servers as conf.ini sets it; forwarding/sids_setup.hpp checks the values
// and says what is wrong with them, so they are kept here as they were written.
struct SidsKeys {
  bool submit = false;            // SIDS_SUBMIT=YES in any case
  std::vector<std::string> urls;  // every SIDS_URL line in order; none means the default
  std::optional<std::string> callsign;
  std::optional<std::string> latitude;
  std::optional<std::string> longitude;
  std::optional<std::string> norad_peliko5;
  std::optional<std::string> norad_orvanix;
};

// What conf.ini set; an empty optional means its key never took effect.
struct Configuration {
  std::optional<std::string> image_path;
  KissServer server;
  std::optional<std::string> connection_text;
  std::optional<bool> screenshot_visible;
  std::optional<std::string> capture_path;
  std::optional<std::uint64_t> min_free_mb;
  std::optional<std::uint64_t> foreign_capture_mb;
  SidsKeys sids;
};

inline constexpr std::string_view kConfigurationFileName = "conf.ini";

Configuration ParseConfiguration(std::string_view text);

// The capture guard's limits that conf.ini sets, the defaults for what it does not.
sources::CaptureLimits CaptureLimitsOf(const Configuration& config);

// conf.ini is a few lines; anything larger is not one.
inline constexpr std::size_t kConfigurationLimit = 64 * 1024;

// `folder` ends with "/". A file that is missing or cannot be read is the same as an empty one.
Configuration ReadConfigurationFile(const std::string& folder);
// The same for the file at `path`; `error` (when given) receives why it could not be read: one
// that is not a regular file (never waited on), one over the limit, or, when `must_exist`
// (a file named on the command line), a missing one. A missing conf.ini of the usual places is
// the same as an empty one.
Configuration ReadConfigurationPath(const std::string& path, std::string* error = nullptr,
                                    bool must_exist = false);

}  // namespace settings
