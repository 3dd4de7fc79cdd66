/*
 * Checks the French sentence put before an error text shown to the user. failureLead picks the
 * sentence from the action that failed, and failureMessage joins it to the text, or takes an
 * exception and decides whether a sentence belongs there at all.
 */
#include "appcore/db/DbError.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo::db;

namespace
{

TEST(FailureMessageTest, EachActionPutsItsFrenchSentenceBeforeTheServerText)
{
    const QString server = QStringLiteral("duplicate key value violates unique constraint \"t_pkey\"");
    const struct {
        FailedAction action;
        const char *expected;
    } cases[] = {
        {FailedAction::Save, "Enregistrement impossible : "},
        {FailedAction::Delete, "Suppression impossible : "},
        {FailedAction::Query, "La requête a échoué : "},
        {FailedAction::Load, "Chargement impossible : "},
        {FailedAction::Import, "L'import a échoué : "},
        {FailedAction::Other, "L'opération a échoué : "},
    };
    for (const auto &c : cases) {
        // The sentences contain accents, so the bytes are read as UTF-8 before comparing.
        const QString lead = QString::fromUtf8(c.expected);
        EXPECT_EQ(failureLead(c.action), lead);
        EXPECT_EQ(failureMessage(c.action, server), lead + server);
        // Shown twice on its way up, the sentence is not repeated.
        EXPECT_EQ(failureMessage(c.action, failureMessage(c.action, server)), lead + server);
    }
}

// The text and state are the same for every kind, so the kind alone decides. Server, connection
// and cancel errors get the sentence; parameter, range and usage errors are shown unchanged.
TEST(FailureMessageTest, OnlyTheServersAndTheConnectionsTextsTakeTheLead)
{
    const struct {
        DbError::Kind kind;
        bool led;
    } kinds[] = {
        {DbError::Kind::Server, true},    {DbError::Kind::Connection, true},
        {DbError::Kind::Cancelled, true}, {DbError::Kind::Parameter, false},
        {DbError::Kind::Range, false},    {DbError::Kind::Usage, false},
    };
    const QString text = QStringLiteral("new row violates check constraint « prix_positif »");
    for (const auto &k : kinds) {
        const DbError e(k.kind, text, QStringLiteral("23514"));
        EXPECT_EQ(failureMessage(FailedAction::Delete, e),
                  k.led ? QStringLiteral("Suppression impossible : ") + text : text)
            << int(k.kind);
    }
    // Our own texts, already French, stay as they are.
    const std::runtime_error own("Fichier introuvable : « données.xlsx »");
    // An exception that is not a DbError keeps its text even for an import, without "L'import a
    // échoué : " in front.
    EXPECT_EQ(failureMessage(FailedAction::Import, own),
              QStringLiteral("Fichier introuvable : « données.xlsx »"));
}

} // namespace
