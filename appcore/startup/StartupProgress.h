#pragma once

#include <QString>

#include <memory>

namespace zelmo
{

// The progress window of the blank-database restore (a bar from 0 to 100).
class RestoreProgress
{
public:
    virtual ~RestoreProgress() = default;
    virtual void setProgress(int percent) = 0;
};

// Where the data module writes its progress while it prepares the
// database: the splash window at start-up, nothing afterwards.
class StartupProgress
{
public:
    virtual ~StartupProgress() = default;
    virtual void newInfo(const QString &line) = 0;
    virtual void setVersionText(const QString &text) = 0;
    virtual void setDbName(const QString &name) = 0;
    // A window showing the restore's progress, closed when the result goes
    // away; nullptr shows none.
    virtual std::unique_ptr<RestoreProgress> openRestoreProgress(const QString &firstLine) = 0;
};

} // namespace zelmo
