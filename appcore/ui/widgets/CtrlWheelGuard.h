#pragma once

class QWidget;

namespace zelmo::ui
{

// Makes the mouse wheel change `editor` (a drop-down list) only while Ctrl
// is held, so that scrolling a card or a grid past a drop-down does not
// change its value by accident. Without Ctrl the wheel goes to the editor's
// parent, which scrolls as usual.
void requireCtrlForWheel(QWidget *editor);

} // namespace zelmo::ui
