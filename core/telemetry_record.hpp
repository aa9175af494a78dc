#pragma once
// One decoded beacon: its 34 channel values, when it was received, the satellite's own time and
// who sent it, in 104 bytes and no heap for the usual record (a million of them are an archive
// of a year).
//   values:   the beacon's fields at their own width (44 bytes), scaled when read:
//             field 7 holding C8 => values[7] == 4000
//   rx_time:  the reception text, up to 31 characters in place, longer ones on the heap
//   obc_time: the on-board seconds; ObcTimeText makes the regional text when it is shown
//   sender:   the source address bytes as the beacon carried them; the callsign text is made
//             only when an export asks for it (SenderCallsign, core/beacon_decoder.hpp)
//   receiver: which of the station's receivers heard it, a number of the session's
//             ReceiverNames (core/receiver_names.hpp); 0 for a beacon read from a file
//
// The values read as doubles, as the channels always have, so every reader (display, CSV,
// chart) sees the same numbers. A value that no field could hold, which only a hand-built record
// has, is kept exactly in a side array of the record.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/channel_table.hpp"
#include "core/date_time.hpp"
#include "core/field_table.hpp"
#include "core/satellite.hpp"

namespace core {

class ChannelValues final {
 public:
  ChannelValues() = default;
  ChannelValues(const ChannelValues& other) : fields_(other.fields_) {
    if (other.odd_) odd_ = std::make_unique<std::array<double, kChannelCount>>(*other.odd_);
  }
  ChannelValues& operator=(const ChannelValues& other) {
    if (this != &other) *this = ChannelValues(other);
    return *this;
  }
  ChannelValues(ChannelValues&&) noexcept = default;
  ChannelValues& operator=(ChannelValues&&) noexcept = default;
  ~ChannelValues() = default;

  // The field of `channel` as the beacon carried it: its bytes, least significant first.
  std::uint32_t FieldBits(int channel) const {
    const auto c = static_cast<std::size_t>(channel);
    const auto offset = static_cast<std::size_t>(kFieldOffsets[c]);
    std::uint32_t bits = 0;
    for (int k = kFieldTable[c].size - 1; k >= 0; --k) {
      bits = (bits << 8) | fields_[offset + static_cast<std::size_t>(k)];
    }
    return bits;
  }
  // Every field from the bytes of a beacon's frame (FrameBuffer indices), least significant
  // first, as the record keeps them: copies of fixed sizes, where building the bits and taking
  // them apart again cost a decode per byte and a copy of each field's width a call per field.
  void SetFieldsFromFrame(const std::uint8_t* frame) {
    CopyFields(frame, std::make_index_sequence<kChannelCount>());
  }
  void SetFieldBits(int channel, std::uint32_t bits) {
    const auto c = static_cast<std::size_t>(channel);
    const auto offset = static_cast<std::size_t>(kFieldOffsets[c]);
    for (int k = 0; k < kFieldTable[c].size; ++k) {
      fields_[offset + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bits >> (8 * k));
    }
  }

  double operator[](std::size_t channel) const {
    if (odd_) return (*odd_)[channel];
    return FieldValue(kFieldTable[channel], FieldBits(static_cast<int>(channel)));
  }

  // Writes go through Set, which keeps a value in its field when the field can hold it exactly.
  class Reference {
   public:
    Reference(ChannelValues& values, std::size_t channel) : values_(values), channel_(channel) {}
    Reference& operator=(double value) {
      values_.Set(channel_, value);
      return *this;
    }
    operator double() const { return std::as_const(values_)[channel_]; }

   private:
    ChannelValues& values_;
    std::size_t channel_;
  };
  Reference operator[](std::size_t channel) { return {*this, channel}; }

  void Set(std::size_t channel, double value);

  // Every channel's value at once, as operator[] reads them one by one: the chart's block
  // extremes read all 34 of ten million records, where the table's loop would cost seconds.
  void ReadAll(std::array<double, kChannelCount>& out) const {
    if (odd_) {
      out = *odd_;
      return;
    }
    ReadFields(out, std::make_index_sequence<kChannelCount>());
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = double;
    const_iterator() = default;
    const_iterator(const ChannelValues* values, std::size_t channel)
        : values_(values), channel_(channel) {}
    double operator*() const { return (*values_)[channel_]; }
    const_iterator& operator++() {
      ++channel_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++channel_;
      return before;
    }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;

   private:
    const ChannelValues* values_ = nullptr;
    std::size_t channel_ = 0;
  };
  using iterator = const_iterator;
  using value_type = double;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, kChannelCount}; }
  static constexpr std::size_t size() { return kChannelCount; }

  // Equal when every channel reads the same value, however it is kept.
  friend bool operator==(const ChannelValues& a, const ChannelValues& b);

 private:
  template <std::size_t... C>
  void ReadFields(std::array<double, kChannelCount>& out, std::index_sequence<C...>) const {
    ((out[C] = FieldValue(kFieldTable[C], FixedFieldBits<C>())), ...);
  }
  template <std::size_t... C>
  void CopyFields(const std::uint8_t* frame, std::index_sequence<C...>) {
    (std::memcpy(&fields_[static_cast<std::size_t>(kFieldOffsets[C])], frame + kFieldTable[C].index,
                 static_cast<std::size_t>(kFieldTable[C].size)),
     ...);
  }
  template <std::size_t C>
  std::uint32_t FixedFieldBits() const {
    constexpr auto offset = static_cast<std::size_t>(kFieldOffsets[C]);
    std::uint32_t bits = 0;
    for (int k = kFieldTable[C].size - 1; k >= 0; --k) {
      bits = (bits << 8) | fields_[offset + static_cast<std::size_t>(k)];
    }
    return bits;
  }

  std::array<std::uint8_t, kFieldBytes> fields_{};
  std::unique_ptr<std::array<double, kChannelCount>> odd_;  // set once a value fits no field
};

