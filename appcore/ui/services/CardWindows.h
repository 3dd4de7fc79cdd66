#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace zelmo::ui
{

class MdiArea;

// Makes `create` the opener of a key column's record card (see
// OpenCardForField): each call opens a new window, built with the record's
// key and added to the area. The area must outlive the registration.
void registerCardWindow(const QString &keyColumn, MdiArea &area, std::function<QWidget *(int key)> create);

} // namespace zelmo::ui
