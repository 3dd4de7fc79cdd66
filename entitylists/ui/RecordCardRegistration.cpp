#include "entitylists/ui/RecordCardRegistration.h"

#include "entitylists/ui/TFFicheAD.h"
#include "entitylists/ui/TFFicheContrat.h"
#include "entitylists/ui/TFFicheSupport.h"
#include "entitylists/ui/TFFicheTitre.h"
#include "entitylists/ui/TFFicheVente.h"

namespace zelmo::entitylists
{

void registerRecordCards(std::function<CardContext()> context, ui::CardArea area)
{
    ui::registerRecordCardWindows(QStringLiteral("idtitre"), area,
                                  [context](int key) { return new TFFicheTitre(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idsupport"), area,
                                  [context](int key) { return new TFFicheSupport(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idcontrat"), area,
                                  [context](int key) { return new TFFicheContrat(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idad"), area,
                                  [context](int key) { return new TFFicheAD(context(), key); });
    ui::registerRecordCardWindows(QStringLiteral("idvente"), area,
                                  [context](int key) { return new TFFicheVente(context(), key); });
}

} // namespace zelmo::entitylists
