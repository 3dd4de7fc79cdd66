#pragma once

#include "appcore/db/QueryHelpers.h"
#include "appcore/startup/GlobalTables.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/CardContext.h"
#include "tests/support/SchemaSetup.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace zelmo::test
{

// The program's schema in a scratch database, with what a card works with:
// the query helpers (reporting to the interaction the test installed before)
// and the shared lookups, read after `setup` ran.
struct CardDatabase {
    SchemaConnection db;
    QueryHelpers helpers{db.connection, userInteraction()};
    GlobalTables lookups{db.connection};
    entitylists::CardContext context{&db.connection, &helpers, &lookups};

    explicit CardDatabase(const QString &setup = QString())
    {
        if (!setup.isEmpty())
            db.connection.execScript(setup);
        lookups.open();
    }

    db::Connection &c() { return db.connection; }

    // The first column of every row, as texts ("" for NULL).
    QStringList column(const QString &sql, const db::Params &params = {})
    {
        const db::ResultSet r = db.connection.exec(sql, params);
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }
    int count(const QString &sql, const db::Params &params = {})
    {
        return db.connection.selectValue(sql, params).toInt();
    }
};

// A card shown and kept after closing, so the test can look at it.
template <class Card> std::unique_ptr<Card> openCard(CardDatabase &db, qint64 key)
{
    auto card = std::make_unique<Card>(db.context, key);
    card->setAttribute(Qt::WA_DeleteOnClose, false);
    card->show();
    return card;
}

// Two artists with one contract each and a third contract; two titles, one
// already on contract C-1 with ratio 40; two releases.
// Every row of a grid's title shares is a link without a share: each reads
// as the full share, marked as the default, and the footer adds them up as
// 100 each.
inline void expectDefaultSharesShownAsPaid(ui::GridView &grid, int rows)
{
    ui::GridModel *model = grid.gridModel();
    ASSERT_EQ(model->rowCount(), rows);
    const int ratio = model->columnOf(QStringLiteral("ratio"));
    const QString full = model->formatValue(ratio, Variant(100.0));
    EXPECT_TRUE(full.startsWith(QStringLiteral("100"))) << full.toStdString();
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(model->displayText(r, ratio).toStdString(),
                  (full + QStringLiteral(" (par défaut)")).toStdString());
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("ratio")).toDouble(), 100.0 * rows);
    EXPECT_EQ(grid.footerText(QStringLiteral("ratio")), model->formatValue(ratio, Variant(100.0 * rows)));
}

inline const char *kCatalogue = R"(
INSERT INTO artists (idad, nom, prenom) VALUES (1, 'Dubois', 'Camille'), (2, 'Les Gratteurs', NULL);
INSERT INTO contrats (idcontrat, idad, numero) VALUES (1, 1, 'C-1'), (2, 2, 'C-2'), (3, 2, 'C-3');
INSERT INTO titres (idtitre, nom, isrc) VALUES (1, 'Premier', 'FRZ011200001'), (2, 'Second', NULL);
INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (1, 1, 40);
INSERT INTO supports (idsupport, nom, codeean) VALUES (1, 'Album', '3760000000001'), (2, 'Single', NULL);
SELECT setval('titres_idtitre_seq', 100), setval('supports_id_seq', 100), setval('contrats_id_seq', 100);
)";

} // namespace zelmo::test
