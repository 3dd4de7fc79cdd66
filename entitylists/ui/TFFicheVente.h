#pragma once

#include "appcore/ui/widgets/RecordCard.h"
#include "entitylists/ui/CardContext.h"

#include <QHash>

class QPushButton;

namespace zelmo
{
class Dataset;
class ResultRowSource;
} // namespace zelmo

namespace zelmo::entitylists
{

class SaleCardData;

// The record card of one sales line: its columns in rows, the ones read
// from the distributor's statement under "Données de l'import". A line
// points to exactly one release or one title: "Valider" and Yes to the
// close question refuse anything else.
class TFFicheVente : public ui::RecordCard
{
    Q_OBJECT
public:
    TFFicheVente(const CardContext &context, qint64 AIdVente, QWidget *parent = nullptr);

    // The line's data and its release-or-title rule; tests reach the
    // editors by their column names.
    SaleCardData &data() const { return *m_data; }

    void BValiderClick();

private:
    SaleCardData *m_data = nullptr;
    QPushButton *BValider = nullptr;
    QPushButton *BAnnuler = nullptr;
    // The editor of each column shown, by column name.
    QHash<QString, QWidget *> m_editors;
};

} // namespace zelmo::entitylists
