#pragma once

#include <QString>

class QWidget;

namespace zelmo::salesimports
{

// Size and place of an MDI child (its sub-window when it has one), kept per
// user under the form's name.
void restoreMatchingWindowPlacement(QWidget *window, const QString &formName);
void saveMatchingWindowPlacement(const QWidget *window, const QString &formName);

} // namespace zelmo::salesimports
