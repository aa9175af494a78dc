#include "ui/key_state_filter.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

KeyStateFilter::KeyStateFilter(QObject* parent) : QObject(parent) {}

std::int16_t KeyStateFilter::Query(core::Key key) {
  KeyState& state = State(key);
  const bool newly = state.pressed_since_query;
  state.pressed_since_query = false;
  if (!state.down) return 0;
  return newly ? core::kKeyDownNewlyPressed : core::kKeyDownAlreadyReported;
}

void KeyStateFilter::Press(core::Key key) {
  KeyState& state = State(key);
  if (!state.down) state.pressed_since_query = true;
  state.down = true;
}

void KeyStateFilter::Release(core::Key key) { State(key).down = false; }

void KeyStateFilter::Follow(core::Key key, bool down_now) {
  if (down_now) {
    Press(key);
  } else {
    Release(key);
  }
}

bool KeyStateFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key_event = static_cast<QKeyEvent*>(event);
      if (key_event->key() == Qt::Key_Shift) {
        // A held key repeats its press; only the first press is a new one.
        if (!key_event->isAutoRepeat()) {
          Follow(core::Key::kShift, event->type() == QEvent::KeyPress);
        }
      } else {
        Follow(core::Key::kShift, key_event->modifiers().testFlag(Qt::ShiftModifier));
      }
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      Follow(core::Key::kShift, mouse->modifiers().testFlag(Qt::ShiftModifier));
      Follow(core::Key::kRightMouseButton, mouse->buttons().testFlag(Qt::RightButton));
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
