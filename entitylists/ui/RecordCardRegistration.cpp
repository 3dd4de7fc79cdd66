/*
 * Maps each key column to the card window that edits its records, so that other code can open a
 * card by column name and key without knowing the card's class. A list window whose key column is
 * "idtitre" thus reaches TFFicheTitre.
 */
#include "entitylists/ui/RecordCardRegistration.h"

#include "entitylists/ui/TFFicheAD.h"
#include "entitylists/ui/TFFicheBeneficiaire.h"
#include "entitylists/ui/TFFicheContrat.h"
#include "entitylists/ui/TFFicheProjet.h"
#include "entitylists/ui/TFFicheSupport.h"
#include "entitylists/ui/TFFicheTitre.h"
#include "entitylists/ui/TFFicheVente.h"

namespace zelmo::entitylists
{

// Each lambda keeps its own copy of `context`, since it outlives this call, and calls it for every
// card so that the card gets the context current at that moment. The new card is handed to the
// code that invoked the lambda. A further card type needs its own column name here.
void registerRecordCards(std::function<CardContext()> context, ui::CardArea area)
{
    ui::registerRecordCardWindows(QStringLiteral("idtitre"), QStringLiteral("Titre"), area,
                                  [context](int key) { return new TFFicheTitre(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idsupport"), QStringLiteral("Support"), area,
                                  [context](int key) { return new TFFicheSupport(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idcontrat"), QStringLiteral("Contrat"), area,
                                  [context](int key) { return new TFFicheContrat(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idad"), QStringLiteral("Artiste"), area,
                                  [context](int key) { return new TFFicheAD(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idvente"), QStringLiteral("Vente"), area,
                                  [context](int key) { return new TFFicheVente(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idbeneficiaire"), QStringLiteral("Bénéficiaire"), area,
                                  [context](int key) { return new TFFicheBeneficiaire(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idprojet"), QStringLiteral("Projet"), area,
                                  [context](int key) { return new TFFicheProjet(context(), key); });
}

} // namespace zelmo::entitylists
