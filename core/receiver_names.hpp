#pragma once
// ReceiverNames: which of the station's receivers heard a live beacon, kept in one byte of its
// record. The names ("127.0.0.1:8001", "/dev/ttyUSB0", as the log and the status name the
// sources) are held once here, in the order they first heard a beacon; a record holds the
// number of its name, 0 when no receiver heard it (a beacon read from a file).
//   Id("127.0.0.1:8001") => 1, Id("/dev/ttyUSB0") => 2, Id("127.0.0.1:8001") => 1
//   Name(2) => "/dev/ttyUSB0", Name(0) => ""
// A station has a handful of receivers; past kMaxReceivers names, further ones share the last
// number's name "(other receivers)" rather than grow the byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

using ReceiverId = std::uint8_t;

class ReceiverNames final {
 public:
  static constexpr std::size_t kMaxReceivers = 255;
  static constexpr std::string_view kOthers = "(other receivers)";

  // The number of `name`, given one when it is new; 0 for an empty name.
  ReceiverId Id(std::string_view name);
  // Whether `name` has a number already.
  bool Knows(std::string_view name) const;
  // The name of `id`; "" for 0 and for a number no name was given.
  std::string_view Name(ReceiverId id) const;
  std::size_t Count() const { return names_.size(); }

 private:
  std::vector<std::string> names_;  // names_[id - 1]
};

}  // namespace core
