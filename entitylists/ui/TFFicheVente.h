#pragma once

#include "appcore/ui/widgets/RecordCard.h"
#include "entitylists/ui/CardContext.h"

#include <QHash>

class QComboBox;
class QPushButton;

namespace zelmo
{
class Dataset;
class ResultRowSource;
} // namespace zelmo

namespace zelmo::entitylists
{

// The record card of one sales line: its columns in rows, the ones read
// from the distributor's statement under "Données de l'import". A line
// points to exactly one release or one title: "Valider" and Yes to the
// close question refuse anything else.
class TFFicheVente : public ui::RecordCard
{
    Q_OBJECT
public:
    TFFicheVente(const CardContext &context, qint64 AIdVente, QWidget *parent = nullptr);

    Dataset *qVEN;
    ResultRowSource *qSupports;
    ResultRowSource *qTitres;
    QPushButton *BValider;
    QPushButton *BAnnuler;
    // The editor of each column shown, by column name.
    QHash<QString, QWidget *> editors;

    void BValiderClick();
};

// Refuses (std::runtime_error "Vous devez choisir un support OU un titre")
// a sales line without exactly one of a release and a title (NULL and -1
// count as missing).
void checkSalesLineTarget(const Variant &idsupport, const Variant &idtitre);

} // namespace zelmo::entitylists
