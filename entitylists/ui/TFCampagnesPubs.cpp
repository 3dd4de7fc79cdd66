#include "entitylists/ui/TFCampagnesPubs.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/DraggedRows.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/DroppedLinks.h"
#include "entitylists/ui/CardPages.h"
#include "entitylists/ui/WindowPlacement.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace zelmo::entitylists
{

using ui::GridNavigator;
using ui::GridView;
using Col = ui::GridColumnSetup::Column;

namespace
{

const QString kDragARelease = QStringLiteral("Vous devez faire glisser un support ici");
const QString kDragATitle = QStringLiteral("Vous devez faire glisser un titre ici");

QGroupBox *gridBox(const QString &caption, const char *gridName, GridView *&grid, GridNavigator *&nav,
                   QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(box);
    grid = new GridView(box);
    grid->setObjectName(QString::fromLatin1(gridName));
    nav = new GridNavigator(box);
    layout->addWidget(grid, 1);
    layout->addWidget(nav);
    return box;
}

// A campaign's start and end keep their day only.
void keepDayOnly(Dataset &ds, const QString &field)
{
    const Variant v = ds.fieldValue(field);
    if (v.isEmptyOrNull())
        return;
    const double days = v.toDateTime();
    if (days != std::floor(days))
        ds.setFieldValue(field, Variant::fromDateTime(std::floor(days)));
}

} // namespace

TFCampagnesPubs::TFCampagnesPubs(const CardContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("FCampagnesPubs"));
    setWindowTitle(QStringLiteral("Campagnes publicitaires"));
    db::Connection &c = *context.connection;

    fCP = namedDataset(
        c, this, "fCP",
        QStringLiteral("SELECT idcpub, libelle, prixnet, prixtarif, datedebut, datefin FROM cpubs "
                       "ORDER BY idcpub"));
    fCP->setUpdateTable(QStringLiteral("cpubs"), QStringLiteral("idcpub"));
    fCP->setKeySequence(QStringLiteral("cpubs_id_seq"));
    fCP->beforePost = [](Dataset &ds) {
        keepDayOnly(ds, QStringLiteral("datedebut"));
        keepDayOnly(ds, QStringLiteral("datefin"));
    };

    qPubsSupp = namedDataset(
        c, this, "qPubsSupp",
        QStringLiteral(
            "SELECT ps.idpubssupp, ps.idsupport, s.nom, s.ref, COALESCE(p.nom,'')::VARCHAR(50) AS nomprojet "
            "FROM pubssupp ps JOIN supports s ON s.idsupport=ps.idsupport "
            "LEFT JOIN projets p ON p.idprojet=s.idprojet WHERE ps.idcpub = :idcpub ORDER BY ps.idpubssupp"));
    qPubsSupp->setUpdateTable(QStringLiteral("pubssupp"), QStringLiteral("idpubssupp"));
    qPubsSupp->setMaster(fCP, QStringLiteral("idcpub"), QStringLiteral("idcpub"));

    qPubsTitles = namedDataset(
        c, this, "qPubsTitles",
        QStringLiteral("SELECT pt.idpubstitles, pt.idtitre, t.nom, t.interprete FROM pubstitles pt "
                       "JOIN titres t USING (idtitre) WHERE pt.idcpub = :idcpub "
                       "ORDER BY pt.idpubstitles"));
    qPubsTitles->setUpdateTable(QStringLiteral("pubstitles"), QStringLiteral("idpubstitles"));
    qPubsTitles->setMaster(fCP, QStringLiteral("idcpub"), QStringLiteral("idcpub"));

    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);
    splitter->addWidget(
        gridBox(QStringLiteral("Campagnes"), "vCampagnes", vCampagnes, navCampagnes, splitter));
    auto *links = new QWidget(splitter);
    auto *linksLayout = new QHBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->addWidget(gridBox(QStringLiteral("Supports"), "vSupports", vSupports, navSupports, links));
    linksLayout->addWidget(gridBox(QStringLiteral("Titres"), "vTitres", vTitres, navTitres, links));
    splitter->addWidget(links);

    vCampagnes->setSource(fCP);
    (new ui::GridColumnSetup(vCampagnes))
        ->setColumns({Col{QStringLiteral("datedebut"), QStringLiteral("datedebut")},
                      Col{QStringLiteral("datefin"), QStringLiteral("datefin")},
                      Col{QStringLiteral("libelle"), QStringLiteral("Libellé")},
                      Col{QStringLiteral("prixnet"), QStringLiteral("Prix net")},
                      Col{QStringLiteral("prixtarif"), QStringLiteral("Prix tarif")}});
    navCampagnes->setDataset(fCP);
    navCampagnes->setGrid(vCampagnes);
    navCampagnes->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                     GridNavigator::Cancel, GridNavigator::Refresh});

    vSupports->setSource(qPubsSupp);
    vSupports->setReadOnly(true);
    vSupports->setMultiSelect(true);
    (new ui::GridColumnSetup(vSupports))
        ->setColumns({Col{QStringLiteral("nom"), QStringLiteral("nom")},
                      Col{QStringLiteral("ref"), QStringLiteral("ref")},
                      Col{QStringLiteral("nomprojet"), QStringLiteral("nomprojet")}});
    vTitres->setSource(qPubsTitles);
    vTitres->setReadOnly(true);
    vTitres->setMultiSelect(true);
    (new ui::GridColumnSetup(vTitres))
        ->setColumns({Col{QStringLiteral("nom"), QStringLiteral("nom")},
                      Col{QStringLiteral("interprete"), QStringLiteral("interprete")}});
    for (auto [nav, grid, ds] :
         {std::tuple{navSupports, vSupports, qPubsSupp}, std::tuple{navTitres, vTitres, qPubsTitles}}) {
        nav->setDataset(ds);
        nav->setGrid(grid);
        nav->setVisibleButtons({GridNavigator::Delete, GridNavigator::Refresh});
    }

    connect(vSupports, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idsupport"), qPubsSupp->value(row, QStringLiteral("idsupport")));
    });
    connect(vTitres, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idtitre"), qPubsTitles->value(row, QStringLiteral("idtitre")));
    });
    ui::installDropHandler(
        vSupports, [this](const ui::DraggedRows &rows, const ui::DropContext &) { vSupportsDragDrop(rows); });
    ui::installDropHandler(
        vTitres, [this](const ui::DraggedRows &rows, const ui::DropContext &) { vTitresDragDrop(rows); });

    keepWindowPlacement(this, QStringLiteral("FCampagnesPubs"));
    runCardCommand([this] {
        fCP->open();
        qPubsSupp->open();
        qPubsTitles->open();
    });
}

