#pragma once
// The asynchronous key state of Shift and the right mouse button, watched by an event filter on
// the whole application. A query answers the classic way: -32767 when the key is down and was
// pressed since the previous query of that key, -32768 when it is down but that press was
// already reported, 0 when it is up.
//   Shift pressed, query => -32767; query again while held => -32768; released, query => 0

#include <QObject>
#include <array>
#include <cstdint>

#include "core/platform.hpp"

namespace ui {

class KeyStateFilter final : public QObject {
  Q_OBJECT

 public:
  explicit KeyStateFilter(QObject* parent = nullptr);

  std::int16_t Query(core::Key key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct KeyState {
    bool down = false;
    bool pressed_since_query = false;
  };

  void Press(core::Key key);
  void Release(core::Key key);
  // Input events carry the modifiers and buttons as they are now; they correct the state when a
  // press or release happened while another application had the focus.
  void Follow(core::Key key, bool down_now);
  KeyState& State(core::Key key) { return states_[static_cast<std::size_t>(key)]; }

  std::array<KeyState, 2> states_{};
};

}  // namespace ui
