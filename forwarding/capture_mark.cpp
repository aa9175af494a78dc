#include "forwarding/capture_mark.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

#include "core/quiet_platform.hpp"
#include "forwarding/line_protocol.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/kiss_format.hpp"
#include "sources/live_frame_handler.hpp"

namespace forwarding {

namespace {

constexpr std::string_view kHeader =
    "# tlm-decoder capture mark: every beacon received up to this time is queued or delivered\n";

constexpr std::int64_t kNoStamp = std::numeric_limits<std::int64_t>::min();

std::string MarkPath(const std::string& journal_path) { return journal_path + ".mark"; }

// "2022-07-20" of a unix time in ms.
std::string UtcDay(std::int64_t unix_ms) {
  const std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
  return day;
}

// The day's captures from `first_day` on, oldest first: "YYYY-MM-DD_SATELLITE.kss".
std::vector<std::string> CapturesFrom(const std::string& folder, const std::string& first_day) {
  std::vector<std::string> paths;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 16 || name[10] != '_' || !name.ends_with(".kss")) continue;
    if (name.substr(0, 10) >= first_day) paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

std::optional<std::int64_t> ReadCaptureMark(const std::string& journal_path) {
  std::ifstream in(MarkPath(journal_path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec == std::errc() && end == line.data() + line.size()) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

bool WriteCaptureMark(const std::string& journal_path, std::int64_t unix_ms) {
  const std::string path = MarkPath(journal_path);
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = std::string(kHeader) + std::to_string(unix_ms) + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::optional<std::int64_t> StartCaptureMark(const std::string& journal_path) {
  const std::optional<std::int64_t> mark = ReadCaptureMark(journal_path);
  if (!mark) {
    WriteCaptureMark(journal_path, std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
  }
  return mark;
}

std::size_t ReplayCaptures(const std::string& capture_folder, std::int64_t after_unix_ms,
                           const CapturedBeacon& visit) {
  std::size_t visited = 0;
  // One session for every file, so that what `visit` keeps of it (an export format reads its
  // date format and receivers) stays valid from one file to the next.
  core::QuietPlatform platform;
  core::Session session(platform);
  for (const std::string& path : CapturesFrom(capture_folder, UtcDay(after_unix_ms))) {
    core::ResetRecords(session);
    sources::ReadKissFile(session, path);
    const int count = session.RecordCount();
    for (int n = 1; n <= count; ++n) {
      const core::TelemetryRecord& record = *session.records.Slot(n);
      const std::optional<std::int64_t> unix_ms = RecordUnixMs(record, session.date_format);
      if (!unix_ms || *unix_ms <= after_unix_ms) continue;
      visit(session, record, *unix_ms);
      ++visited;
    }
  }
  return visited;
}

std::size_t ReplayCapturedFrames(const std::string& capture_folder, std::int64_t after_unix_ms,
                                 const CapturedFrame& visit) {
  std::size_t visited = 0;
  for (const std::string& path : CapturesFrom(capture_folder, UtcDay(after_unix_ms))) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string satellite = name.substr(11, name.size() - 11 - 4);
    if (satellite.empty()) continue;  // other stations' frames: never forwarded
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The time of the frame that follows; none yet. (A plain value: GCC takes an optional
    // captured by reference in the lambda for one that may be read uninitialised.)
    std::int64_t stamp = kNoStamp;
    std::string frame;
    sources::ForEachKissPiece(bytes, [&](std::string_view piece) {
      if (piece.empty()) return;  // between the FENDs that end one frame and open the next
      frame.clear();
      sources::KissUnescapeAppend(piece, frame);
      if (sources::IsTimestampFrame(frame)) {
        stamp = kNoStamp;
        if (const auto text = sources::TextTimestamp(frame)) {
          // "2022-07-20 10:11:12.005 UTC" => "2022-07-20T10:11:12.005Z"
          std::string iso(text->substr(0, 23));
          if (iso.size() == 23) iso[10] = 'T';
          stamp = IsoTimeToUnixMs(iso + "Z").value_or(kNoStamp);
        } else if (const auto count = sources::NumericTimestamp(frame)) {
          stamp = static_cast<std::int64_t>(*count);
        }
        return;
      }
      if (stamp != kNoStamp && stamp > after_unix_ms && sources::IsBeaconFrame(frame)) {
        visit(satellite, stamp, sources::LiveFrameText(piece));
        ++visited;
      }
      stamp = kNoStamp;
    });
  }
  return visited;
}

}  // namespace forwarding
