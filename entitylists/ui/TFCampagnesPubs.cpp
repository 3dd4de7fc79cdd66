/*
 * Shows advertising campaigns in an upper grid and, side by side below it, the releases and titles
 * linked to them, all held by one CampaignsData. The constructor ties each grid and navigator to
 * its dataset, installs the double-click and drop handlers, and opens the data last. Rows dropped
 * on one of the two link grids go straight to that grid's handler, while rows given to the window
 * itself pass through dropRows(), which picks the handler by key column. Both handlers check for
 * their column and then link through linkOnGrid().
 */
#include "entitylists/ui/TFCampagnesPubs.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/DraggedRows.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/CampaignsData.h"
#include "entitylists/ui/CardPages.h"
#include "entitylists/ui/WindowPlacement.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace zelmo::entitylists
{

using ui::GridNavigator;
using ui::GridView;
using Col = ui::GridColumnSetup::Column;

namespace
{

// Shown when the dropped rows lack the key column of the target grid; nothing is linked in that
// case.
const QString kDragARelease = QStringLiteral("Vous devez faire glisser un support ici");
const QString kDragATitle = QStringLiteral("Vous devez faire glisser un titre ici");

// A grid "v<stem>" and its navigator "nav<stem>".
QGroupBox *gridBox(const QString &caption, const char *stem, GridView *&grid, GridNavigator *&nav,
                   QWidget *parent)
{
    // The grid and navigator come back through the reference parameters. The box is their Qt
    // parent and so deletes them. With the stem "Titres" the object names are "vTitres" and
    // "navTitres".
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(box);
    grid = new GridView(box);
    grid->setObjectName(QStringLiteral("v") + QLatin1String(stem));
    nav = new GridNavigator(box);
    nav->setObjectName(QStringLiteral("nav") + QLatin1String(stem));
    layout->addWidget(grid, 1);
    layout->addWidget(nav);
    return box;
}

} // namespace

TFCampagnesPubs::TFCampagnesPubs(const CardContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("FCampagnesPubs"));
    setWindowTitle(QStringLiteral("Campagnes publicitaires"));
    m_data = new CampaignsData(*context.connection, this);

    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);
    splitter->addWidget(
        gridBox(QStringLiteral("Campagnes"), "Campagnes", vCampagnes, navCampagnes, splitter));
    auto *links = new QWidget(splitter);
    auto *linksLayout = new QHBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->addWidget(gridBox(QStringLiteral("Supports"), "Supports", vSupports, navSupports, links));
    linksLayout->addWidget(gridBox(QStringLiteral("Titres"), "Titres", vTitres, navTitres, links));
    splitter->addWidget(links);

    // Of the three grids this one alone is left editable here, so its navigator also offers
    // Insert, Post and Cancel.
    vCampagnes->setSource(m_data->fCP);
    (new ui::GridColumnSetup(vCampagnes))
        ->setColumns({Col{QStringLiteral("datedebut"), QStringLiteral("datedebut")},
                      Col{QStringLiteral("datefin"), QStringLiteral("datefin")},
                      Col{QStringLiteral("libelle"), QStringLiteral("Libellé")},
                      Col{QStringLiteral("prixnet"), QStringLiteral("Prix net")},
                      Col{QStringLiteral("prixtarif"), QStringLiteral("Prix tarif")}});
    navCampagnes->setDataset(m_data->fCP);
    navCampagnes->setGrid(vCampagnes);
    navCampagnes->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                     GridNavigator::Cancel, GridNavigator::Refresh});

    vSupports->setSource(m_data->qPubsSupp);
    // Links are made by dropping rows, not by typing, hence a read-only grid without an Insert
    // button.
    vSupports->setReadOnly(true);
    vSupports->setMultiSelect(true);
    (new ui::GridColumnSetup(vSupports))
        ->setColumns({Col{QStringLiteral("nom"), QStringLiteral("nom")},
                      Col{QStringLiteral("ref"), QStringLiteral("ref")},
                      Col{QStringLiteral("nomprojet"), QStringLiteral("nomprojet")}});
    vTitres->setSource(m_data->qPubsTitles);
    vTitres->setReadOnly(true);
    vTitres->setMultiSelect(true);
    (new ui::GridColumnSetup(vTitres))
        ->setColumns({Col{QStringLiteral("nom"), QStringLiteral("nom")},
                      Col{QStringLiteral("interprete"), QStringLiteral("interprete")}});
    for (auto [nav, grid, ds] : {std::tuple{navSupports, vSupports, m_data->qPubsSupp},
                                 std::tuple{navTitres, vTitres, m_data->qPubsTitles}}) {
        nav->setDataset(ds);
        nav->setGrid(grid);
        nav->setVisibleButtons({GridNavigator::Delete, GridNavigator::Refresh});
    }

    // The key is read from the double-clicked row, not from the dataset's current row, and the
    // column clicked makes no difference.
    connect(vSupports, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idsupport"), m_data->qPubsSupp->value(row, QStringLiteral("idsupport")));
    });
    connect(vTitres, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idtitre"), m_data->qPubsTitles->value(row, QStringLiteral("idtitre")));
    });
    // A drop on a grid keeps that grid's meaning: rows carrying both keys link titles when dropped
    // on vTitres, whereas dropRows() would take them as releases.
    ui::installDropHandler(
        vSupports, [this](const ui::DraggedRows &rows, const ui::DropContext &) { vSupportsDragDrop(rows); });
    ui::installDropHandler(
        vTitres, [this](const ui::DraggedRows &rows, const ui::DropContext &) { vTitresDragDrop(rows); });

    keepWindowPlacement(this, QStringLiteral("FCampagnesPubs"));
    // Opened once the grids and navigators are attached, and through the same runCardCommand() as
    // the link commands.
    runCardCommand([this] { m_data->open(); });
}

