#pragma once

#include "appcore/db/Query.h"
#include "appcore/startup/DataModuleService.h"

#include <QHash>
#include <QString>

namespace zelmo
{

class QueryHelpers;
namespace db
{
class Connection;
}

// Registers the external codes (ISRC, UPC, references, distributors' own
// identifiers) of titles and releases in `codes`, finding the ones already
// known. During bulk work the caller loads every code into the caches
// (Sync...) so that a lookup costs no query, and empties them afterwards
// (Unsync...). A cache is in use exactly while it holds an entry.
//
// Title keys: "idtitre|type|code". Release keys: "idsupport|type|code", plus
// "|provider" for every type but "UPC" and "REF", which all providers share.
class CodeCaches : public DataModuleService
{
public:
    CodeCaches(db::Connection &connection, QueryHelpers &helpers);

    void SyncCodesForTitles();
    void SyncCodesForReleases();
    void UnsyncCodesForTitles() { dCodesForTitles.clear(); }
    void UnsyncCodesForReleases() { dCodesForReleases.clear(); }

    // Registers every code of the list for the entity; returns the idcode of
    // the first entry, or -1 when the list has none. An idimport below 1 is
    // stored as NULL. Server errors (a code too long, ...) are thrown.
    int AddCodesForTitre(int idtitre, int idimport, const QString &signature, const QString &titre,
                         const QString &artiste, const QString &codes);
    int AddCodesForSupport(int idsupport, int idimport, const QString &signature, const QString &titre,
                           const QString &artiste, const QString &codes);
    // The same without looking for the codes, for a caller whose own caches
    // tell it that the entity has none of them yet (a cache in use learns them).
    int InsertCodesForTitre(int idtitre, int idimport, const QString &signature, const QString &titre,
                            const QString &artiste, const QString &codes);
    int InsertCodesForSupport(int idsupport, int idimport, const QString &signature, const QString &titre,
                              const QString &artiste, const QString &codes);

    // Deletes duplicate code rows, the lowest idcode of each group staying
    // and sales lines moved onto it first; then shows a toast.
    void CleanupDuplicateCodes();

    QHash<QString, int> dCodesForTitles;
    QHash<QString, int> dCodesForReleases;

private:
    // What AddOneTitleCode / AddOneReleaseCode see of the outer call.
    struct Owner {
        int id;
        int idimport;
        QString signature;
        QString titre;
        QString artiste;
    };
    using AddOne = int (CodeCaches::*)(const Owner &, const QString &, const QString &);
    static Owner titleOwner(int idtitre, int idimport, const QString &signature, const QString &titre,
                            const QString &artiste);
    static Owner releaseOwner(int idsupport, int idimport, const QString &signature, const QString &titre,
                              const QString &artiste);
    int addAll(const Owner &owner, const QString &codes, AddOne addOne);
    int AddOneTitleCode(const Owner &owner, const QString &type, const QString &code);
    int AddOneReleaseCode(const Owner &owner, const QString &type, const QString &code);
    int insertTitleCode(const Owner &owner, const QString &type, const QString &code);
    int insertReleaseCode(const Owner &owner, const QString &type, const QString &code);
    int insertCode(db::Query &query, const char *keyColumn, const Owner &owner, const QString &type,
                   const QString &code);

    db::Connection &m_connection;
    QueryHelpers &m_helpers;
    db::Query qAddCodesForTitles;
    db::Query qAddCodesForReleases;
};

// Deletes the duplicate code rows as CleanupDuplicateCodes does, both steps
// in one transaction (a savepoint inside the caller's), showing nothing:
// errors are thrown, so that a merge stands or falls with its clean-up.
void removeDuplicateCodes(db::Connection &connection);

// Whether release codes of that type are shared by all providers.
bool isProviderFreeReleaseCodeType(const QString &type);

} // namespace zelmo
