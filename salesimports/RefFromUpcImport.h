#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// What an association run shows while it goes.
struct RefFromUpcFeedback {
    std::function<void(const QString &line)> log;
    std::function<void(int maximum)> setMaximum;
    // The row's index; the window processes its pending events there.
    std::function<void(int position)> progress;
};

class RefFromUpcError : public std::runtime_error
{
public:
    explicit RefFromUpcError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Gives releases a reference from a workbook pairing UPC codes (column 1)
// with references (column 2), the first row being headers: the reference
// becomes a "REF" code of the release found by its "UPC" code unless some
// release already has it, and fills the release's empty `ref`. Numeric
// cells read as their integer text. One transaction: a failure throws
// (FileRefused for an unreadable file, RefFromUpcError naming the row) and
// changes nothing. Returns the number of references added.
int importRefFromUpc(db::Connection &connection, const QString &path, const RefFromUpcFeedback &feedback);

} // namespace zelmo::salesimports
