#include "core/receiver_names.hpp"

#include <algorithm>

namespace core {

ReceiverId ReceiverNames::Id(std::string_view name) {
  if (name.empty()) return 0;
  const auto found = std::find(names_.begin(), names_.end(), name);
  if (found != names_.end()) return static_cast<ReceiverId>(found - names_.begin() + 1);
  if (names_.size() + 1 >= kMaxReceivers) {
    if (names_.size() + 1 == kMaxReceivers) names_.emplace_back(kOthers);
    return static_cast<ReceiverId>(kMaxReceivers);
  }
  names_.emplace_back(name);
  return static_cast<ReceiverId>(names_.size());
}

bool ReceiverNames::Knows(std::string_view name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::string_view ReceiverNames::Name(ReceiverId id) const {
  if (id == 0 || id > names_.size()) return {};
  return names_[id - 1];
}

}  // namespace core
