#pragma once

#include <QString>

#include <functional>

namespace zelmo::db
{

// One message the server sent beside a statement's result (RAISE NOTICE,
// warnings). Delivered on the thread running the statement, in the order
// the server sent them, while the statement is still running.
struct Notice {
    QString severity; // "NOTICE", "WARNING", "INFO", ... (not translated)
    QString message;  // primary message text
    QString sqlState;
};

using NoticeHandler = std::function<void(const Notice &)>;

} // namespace zelmo::db
