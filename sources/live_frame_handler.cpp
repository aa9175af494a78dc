#include "sources/live_frame_handler.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/field_readers.hpp"
#include "sources/clock.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/kiss_format.hpp"

namespace sources {

namespace {

std::string ErrnoText(int error) {
  return error != 0 ? std::strerror(error) : std::string("write failed");
}

// Appends the timestamp frame and the raw frame to the capture, creating it when missing and
// never truncating it. Gives the reason when something could not be written.
std::optional<std::string> AppendToCapture(core::Session& session, const std::string& path,
                                           std::string_view raw_frame) {
  // The user's data folder of an installed copy may not exist yet: it is made on demand.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) {
    std::error_code ignored;  // a folder that cannot be made shows as the open's failure
    std::filesystem::create_directories(folder, ignored);
  }
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  const int open_error = errno;
  // The timestamp is written (and CurrentRxTime set) even when the file did not open, so the
  // session ends up the same whether or not the capture could be written.
  WriteKissTimestamp(session, out);
  out.write(raw_frame.data(), static_cast<std::streamsize>(raw_frame.size()));
  if (!out.is_open()) return ErrnoText(open_error);
  errno = 0;
  out.close();
  if (!out) return ErrnoText(errno);
  return std::nullopt;
}

}  // namespace

std::string LiveFrameText(std::string_view raw_frame) {
  std::string without_fends;
  without_fends.reserve(raw_frame.size());
  std::copy_if(raw_frame.begin(), raw_frame.end(), std::back_inserter(without_fends),
               [](char c) { return c != kFend; });
  std::string text = KissUnescape(without_fends);
  if (!text.empty()) text.erase(0, 1);
  return text;
}

std::string LiveCapturePath(std::string_view program_folder, std::string_view utc_stamp,
                            std::string_view satellite_name) {
  std::string path(program_folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += utc_stamp.substr(0, 10);
  path += '_';
  path += satellite_name;
  path += ".kss";
  return path;
}

LiveFrameOutcome HandleLiveFrame(core::Session& session, std::string_view raw_frame,
                                 const std::string& capture_folder, CaptureGuard* guard) {
  LiveFrameOutcome outcome;
  const std::string text = LiveFrameText(raw_frame);
  if (text.size() < kLiveMinimumLength) return outcome;
  outcome.handled = true;

  session.current_rx_time = UtcStamp(session.platform);
  session.frame_buffer.Store(
      1, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  session.display.frame_log.AppendKeptFrame(session.current_rx_time, text);

  if (text.size() == kLiveBeaconLength) outcome.decoded = core::DecodeFrameGuarded(session);
  core::RedrawChart(session);

  const std::string stamp = UtcStamp(session.platform);
  outcome.capture_path = LiveCapturePath(capture_folder, stamp, session.display.satellite_name);
  std::optional<std::string> failure;
  if (guard != nullptr) {
    const CaptureGuard::Verdict verdict =
        guard->Check(session.platform, capture_folder, std::string_view(stamp).substr(0, 10),
                     !outcome.decoded, raw_frame.size());
    if (!verdict.notice.empty()) session.display.frame_log.Append(verdict.notice + "\r\n");
    if (!verdict.store) {
      failure = verdict.reason;
      // The session ends up as after a write, whether or not the frame was stored.
      session.current_rx_time = UtcStamp(session.platform) + " UTC";
    }
  }
  if (!failure) failure = AppendToCapture(session, outcome.capture_path, raw_frame);
  outcome.captured = !failure;
  const std::string count = std::to_string(raw_frame.size());
  session.display.status_line =
      failure ? count + " bytes could not be added to " + outcome.capture_path + ": " + *failure
              : count + " bytes has been added to " + outcome.capture_path;
  return outcome;
}

}  // namespace sources
