#pragma once
// The series of a program that keeps no records (the recorder): read from the day captures it
// writes, one file per UTC day and satellite (sources::LiveCapturePath), with the same reading
// as any capture (sources/kiss_capture.hpp):
//   folder /var/lib/tlm, PELIKO-5 from 2022-07-19 22:00 to 2022-07-20 22:00
//     => 2022-07-19_PELIKO-5.kss and 2022-07-20_PELIKO-5.kss, the records in the span
// Each file's decoded beacons (time and values) are kept, keyed by its path, device, inode and
// size: a file of the same size is not read again, a file that grew is read from where its last
// frame began, and a file that shrank or was replaced is read again whole. The kept beacons are
// bounded; the files used longest ago are dropped first, so a span of years is read file by file
// and keeps the newest files it read. Files are opened read-only: reading
// never changes a capture.
// The day files of the SatNOGS DB mirror that the recorder keeps in the folder's satnogs/
// (satnogs-<NORAD>-<yyyy-MM-dd>.csv, headless/satnogs_sync.hpp) add the network's beacons, read
// again whole when they changed; a beacon whose frame bytes equal one of the station's own
// captures of the span is the station's, counted once (the station may well have uploaded it).
//   2022-07-20_PELIKO-5.kss {A, B} + satnogs/satnogs-99001-2022-07-20.csv {B, C} => A, B, C

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/date_time.hpp"
#include "core/quiet_platform.hpp"
#include "core/session.hpp"
#include "web/series_query.hpp"

namespace web {

class CaptureSeries final {
 public:
  // Beacons kept at most (about 60 bytes each): four months of one satellite's day files.
  static constexpr std::size_t kKeptBeacons = 1'000'000;

  CaptureSeries(std::string folder, const core::RegionalDateFormat& date_format,
                std::size_t kept_beacons = kKeptBeacons);

  std::vector<SeriesPoint> Points(const SeriesQuery& query, std::size_t& records);

  // The files whose beacons are kept now, and how many beacons that is.
  std::size_t KeptFiles() const { return files_.size(); }
  std::size_t KeptBeacons() const { return kept_beacons_; }

 private:
  struct DayFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;       // read up to here
    std::uint64_t resume_at = 0;  // the offset of the last FEND read: a frame may start there
    std::string rx_time;          // the reception time that FEND left
    std::vector<std::int64_t> times;
    std::vector<core::Satellite> satellites;
    std::vector<core::ChannelValues> values;
    std::vector<std::uint64_t> frames;  // a hash of each beacon's frame bytes
    std::uint64_t last_use = 0;
  };

  // The day files of `query`'s satellite that the span may hold, by name, oldest first.
  std::vector<std::string> FilesOf(const SeriesQuery& query) const;
  // The mirror's day files of any satellite that the span may hold.
  std::vector<std::string> MirrorFilesOf(const SeriesQuery& query) const;
  void ReadMirrorDay(int fd, std::uint64_t size, DayFile& file);
  void Keep(DayFile& file);
  // The file at `path` brought up to date; nullptr when it cannot be read.
  const DayFile* Update(const std::string& path);
  void ReadAppended(int fd, std::uint64_t size, DayFile& file);
  // Drops the files used longest ago until the kept beacons fit, sparing the one at `in_use`.
  void Trim(const std::string& in_use);

  std::string folder_;
  std::size_t most_kept_;
  core::QuietPlatform platform_;
  core::Session reader_;  // decodes the captures, keeping its newest record only
  std::map<std::string, DayFile> files_;
  std::size_t kept_beacons_ = 0;
  std::uint64_t uses_ = 0;
};

}  // namespace web
