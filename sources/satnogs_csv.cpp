#include "sources/satnogs_csv.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <memory>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/field_readers.hpp"
#include "sources/byte_file.hpp"
#include "sources/stream_log.hpp"

namespace sources {

namespace {

constexpr std::string_view kLineEnd = "\r\n";  // of the frame log's lines
// FrameBuffer index of the first byte after the addresses, control and protocol bytes.
constexpr int kFirstInformationIndex = 17;

// The value of a hex digit character; kNotHex for any other character.
constexpr std::uint8_t kNotHex = 0xFF;
constexpr std::array<std::uint8_t, 256> kHexDigitValue = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHex);
  constexpr std::string_view kUpper = "0123456789ABCDEF";
  constexpr std::string_view kLower = "0123456789abcdef";
  for (std::size_t v = 0; v < kUpper.size(); ++v) {
    values[static_cast<unsigned char>(kUpper[v])] = static_cast<std::uint8_t>(v);
    values[static_cast<unsigned char>(kLower[v])] = static_cast<std::uint8_t>(v);
  }
  return values;
}();

// One frame byte from the one or two characters of its pair, as HexToLong reads them; the
// table answers the plain case without HexToLong's prefix and wrap handling.
std::uint8_t PairByte(std::string_view pair) {
  if (pair.size() == 2) {
    const std::uint8_t high = kHexDigitValue[static_cast<unsigned char>(pair[0])];
    const std::uint8_t low = kHexDigitValue[static_cast<unsigned char>(pair[1])];
    if (high != kNotHex && low != kNotHex) return static_cast<std::uint8_t>((high << 4) | low);
  }
  return static_cast<std::uint8_t>(core::HexToLong(pair) & 0xFF);
}

