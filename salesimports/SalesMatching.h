#pragma once

#include <QString>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// What the matching of one import needs to know of its distributor.
struct MatchingImport {
    int idImport = 0;
    bool found = false;      // the import exists
    int idDistributeur = -1; // -1 when the import has none (or does not exist)
    QString distributorName;
    QString filename;
    QString Signature; // provider of this distributor's codes
    bool ISRCIsUnique = false;
    bool UPCIsUniversal = false;
};

// Reads the import and its distributor's matching parameters.
MatchingImport readMatchingImport(db::Connection &connection, int idImport);

// Automatic matching: the release lines (tors 'S') and the title lines
// (tors 'T') of the import still without entry take the entry of a code
// row that carries their identifiers, step by step, each step leaving the
// lines it matched to no later one. When several code rows qualify for a
// line, the lowest idcode wins. Returns the number of lines linked.
qint64 MatchReleasesAuto(db::Connection &connection, const MatchingImport &import);
qint64 MatchTitlesAuto(db::Connection &connection, const MatchingImport &import);

// What is left to match in the import.
int CountTerritoriesLeft(db::Connection &connection, int idImport);
int CountReleasesLeft(db::Connection &connection, int idImport);
int CountTitlesLeft(db::Connection &connection, int idImport);

// The sales lines an undo of a code would unlink outside `idImport`, and
// how many of those belong to locked imports.
struct CodeUse {
    qint64 otherImports = 0;
    qint64 lockedImports = 0;
};
CodeUse codeUseOutsideImport(db::Connection &connection, int idcode, int idImport);

// Undoes a correspondence in one transaction: every sales line that carries
// the code (in any import) loses its release, title and code, and the code
// row is deleted.
void UndoCodeMatch(db::Connection &connection, int idcode);

} // namespace zelmo::salesimports
