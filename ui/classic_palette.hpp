#pragma once
// ClassicPalette: the window's own complete light palette. The classic look fixes some colours
// (the grey form, blue and magenta labels, white fields); with the desktop's palette for the rest,
// a dark theme put near-white text on that light grey. Every role of every colour group is set
// here, so the window reads the same under any desktop theme.

#include <QPalette>

class QWidget;

namespace ui {

QPalette ClassicPalette();

// Gives `window` the classic palette, its menus and the windows it opens included.
void UseClassicPalette(QWidget* window);

}  // namespace ui