void AppendNumber(std::string& out, long long value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

std::string NumberLine(std::string_view label, long long value, std::string_view ending) {
  std::string line(label);
  AppendNumber(line, value);
  line.append(ending);
  return line;
}

// The log goes to FrameLog when the whole file is read and to a file (or nowhere) when the
// input streams; OnBeacon runs after every beacon decoded.
template <typename OnBeacon>
class ExportReader final {
 public:
  ExportReader(core::Session& session, StreamLog& log, OnBeacon on_beacon)
      : session_(session), log_(log), on_beacon_(std::move(on_beacon)) {}

  void Summaries(long long in_file, long long kept) {
    log_.Text(NumberLine("records from SatNOGS: ", in_file, kLineEnd));
    log_.Text(NumberLine("after removing duplicates: ", kept, "\r\n\r\n"));
  }

  long long Beacons() const { return beacons_; }
  long long TooLong() const { return too_long_; }

  // The kept lines oldest first: from the last towards the first when the file lists the newest
  // frame first (as exports do), else from the first on.
  void TakeLines(const std::vector<std::string_view>& kept) {
    if (ListsOldestFirst(FirstTimed(kept.begin(), kept.end()),
                         FirstTimed(kept.rbegin(), kept.rend()))) {
      for (std::size_t i = 0; i < kept.size(); ++i) Take(kept[i], kept.size() - i);
    } else {
      for (std::size_t k = kept.size(); k >= 1; --k) Take(kept[k - 1], k);
    }
  }

  // The kept line in place k (counted from 1 at the newest), taken after those behind it.
  void Take(std::string_view line, std::size_t k) {
    if (line.size() > kSatnogsLineLimit) return TakeTooLong(line.size(), k);
    Yield(k);
    TakeLine(line);
  }

  void TakeTooLong(std::uint64_t length, std::size_t k) {
    Yield(k);
    ++too_long_;
    line_.assign("line of ");
    AppendNumber(line_, static_cast<long long>(length));
    line_.append(" characters skipped: over ");
    AppendNumber(line_, static_cast<long long>(kSatnogsLineLimit));
    line_.append(kLineEnd);
    log_.Text(line_);
  }

 private:
  void Yield(std::size_t k) {
    if (k % kSatnogsYieldInterval == 0) {
      session_.display.record_counter = std::to_string(k);
      log_.Flush();
      session_.platform.YieldToEventLoop();
    }
  }

  void TakeLine(std::string_view line) {
    session_.current_rx_time.assign(line.substr(0, kSatnogsTimeLength));
    const std::string_view hex = SatnogsHexField(line);
    const std::size_t length = (hex.size() + 1) / 2;
    // FrameBuffer index 0 stays as it is; frame bytes go from index 1 up to 255.
    std::array<std::uint8_t, core::FrameBuffer::kSize - 1> frame;
    const std::size_t stored = std::min(length, frame.size());
    for (std::size_t j = 0; j < stored; ++j) frame[j] = PairByte(hex.substr(2 * j, 2));
    session_.frame_buffer.Store(1, std::span<const std::uint8_t>(frame.data(), stored));
    line_.assign(session_.current_rx_time);
    line_.append(" | ");
    AppendNumber(line_, static_cast<long long>(length));
    line_.append(" -> ");
    AppendNumber(line_, session_.frame_buffer.At(kFirstInformationIndex));
    line_.append(kLineEnd);
    log_.Text(line_);
    if (length != kSatnogsBeaconLength) return;
    session_.current_receiver = Receiver(SatnogsObserverField(line));
    const bool decoded = core::DecodeFrameGuarded(session_);
    session_.current_receiver = 0;
    if (decoded) {
      ++beacons_;
      on_beacon_();
    }
  }

  // The receiver named after the observer; the last one is kept, as a pass's lines come from a
  // few stations in runs. SatNOGS has hundreds of stations: past kSatnogsReceiverNames names they
  // share one, so that the station's own receivers keep names of their own.
  core::ReceiverId Receiver(std::string_view observer) {
    if (observer.empty()) return 0;
    if (observer != last_observer_) {
      last_observer_.assign(observer);
      std::string name(kSatnogsReceiverPrefix);
      name.append(observer);
      if (session_.receivers.Count() >= kSatnogsReceiverNames && !session_.receivers.Knows(name)) {
        name = kSatnogsOtherStations;
      }
      last_receiver_ = session_.receivers.Id(name);
    }
    return last_receiver_;
  }

  template <typename Iterator>
  static std::string_view FirstTimed(Iterator begin, Iterator end) {
    const auto found = std::find_if(begin, end, [](std::string_view line) {
      return line.size() <= kSatnogsLineLimit && StartsWithSatnogsTime(line);
    });
    return found == end ? std::string_view() : *found;
  }

  core::Session& session_;
  StreamLog& log_;
  OnBeacon on_beacon_;
  std::string line_;
  std::string last_observer_;
  core::ReceiverId last_receiver_ = 0;
  long long beacons_ = 0;
  long long too_long_ = 0;
};

// Positions 0..n for RemoveRepeats: position 0 the header or an empty placeholder, then every
// line of the file.
std::vector<std::string_view> ExportLines(std::string_view text) {
  std::vector<std::string_view> lines = SplitExportLines(text);
  if (lines.empty() || StartsWithSatnogsTime(lines.front())) {
    lines.insert(lines.begin(), std::string_view());
  }
  // Otherwise the header is in position 0 already, the place that is never taken.
  return lines;
}

FileOutcome ReadExport(core::Session& session, const FileBytes& file) {
  FileOutcome outcome;
  outcome.error = file.error;
  {
    StreamLog log(FrameLogSink(session.display.frame_log));
    ExportReader reader(session, log, [] {});
    if (!file.Read()) {
      reader.Summaries(-1, -1);
    } else {
      const std::vector<std::string_view> lines = ExportLines(file.bytes);
      const std::vector<std::string_view> kept =
          RemoveRepeats(lines, session.display).value_or(std::vector<std::string_view>{});
      const auto line_count = static_cast<long long>(lines.size()) - 1;
      reader.Summaries(line_count, static_cast<long long>(kept.size()));
      reader.TakeLines(kept);
      outcome.beacons = reader.Beacons();
      outcome.skipped = line_count - outcome.beacons;
      outcome.too_long = reader.TooLong();
    }
  }
  core::ShowChannelZeroAfterFile(session);
  return outcome;
}

void StartReading(core::Session& session) {
  session.platform.SetBusyPointer(true);
  session.platform.YieldToEventLoop();
}

}  // namespace

