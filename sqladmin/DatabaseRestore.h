#pragma once

#include <QString>

#include <functional>

namespace zelmo
{
class TDM;
}

namespace zelmo::sqladmin
{

// The script of a zipped backup with every whole "ALTER ... OWNER TO ..."
// statement left out, so the restored objects belong to the restoring role.
QString withoutOwnerStatements(const QString &script);

// Loads a backup back into the data module's database (the restore window's
// "Restaurer" without its window). A ".backup" archive goes to pg_restore in
// one transaction after pg_restore has read its table of contents, so a
// damaged file changes nothing; any other file is a zip whose "backup.sql"
// is replayed statement by statement, errors listed and skipped.
class DatabaseRestore
{
public:
    using Status = std::function<void(const QString &text)>;
    using Progress = std::function<void(int percent)>;
    // One line per statement of a replayed script that failed.
    using ErrorLine = std::function<void(const QString &text)>;

    explicit DatabaseRestore(TDM &dm);
    void setStatus(Status status) { m_status = std::move(status); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setErrorLine(ErrorLine errorLine) { m_errorLine = std::move(errorLine); }
    void setPgRestorePath(const QString &path)
    {
        m_pgRestore = path;
        m_pgRestoreSet = true;
    }

    // Asks the "ATTENTION" question, then restores `file`. Returns whether
    // the restore ran to its end without error ("Restauration effectuée");
    // a replay with failed statements ends with the notice "Restauration
    // terminée avec N erreur(s)", a refused file with the status "Échec de
    // la restauration".
    bool run(const QString &file);

private:
    void status(const QString &text);
    bool restoreArchive(const QString &file);
    // `failed`: the statements of the script that failed.
    bool replayZip(const QString &file, int &failed);

    TDM &m_dm;
    Status m_status;
    Progress m_progress;
    ErrorLine m_errorLine;
    QString m_pgRestore;
    bool m_pgRestoreSet = false;
};

} // namespace zelmo::sqladmin
