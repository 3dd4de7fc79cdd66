#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QLineEdit;

namespace zelmo::ui
{

// Called with the editor and the index of the button clicked (in the order
// the buttons were added).
using EditButtonHandler = std::function<void(QLineEdit *editor, int button)>;

// Adds a button with that caption and picture to the editor, unless one
// with exactly this caption is there already. `handler` then serves all
// the editor's buttons.
void AddEditButton(QLineEdit *editor, const QIcon &picture, const QString &caption,
                   EditButtonHandler handler);

} // namespace zelmo::ui
