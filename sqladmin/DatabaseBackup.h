#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace zelmo
{
class TDM;
}

namespace zelmo::sqladmin
{

// One backup of the data module's database (the backup window's DoBackup
// without its window): pg_dump in custom format when the tool is found,
// otherwise our own script zipped as "backup.sql". Messages and the notice
// go through the user interaction.
class DatabaseBackup
{
public:
    // The status line ("Sauvegarde en cours...", "Compression...").
    using Status = std::function<void(const QString &text)>;
    // Progress of the script dump: object name and percent; a negative
    // percent hides the progress.
    using Progress = std::function<void(const QString &object, int percent)>;

    explicit DatabaseBackup(TDM &dm);
    void setStatus(Status status) { m_status = std::move(status); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Test seams.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setPgDumpPath(const QString &path)
    {
        m_pgDump = path;
        m_pgDumpSet = true;
    }

    // Writes one backup; `fileName` empty asks for the default name in the
    // start-up folder, otherwise ".backup" or ".zip" is added. Returns
    // whether it was written; `written` then holds the file's path. Errors
    // of the script dump or the archive are thrown.
    bool run(const QString &fileName, QString *written = nullptr);

private:
    void status(const QString &text);
    bool runPgDump(const QString &tool, const QString &file);
    void runScriptDump(const QString &file);

    TDM &m_dm;
    Status m_status;
    Progress m_progress;
    std::function<QDateTime()> m_clock;
    QString m_pgDump;
    bool m_pgDumpSet = false;
};

} // namespace zelmo::sqladmin
