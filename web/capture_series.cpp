#include "web/capture_series.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "sources/byte_file.hpp"
#include "sources/chunked_file.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/satnogs_csv.hpp"
#include "sources/stream_log.hpp"
#include "web/web_time.hpp"

namespace web {

namespace {

// "2022-07-20": the UTC day of a time, as the capture names begin.
std::string DayOf(std::int64_t unix_ms) { return IsoTime(unix_ms).substr(0, 10); }

// The mirror's folder in the capture folder (headless/satnogs_sync.hpp names it too).
constexpr std::string_view kMirrorFolder = "satnogs";

// FNV-1a over the frame of a decoded beacon: FrameBuffer from index 1, the beacon's length.
std::uint64_t FrameHash(const core::FrameBuffer& buffer) {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto& bytes = buffer.Bytes();
  for (std::size_t i = 1; i <= sources::kSatnogsBeaconLength; ++i) {
    hash = (hash ^ bytes[i]) * 1099511628211ULL;
  }
  return hash;
}

// Closes the descriptor however the reading ends.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

CaptureSeries::CaptureSeries(std::string folder, const core::RegionalDateFormat& date_format,
                             std::size_t kept_beacons)
    : folder_(std::move(folder)), most_kept_(kept_beacons), reader_(platform_, date_format) {
  reader_.records.KeepNewestOnly();
  reader_.display.batch_running = true;
}

std::vector<std::string> CaptureSeries::MirrorFilesOf(const SeriesQuery& query) const {
  const std::string first_day = DayOf(query.span.from_ms);
  const std::string last_day = DayOf(query.span.to_ms);
  std::vector<std::string> paths;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder_ + "/" + std::string(kMirrorFolder), error),
       end;
       !error && it != end; it.increment(error)) {
    // satnogs-<NORAD>-yyyy-MM-dd.csv
    const std::string name = it->path().filename().string();
    if (!name.starts_with("satnogs-") || !name.ends_with(".csv") || name.size() < 23) continue;
    const std::string day = name.substr(name.size() - 14, 10);
    if (day >= first_day && day <= last_day) paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The beacon the reader decoded last, kept when its time names a moment.
void CaptureSeries::Keep(DayFile& file) {
  const core::TelemetryRecord& record = *reader_.records.Slot(1);
  const std::optional<std::int64_t> ms = ReceptionMs(record.rx_time.view(), reader_.date_format);
  if (!ms) return;  // a beacon whose time names no moment is in no span
  file.times.push_back(*ms);
  file.satellites.push_back(record.satellite);
  file.values.push_back(record.values);
  file.frames.push_back(FrameHash(reader_.frame_buffer));
}

void CaptureSeries::ReadMirrorDay(int fd, std::uint64_t size, DayFile& file) {
  std::string text(size, '\0');
  std::size_t got = 0;
  if (!sources::ReadFileAt(fd, 0, text.data(), text.size(), got).empty()) return;
  text.resize(got);
  // A line still being written (no LF yet) waits for the next reading.
  text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  sources::StreamLog no_log;
  sources::SatnogsLineTaker taker(reader_, no_log, [&] { Keep(file); });
  std::size_t place = 0;
  for (const std::string_view line : sources::SplitExportLines(text)) {
    if (sources::StartsWithSatnogsTime(line) && line.size() <= sources::kSatnogsLineLimit) {
      taker.Take(line, ++place);
    }
  }
  kept_beacons_ += file.times.size();
  file.size = text.size();
}

std::vector<std::string> CaptureSeries::FilesOf(const SeriesQuery& query) const {
  const std::string suffix = "_" + std::string(core::SatelliteText(query.satellite)) + ".kss";
  const std::string first_day = DayOf(query.span.from_ms);
  const std::string last_day = DayOf(query.span.to_ms);
  std::vector<std::string> paths;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() != 10 + suffix.size() || !name.ends_with(suffix)) continue;
    const std::string day = name.substr(0, 10);
    if (day >= first_day && day <= last_day) paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

void CaptureSeries::ReadAppended(int fd, std::uint64_t size, DayFile& file) {
  std::string bytes(size - file.resume_at, '\0');
  std::size_t got = 0;
  if (!sources::ReadFileAt(fd, file.resume_at, bytes.data(), bytes.size(), got).empty()) return;
  bytes.resize(got);
  // Up to the last FEND: what follows it may be a frame still being written.
  const std::size_t last_fend = bytes.rfind(sources::kFend);
  if (last_fend == std::string::npos) return;
  reader_.current_rx_time = file.rx_time;
  sources::StreamLog no_log;
  const std::size_t before = file.times.size();
  sources::ReadKissBytes(reader_, std::string_view(bytes).substr(0, last_fend + 1), no_log,
                         [&] { Keep(file); });
  kept_beacons_ += file.times.size() - before;
  file.rx_time = reader_.current_rx_time;
  file.resume_at += last_fend;
  file.size = file.resume_at + (got - last_fend);
}

const CaptureSeries::DayFile* CaptureSeries::Update(const std::string& path) {
  Descriptor input{sources::OpenInputFile(path).fd};
  struct stat status {};
  if (input.fd < 0 || ::fstat(input.fd, &status) != 0) return nullptr;
  DayFile& file = files_[path];
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (file.device != status.st_dev || file.inode != status.st_ino || size < file.size) {
    // Another file, or this one cut short: what was kept of it no longer holds.
    kept_beacons_ -= file.times.size();
    file = DayFile{};
    file.device = status.st_dev;
    file.inode = status.st_ino;
  }
  if (path.ends_with(".csv")) {
    // A mirror day file grows by whole lines or is written again in time order: read whole.
    if (size != file.size) {
      kept_beacons_ -= file.times.size();
      file = DayFile{};
      file.device = status.st_dev;
      file.inode = status.st_ino;
      ReadMirrorDay(input.fd, size, file);
    }
  } else if (size > file.size) {
    ReadAppended(input.fd, size, file);
  }
  file.last_use = ++uses_;
  return &file;
}

void CaptureSeries::Trim(const std::string& in_use) {
  while (kept_beacons_ > most_kept_) {
    auto oldest = files_.end();
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      if (it->first == in_use) continue;
      if (oldest == files_.end() || it->second.last_use < oldest->second.last_use) oldest = it;
    }
    if (oldest == files_.end()) return;
    kept_beacons_ -= oldest->second.times.size();
    files_.erase(oldest);
  }
}

std::vector<SeriesPoint> CaptureSeries::Points(const SeriesQuery& query, std::size_t& records) {
  const auto channel = static_cast<std::size_t>(query.channel);
  const auto for_each = [&](const auto& visit) {
    std::unordered_set<std::uint64_t> own;  // the station's own beacons of the span
    for (const std::string& path : FilesOf(query)) {
      if (const DayFile* file = Update(path)) {
        for (std::size_t i = 0; i < file->times.size(); ++i) {
          if (file->satellites[i] != query.satellite) continue;
          visit(file->times[i], file->values[i][channel]);
          own.insert(file->frames[i]);
        }
      }
      // A span of more days than are kept costs one file's beacons more, not all of them.
      Trim(path);
    }
    for (const std::string& path : MirrorFilesOf(query)) {
      if (const DayFile* file = Update(path)) {
        for (std::size_t i = 0; i < file->times.size(); ++i) {
          if (file->satellites[i] != query.satellite || own.contains(file->frames[i])) continue;
          visit(file->times[i], file->values[i][channel]);
        }
      }
      Trim(path);
    }
  };
  return StepSeries(query.span, for_each, records);
}

}  // namespace web
