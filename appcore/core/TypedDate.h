#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace zelmo
{

// A date as the user types it in the display format "dd/MM/yyyy": with the
// slashes (day and month of one or two digits, a four-digit year) or without
// them (eight digits, "31032024"). Blanks around it are ignored; anything
// else, or a day that does not exist ("31/13/2024", "30/02/2024"), is no
// date.
std::optional<QDate> parseTypedDate(const QString &text);

// Whether `text` can still become a typed date as more is typed: digits and
// slashes only, no longer than a date.
bool canBecomeTypedDate(const QString &text);

} // namespace zelmo
