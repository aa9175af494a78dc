#pragma once
// The menu bar's Alt letters, as the classic desktop shows them: every menu opens with Alt and
// its letter at any time, but the letters are underlined only once the operator turns to the
// keyboard (Alt pressed and released, or F10, gives the bar the focus). At rest the bar looks as
// it always did.

class QMenuBar;

namespace ui {

void UnderlineMnemonicsOnlyWhenAsked(QMenuBar* bar);

}  // namespace ui
