#pragma once
// F1: a short page of the window's keys and mouse actions, a window of its own that stays open
// beside the main window until it is closed (Esc closes it).

#include <QString>

class QWidget;

namespace ui {

QString KeysPageText();

// Shows the page (one per parent: it comes to the front when already open) and gives it.
QWidget* ShowKeysPage(QWidget* parent);

}  // namespace ui