inline bool operator==(const ChannelValues& a, const ChannelValues& b) {
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    if (a[c] != b[c]) return false;
  }
  return true;
}

inline void ChannelValues::Set(std::size_t channel, double value) {
  if (!odd_) {
    const Field& field = kFieldTable[channel];
    const double scaled = value / field.scale;
    const int width = 8 * field.size;
    const double lowest = field.is_signed ? -std::ldexp(1.0, width - 1) : 0.0;
    const double highest = std::ldexp(1.0, field.is_signed ? width - 1 : width) - 1;
    if (scaled >= lowest && scaled <= highest &&
        scaled == static_cast<double>(static_cast<std::int64_t>(scaled))) {
      const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
      // Kept in the field only when reading it back gives this very double, sign of zero and all.
      if (const double back = FieldValue(field, bits);
          back == value && std::signbit(back) == std::signbit(value)) {
        SetFieldBits(static_cast<int>(channel), bits);
        return;
      }
    }
    odd_ = std::make_unique<std::array<double, kChannelCount>>();
    for (std::size_t c = 0; c < kChannelCount; ++c) {
      (*odd_)[c] = FieldValue(kFieldTable[c], FieldBits(static_cast<int>(c)));
    }
  }
  (*odd_)[channel] = value;
}

// A short text kept in place: up to 31 characters in the object itself, longer ones in one heap
// block. Reads like the std::string it replaces: compares, converts, appends.
class ShortText final {
 public:
  static constexpr std::size_t kInlineCapacity = 31;

  ShortText() = default;
  ShortText(std::string_view text) { Assign(text); }  // NOLINT(google-explicit-constructor)
  ShortText(const ShortText& other) { Assign(other.view()); }
  ShortText& operator=(const ShortText& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  ShortText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  ~ShortText() { delete[] LongData(); }

  std::string_view view() const {
    if (size_ != kLong) return {chars_, size_};
    return {LongData(), LongSize()};
  }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  operator std::string() const { return std::string(view()); }  // NOLINT
  const char* data() const { return view().data(); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }
  friend std::string operator+(const ShortText& a, std::string_view b) {
    std::string text(a.view());
    text += b;
    return text;
  }
  friend std::string operator+(std::string_view a, const ShortText& b) {
    std::string text(a);
    text += b.view();
    return text;
  }

 private:
  static constexpr std::uint8_t kLong = 0xFF;

  // A long text keeps its heap pointer and length in the character room.
  char* LongData() const {
    if (size_ != kLong) return nullptr;
    char* data = nullptr;
    std::memcpy(&data, chars_, sizeof data);
    return data;
  }
  std::size_t LongSize() const {
    std::size_t size = 0;
    std::memcpy(&size, chars_ + sizeof(char*), sizeof size);
    return size;
  }

  void Assign(std::string_view text) {
    char* const old = LongData();  // `text` may lie in it, so it goes last
    if (text.size() <= kInlineCapacity) {
      std::memmove(chars_, text.data(), text.size());
      size_ = static_cast<std::uint8_t>(text.size());
    } else {
      char* data = new char[text.size()];
      std::memcpy(data, text.data(), text.size());
      const std::size_t size = text.size();
      std::memcpy(chars_, &data, sizeof data);
      std::memcpy(chars_ + sizeof(char*), &size, sizeof size);
      size_ = kLong;
    }
    delete[] old;
  }

  char chars_[kInlineCapacity];
  std::uint8_t size_ = 0;
};
static_assert(sizeof(ShortText) == 32);

// The on-board time of a record: the beacon's seconds since 1970; not known in a slot that no
// beacon filled.
struct ObcTime {
  std::uint32_t seconds = 0;
  bool known = false;
  friend bool operator==(const ObcTime&, const ObcTime&) = default;
};

// The source address of a beacon: six callsign characters shifted left by one bit, then the
// SSID byte (FrameBuffer 8..14). Kept raw, 7 bytes instead of a text of up to 9 characters.
using SenderAddress = std::array<std::uint8_t, 7>;

struct TelemetryRecord {
  ChannelValues values;
  ShortText rx_time;
  // The satellite byte sits in the padding behind the on-board time, so it costs no room.
  [[no_unique_address]] ObcTime obc_time;
  Satellite satellite = Satellite::kUnknown;  // the sender's satellite, by its callsign
  SenderAddress sender{};
  std::uint8_t receiver = 0;  // in the padding behind the sender: no room added
};
// The sender costs 8 bytes a record: the exports name the sender of every beacon, which the
// address label (the last beacon's only) cannot tell them.
static_assert(sizeof(TelemetryRecord) <= 104, "a million records should stay near 100 MB");

// The regional date-time text of the record's on-board time, "" when it has none: the text the
// decoder used to store with every record, made now only for the record shown.
inline std::string ObcTimeText(const TelemetryRecord& record, const RegionalDateFormat& format) {
  if (!record.obc_time.known) return {};
  return DateText(UnixToDate(record.obc_time.seconds), format);
}

}  // namespace core
