#pragma once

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

// The data of the title card: the title and its details (contracts with
// their ratio, sales lines, outside codes, releases carrying it) and its
// write hooks. Its ISRC is kept in step with its "ISRC" code row, written in
// the title row's transaction.
class TitleCardData : public QObject
{
    Q_OBJECT
public:
    explicit TitleCardData(db::Connection &connection, QObject *parent = nullptr);

    // Reads title `idtitre` (-1: none, before a new one is inserted) with its
    // contracts and codes.
    void open(qint64 idtitre);
    // The title's key, -1 while none is stored.
    qint64 titleKey() const;
    // Writes, then drops, the rows being edited: the title first.
    void postEdits();
    void cancelEdits();

    Dataset *qTitres = nullptr;
    Dataset *qTitreContrats = nullptr;
    Dataset *qVentes = nullptr;
    Dataset *qCodes = nullptr;
    Dataset *qTitreSupport = nullptr;

private:
    // `isrc` when the title last entered editing (kNoCodeYet before).
    QString m_savedIsrc;
};

} // namespace zelmo::entitylists
