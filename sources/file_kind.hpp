#pragma once
// The two kinds of input file and how their first bytes tell them apart, so that a file given
// to the wrong reader is never turned into a junk record or an unexplained "0 beacons":
//   C0 ...                                   => KISS capture (every capture starts with a frame)
//   "2022-07-20 10:11:12|A464..."            => SatNOGS export (a line starts with a time)
//   "timestamp|frame\n2022-07-20 10:11:12|…" => SatNOGS export (a header, then such a line)
//   "" or anything else                      => undecided: the reader chosen goes ahead
// Only the first kKindProbeBytes are looked at.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sources {

enum class FileKind { kKiss, kSatnogs };

inline constexpr std::size_t kKindProbeBytes = 4096;

// The kind the first bytes of a file show, if they show one.
std::optional<FileKind> KindOfContent(std::string_view first_bytes);

// The kind of the file at `path` by its first bytes; undecided when it is no regular file or
// cannot be read (its reader then says why).
std::optional<FileKind> KindOfFile(const std::string& path);

// Why a file of kind `found` is refused by the reader of `wanted`, naming what reads it:
// `kiss_command` and `satnogs_command` name the command of each kind in the mode at hand.
//   found kKiss, wanted kSatnogs, "File > Open KISS File", ...
//     => "a KISS capture, not a SatNOGS export: use File > Open KISS File"
std::string WrongKindReason(FileKind found, std::string_view kiss_command,
                            std::string_view satnogs_command);

}  // namespace sources