bool TFCampagnesPubs::acceptsRows(const ui::DraggedRows &rows) const
{
    // Either key is enough. Only the presence of the columns is tested, not the values in the
    // rows.
    return rows.hasColumn(QStringLiteral("idsupport")) || rows.hasColumn(QStringLiteral("idtitre"));
}

void TFCampagnesPubs::dropRows(const ui::DraggedRows &rows)
{
    // Releases win when both columns are present. The other branch does not test `idtitre` itself:
    // vTitresDragDrop() does so and shows its message.
    if (rows.hasColumn(QStringLiteral("idsupport")))
        vSupportsDragDrop(rows);
    else
        vTitresDragDrop(rows);
}

void TFCampagnesPubs::vSupportsDragDrop(const ui::DraggedRows &rows)
{
    // The grid's drop handler calls this directly, so the column is checked here too;
    // acceptsRows() would also let through rows that carry only `idtitre`.
    if (!rows.hasColumn(QStringLiteral("idsupport"))) {
        userInteraction().showMessage(kDragARelease);
        return;
    }
    // The lambda captures by reference, which holds only because linkOnGrid() is to run it before
    // returning.
    linkOnGrid(vSupports, [&] { m_data->linkReleases(rows.keys(QStringLiteral("idsupport"))); });
}

void TFCampagnesPubs::vTitresDragDrop(const ui::DraggedRows &rows)
{
    if (!rows.hasColumn(QStringLiteral("idtitre"))) {
        userInteraction().showMessage(kDragATitle);
        return;
    }
    linkOnGrid(vTitres, [&] { m_data->linkTitles(rows.keys(QStringLiteral("idtitre"))); });
}

void TFCampagnesPubs::linkOnGrid(ui::GridView *grid, const std::function<void()> &link)
{
    // The grid is not repainted while the link runs. Painting comes back only if runCardCommand()
    // returns normally, so it has to do that even when the link fails.
    grid->setUpdatesEnabled(false);
    runCardCommand(link);
    grid->setUpdatesEnabled(true);
}

} // namespace zelmo::entitylists