bool TFCampagnesPubs::acceptsRows(const ui::DraggedRows &rows) const
{
    return rows.hasColumn(QStringLiteral("idsupport")) || rows.hasColumn(QStringLiteral("idtitre"));
}

void TFCampagnesPubs::dropRows(const ui::DraggedRows &rows)
{
    if (rows.hasColumn(QStringLiteral("idsupport")))
        vSupportsDragDrop(rows);
    else
        vTitresDragDrop(rows);
}

void TFCampagnesPubs::vSupportsDragDrop(const ui::DraggedRows &rows)
{
    if (!rows.hasColumn(QStringLiteral("idsupport"))) {
        userInteraction().showMessage(kDragARelease);
        return;
    }
    linkToCampaign(rows, QStringLiteral("idsupport"), QStringLiteral("pubssupp"), qPubsSupp, vSupports);
}

void TFCampagnesPubs::vTitresDragDrop(const ui::DraggedRows &rows)
{
    if (!rows.hasColumn(QStringLiteral("idtitre"))) {
        userInteraction().showMessage(kDragATitle);
        return;
    }
    linkToCampaign(rows, QStringLiteral("idtitre"), QStringLiteral("pubstitles"), qPubsTitles, vTitres);
}

int TFCampagnesPubs::linkToCampaign(const ui::DraggedRows &rows, const QString &keyColumn,
                                    const QString &table, Dataset *links, ui::GridView *grid)
{
    // A campaign not saved yet has no key to link to.
    if (!fCP->isOpen() || fCP->currentRow() < 0 || fCP->state() == DatasetState::Insert)
        return 0;
    const qint64 idcpub = fCP->currentKey();
    QVector<LinkRow> linkRows;
    for (qint64 key : rows.keys(keyColumn))
        linkRows.append({{QStringLiteral("idcpub"), Variant(idcpub)}, {keyColumn, Variant(key)}});
    grid->setUpdatesEnabled(false);
    int inserted = 0;
    runCardCommand([&] {
        inserted = linkDroppedRows(
            *m_context.connection,
            {QStringLiteral("SELECT 1 FROM %1 WHERE idcpub=:idcpub AND %2=:%2").arg(table, keyColumn),
             QStringLiteral("INSERT INTO %1 (idcpub,%2) VALUES (:idcpub,:%2)").arg(table, keyColumn),
             {}},
            linkRows, userInteraction());
        if (inserted > 0)
            links->refresh();
    });
    grid->setUpdatesEnabled(true);
    return inserted;
}

} // namespace zelmo::entitylists
