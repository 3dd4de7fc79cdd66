#pragma once

#include "appcore/core/UserInteraction.h"
#include "appcore/core/Variant.h"

#include <QVector>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::entitylists
{

// What the contract card writes when rows are dropped on it and for its
// grid commands. The drop links go row by row: a failing insert is shown
// with the server's text and the next row is still linked.

// Casts releases on the contract at 100/100; a release already cast by hand
// on it is skipped silently (a casting rebuilt from the titles does not
// count). Returns the castings inserted.
int castReleasesOnContract(db::Connection &connection, qint64 idcontrat, const QVector<qint64> &idsupports,
                           UserInteraction &interaction);

// Links payees to the contract with their shares left empty; a payee
// already linked is skipped silently. Returns the links inserted.
int linkPayeesToContract(db::Connection &connection, qint64 idcontrat, const QVector<qint64> &idbeneficiaires,
                         UserInteraction &interaction);

// A title dropped with the ratio its row carried (Null or 0 when none).
struct DroppedTitle {
    qint64 idtitre = 0;
    Variant ratio;
};
// Links titles to the contract, a ratio of 0 stored as Null (both pay the
// title in full); a title already on it shows its name in an error and is
// skipped. Returns the links inserted.
int linkTitlesToContract(db::Connection &connection, qint64 idcontrat, const QVector<DroppedTitle> &titles,
                         UserInteraction &interaction);

// Copies sales channels to the contract one by one: new keys, `idcontrat`
// replaced and no tier (tiers belong to their contract); no test for an
// equal channel. `copied` counts the copies made; the first failing copy
// throws, those made before it stay.
void copyChannelsToContract(db::Connection &connection, qint64 idcontrat,
                            const QVector<qint64> &idcanauxvente, int &copied);

// A whole copy of one channel under a new key (same contract, same tier).
void duplicateChannel(db::Connection &connection, qint64 idcanalvente);

// Every payee of the contract gets the share 1 / number of payees.
void shareContractEqually(db::Connection &connection, qint64 idcontrat);

// The titles of the contract without a ratio (empty or 0) get 100 %.
void giveFullRatioToEmptyTitles(db::Connection &connection, qint64 idcontrat);

// The tier "Default" every contract starts with.
void createDefaultTier(db::Connection &connection, qint64 idcontrat);

} // namespace zelmo::entitylists
