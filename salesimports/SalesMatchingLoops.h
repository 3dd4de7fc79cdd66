#pragma once

#include "salesimports/SalesMatching.h"

#include <QString>

namespace zelmo
{
class CodeCaches;
}

namespace zelmo::salesimports
{

// One group of unmatched release lines: the values its lines share, NULL
// texts read as empty (but the release title, which may stay NULL).
struct ReleaseGroup {
    QString releasetitle;
    bool releasetitleIsNull = false;
    QString releaseartists, label, upc, rcode1, rcode1type, rcode2, rcode2type;
};

// One group of unmatched title lines; the release title only informs the
// user, the lines of a group are those of its title, artists, label and codes.
struct TitleGroup {
    QString releasetitle;
    QString title;
    bool titleIsNull = false;
    QString artists, label, upc, isrc, tcode1, tcode1type;
};

// What the user decided for a group in the identification dialog.
enum class IdentifyResult {
    Link,   // "Ok": link to the existing entry `id`
    Create, // "Créer le support" / "Créer le titre"
    Skip,   // "Passer"
    Abort   // "Annuler": nothing for this group, and the loop ends
};
struct IdentifyAnswer {
    IdentifyResult result = IdentifyResult::Abort;
    int id = -1;
};

// What a loop asks of its window: the progress after each group and, in
// manual mode, the user's decision for a group (number counts from 1).
class MatchLoopHost
{
public:
    virtual ~MatchLoopHost() = default;
    virtual void progress(int handled, int count) = 0;
    virtual IdentifyAnswer identifyRelease(const ReleaseGroup &group, int number, int count) = 0;
    virtual IdentifyAnswer identifyTitle(const TitleGroup &group, int number, int count) = 0;
};

struct MatchLoopResult {
    int groups = 0;
    int handled = 0;
    int created = 0;
    bool aborted = false;
};

// The code lists registered for a group (CodeList form, ',' and ':' escaped).
QString releaseCodeList(const ReleaseGroup &group);
QString titleCodeList(const TitleGroup &group, bool newTitle, bool isrcIsUnique);

// The release loop: automatic matching first, then every group still
// unmatched is created (create mode, all groups at once in one
// transaction) or presented to the host (manual mode, each decision
// written as it comes). A group whose lines an earlier group linked is
// skipped. Server errors are thrown; what manual mode wrote before stays.
MatchLoopResult ReleasesMatchAndCreate(db::Connection &connection, CodeCaches &caches,
                                       const MatchingImport &import, bool manual, MatchLoopHost &host);
MatchLoopResult TitlesMatchAndCreate(db::Connection &connection, CodeCaches &caches,
                                     const MatchingImport &import, bool manual, MatchLoopHost &host);

} // namespace zelmo::salesimports
