#pragma once

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace zelmo
{

// The shared layout of the amount and date prompts: a word-wrapped centred
// prompt on a light background, the editor, and "Validate" across the width.
void layOutSmallDialog(QDialog *dialog, QLabel **prompt, QWidget *editor, QPushButton **validate);

} // namespace zelmo