std::optional<std::vector<std::string_view>> RemoveRepeats(std::span<const std::string_view> lines,
                                                           core::DisplayModel& display) {
  if (lines.size() < 2) return std::nullopt;
  const std::size_t n = lines.size() - 1;
  std::vector<std::string_view> kept;
  kept.reserve(n);
  kept.push_back(lines[1]);
  for (std::size_t i = 2; i <= n; ++i) {
    if (lines[i] != kept.back() || lines[i].size() > kSatnogsLineLimit) kept.push_back(lines[i]);
  }
  // The counter showed every i in turn; nothing can look at it before the loop ends.
  if (n >= 2) display.record_counter = std::to_string(n);
  return kept;
}

bool StartsWithSatnogsTime(std::string_view line) {
  static constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
  if (line.size() < kPattern.size()) return false;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    const char c = line[i];
    const bool ok = kPattern[i] == 'd' ? (c >= '0' && c <= '9') : c == kPattern[i];
    if (!ok) return false;
  }
  return true;
}

std::string_view SatnogsHexField(std::string_view line) {
  constexpr std::size_t kHexStart = kSatnogsTimeLength + 1;
  if (line.size() <= kHexStart) return {};
  const std::string_view rest = line.substr(kHexStart);
  return rest.substr(0, rest.find('|'));
}

std::string_view SatnogsObserverField(std::string_view line) {
  std::size_t at = kSatnogsTimeLength;
  for (int separator = 0; separator < 2; ++separator) {
    at = line.find('|', at + 1);
    if (at == std::string_view::npos) return {};
  }
  const std::string_view rest = line.substr(at + 1);
  return rest.substr(0, rest.find('|'));
}

bool ListsOldestFirst(std::string_view first_timed_line, std::string_view last_timed_line) {
  if (!StartsWithSatnogsTime(first_timed_line) || !StartsWithSatnogsTime(last_timed_line)) {
    return false;
  }
  return first_timed_line.substr(0, kSatnogsTimeLength) <
         last_timed_line.substr(0, kSatnogsTimeLength);
}

std::vector<std::string_view> SplitExportLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(text.size() / 64 + 2);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    start = end + (crlf ? 2 : 1);
  }
  return lines;
}

FileOutcome ReadSatnogsCsv(core::Session& session, const std::string& path) {
  StartReading(session);
  FileOutcome outcome = ReadExport(session, ReadByteFile(path));
  outcome.path = path;
  return outcome;
}

FileOutcome ReadSatnogsText(core::Session& session, std::string_view text) {
  StartReading(session);
  return ReadExport(session, FileBytes{std::string(text), {}});
}

struct SatnogsLineTaker::State {
  State(core::Session& session, StreamLog& log, std::function<void()> on_beacon)
      : reader(session, log, std::move(on_beacon)) {}
  ExportReader<std::function<void()>> reader;
};

SatnogsLineTaker::SatnogsLineTaker(core::Session& session, StreamLog& log,
                                   std::function<void()> on_beacon)
    : state_(std::make_unique<State>(session, log, std::move(on_beacon))) {}

SatnogsLineTaker::~SatnogsLineTaker() = default;

void SatnogsLineTaker::Summaries(long long in_file, long long kept) {
  state_->reader.Summaries(in_file, kept);
}

void SatnogsLineTaker::Take(std::string_view line, std::size_t place) {
  state_->reader.Take(line, place);
}

void SatnogsLineTaker::TakeTooLong(std::uint64_t length, std::size_t place) {
  state_->reader.TakeTooLong(length, place);
}

long long SatnogsLineTaker::Beacons() const { return state_->reader.Beacons(); }

long long SatnogsLineTaker::TooLong() const { return state_->reader.TooLong(); }

}  // namespace sources
