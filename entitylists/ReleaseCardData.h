#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace zelmo
{
class Dataset;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::entitylists
{

// The data of the release card: the release and its details (castings,
// release categories, box set contents, track listing, outside codes, sales
// lines, box sets holding it), the lists its drop-down columns show, the
// defaults of a new release and its write hooks. Its UPC is kept in step
// with its "UPC" code row, written in the release row's transaction.
class ReleaseCardData : public QObject
{
    Q_OBJECT
public:
    explicit ReleaseCardData(db::Connection &connection, QObject *parent = nullptr);

    // Reads release `idsupport` (-1: none, before a new one is inserted) with
    // the details and lists the general tab shows.
    void open(qint64 idsupport);
    // The release's key, -1 while none is stored.
    qint64 releaseKey() const;
    // Re-reads the castings and the release categories after the release row
    // changed; a pending edit of theirs is written first.
    void reloadDetails();
    // Writes the rows being edited: the release first, then its details.
    void postEdits();

    Dataset *qSUP = nullptr;
    Dataset *qCAST = nullptr;
    Dataset *qCTR = nullptr;
    Dataset *qTitresSupports = nullptr;
    Dataset *qLSC = nullptr;
    Dataset *qCoffrets = nullptr;
    Dataset *qluSUP = nullptr;
    Dataset *qCoffretsLies = nullptr;
    Dataset *qCodes = nullptr;
    Dataset *qVentes = nullptr;
    Dataset *qCategPrix = nullptr;

signals:
    // The release row was written (its key may be new).
    void releaseStored();

private:
    // `codeean` when the release last entered editing (kNoCodeYet before).
    QString m_savedUpc;
};

} // namespace zelmo::entitylists
