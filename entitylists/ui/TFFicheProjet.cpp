/*
 * Runs the record card of one project, with its general fields, its attached releases and titles,
 * and its sales. The constructor makes the datasets, then the widgets, then the grids, and opens
 * the project last. Releases, titles and sales are read when their tab is first shown or, for the
 * first two, after a drop. Attaching and detaching write the idprojet column straight over the
 * connection and then read the dataset again. A new project is posted before anything is attached
 * to it, because the links need its key. Database work goes through runCardCommand, whose result
 * tells whether it succeeded.
 */
#include "entitylists/ui/TFFicheProjet.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/LookupList.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "appcore/ui/widgets/DraggedRows.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ProjectCardData.h"
#include "entitylists/ui/CardPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zelmo::entitylists
{

using ui::GridNavigator;
using ui::GridView;
using Col = ui::GridColumnSetup::Column;

namespace
{

// Takes the message from the FicheProjet section of the resource strings. The names passed are
// plain ASCII keys, so Latin-1 is enough here.
QString text(const char *name)
{
    return resourceString(QStringLiteral("FicheProjet"), QString::fromLatin1(name));
}

// Shown when rows dropped straight on a grid lack the key it needs: the grids' drop handlers call
// dropReleases() and dropTitles() without asking acceptsRows() first.
const QString kDragARelease = QStringLiteral("Vous devez faire glisser un support ici");
const QString kDragATitle = QStringLiteral("Vous devez faire glisser un titre ici");

} // namespace

// The three build steps depend on each other: buildForm() binds fields to the datasets, and
// buildGrids() fills grids that buildForm() has made.
TFFicheProjet::TFFicheProjet(const CardContext &context, qint64 AIdProjet, QWidget *parent)
    : RecordCard(QStringLiteral("FFicheProjet"), AIdProjet, parent), m_context(context)
{
    setWindowTitle(QStringLiteral("Fiche projet"));
    buildDatasets();
    buildForm();
    buildGrids();
    setMainDataset(m_data->qProjets, ENom);
    // The callback given with each dataset brings forward the tab where its data is edited, here
    // the sales and below the general fields.
    addDataset(m_data->qVentesProjets,
               QStringLiteral("Voulez-vous enregistrer les modifications apportées à ces ventes projet ?"),
               [this] { lgOnglets->setCurrentIndex(TabVentes); });
    addDataset(m_data->qProjets,
               QStringLiteral("Voulez-vous enregistrer les modifications apportées à ce projet ?"),
               [this] { lgOnglets->setCurrentIndex(TabGeneral); });
    // Opened once the editors, grids and signals are in place, so that they take part in the first
    // load.
    runCardCommand([this, AIdProjet] { m_data->open(AIdProjet); });
    updateCaption();
}

void TFFicheProjet::buildDatasets()
{
    // Has to come first, as the rest of the card reaches its datasets through m_data.
    m_data = new ProjectCardData(*m_context.connection, this);
    // The other windows' project lists follow each save.
    connect(m_data, &ProjectCardData::projectStored, this,
            [this] { refreshSharedLookup(m_context, QStringLiteral("qProjets")); });
    // The title shows the project's name, which may change when the row is edited, when the rows
    // are reloaded or when another row becomes current; each case has its own signal.
    connect(m_data->qProjets, &RowSource::rowChanged, this, [this] { updateCaption(); });
    connect(m_data->qProjets, &RowSource::sourceReset, this, [this] { updateCaption(); });
    connect(m_data->qProjets, &Dataset::currentRowChanged, this, [this] { updateCaption(); });

    // The genres are read before buildForm() binds the genre box to them.
    runCardCommand([this] { m_data->readGenres(); });
}

// Makes all the widgets first and binds the general fields to qProjets at the end, when each of
// them exists.
void TFFicheProjet::buildForm()
{
    auto *main = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Nom"), this));
    ENom = namedLineEdit("ENom", this);
    nameRow->addWidget(ENom, 1);
    main->addLayout(nameRow);
    lgOnglets = new QTabWidget(this);
    lgOnglets->setObjectName(QStringLiteral("lgOnglets"));
    main->addWidget(lgOnglets, 1);

    auto *general = new QWidget(lgOnglets);
    auto *form = new QFormLayout(general);
    auto line = [general](const char *name) { return namedLineEdit(name, general); };
    CBGererPaliers = new QCheckBox(QStringLiteral("Gérer paliers"), general);
    CBGererPaliers->setObjectName(QStringLiteral("CBGererPaliers"));
    ERef = line("ERef");
    EInterprete = line("EInterprete");
    ELabel = line("ELabel");
    CBGenre = new QComboBox(general);
    CBGenre->setObjectName(QStringLiteral("CBGenre"));
    MNotes = new QPlainTextEdit(general);
    MNotes->setObjectName(QStringLiteral("MNotes"));
    ETerritoires = line("ETerritoires");
    EAnneeOrigine = line("EAnneeOrigine");
    EDuree = line("EDuree");
    form->addRow(QString(), CBGererPaliers);
    // Whatever this caption says, the fields below it are bound at the end of this method like the
    // name, so they are loaded and edited with the project.
    auto *separator = new QLabel(QStringLiteral("Les champs ci-dessous n'ont pas d'utilité"), general);
    separator->setObjectName(QStringLiteral("LSeparateur"));
    form->addRow(separator);
    form->addRow(QStringLiteral("Référence"), ERef);
    form->addRow(QStringLiteral("Interprète"), EInterprete);
    form->addRow(QStringLiteral("Label"), ELabel);
    form->addRow(QStringLiteral("Genre musical"), CBGenre);
    form->addRow(QStringLiteral("Notes"), MNotes);
    form->addRow(QStringLiteral("Territoires"), ETerritoires);
    form->addRow(QStringLiteral("Année d'origine"), EAnneeOrigine);
    form->addRow(QStringLiteral("Durée"), EDuree);
    lgOnglets->addTab(general, QStringLiteral("Généralités"));

    // The pages are added in the order general, releases, titles, sales. tabChosen() compares the
    // page index with the Tab constants, so a page moved or inserted here needs the same change
    // there.
    const GridPage releases =
        addGridPage(lgOnglets, QStringLiteral("Supports rattachés"), QStringLiteral("tvSupports"), true);
    tvSupports = releases.grid;
    navSupports = releases.navigator;
    const GridPage titles =
        addGridPage(lgOnglets, QStringLiteral("Titres rattachés"), QStringLiteral("tvTitres"), true);
    tvTitres = titles.grid;
    navTitres = titles.navigator;
    const GridPage sales =
        addGridPage(lgOnglets, QStringLiteral("Cumul ventes"), QStringLiteral("tvVentes"), true);
    tvVentes = sales.grid;
    navVentes = sales.navigator;
    // Connected after the pages are added: QTabWidget emits currentChanged for the first page it
    // receives, which would call tabChosen() while the form is still being built.
    connect(lgOnglets, &QTabWidget::currentChanged, this, &TFFicheProjet::tabChosen);

    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    main->addLayout(foot);
    m_commands = addCardCommands(this, foot, {m_data->qProjets});

    auto *editors = new ui::DataEditors(m_data->qProjets, this);
    editors->bindText(ENom, QStringLiteral("nom"));
    editors->bindCheck(CBGererPaliers, QStringLiteral("gererpaliers"));
    editors->bindText(ERef, QStringLiteral("ref"));
    editors->bindText(EInterprete, QStringLiteral("interprete"));
    editors->bindText(ELabel, QStringLiteral("label"));
    // The project stores the genre's key, while the box shows its libelle.
    editors->bindLookup(CBGenre, QStringLiteral("idgenremusical"), m_data->TGenresMusicaux,
                        QStringLiteral("idgenremusical"), QStringLiteral("libelle"), 20);
    editors->bindMemo(MNotes, QStringLiteral("notes"));
    editors->bindText(ETerritoires, QStringLiteral("territoires"));
    editors->bindText(EAnneeOrigine, QStringLiteral("anneeorigine"));
    editors->bindNumber(EDuree, QStringLiteral("duree"), QStringLiteral("0"));
}

// The releases and titles grids are read-only, as their rows change by attaching and detaching;
// the sales grid is edited in place.
void TFFicheProjet::buildGrids()
{
    tvSupports->setSource(m_data->qSUP);
    tvSupports->setReadOnly(true);
    tvSupports->setMultiSelect(true);
    (new ui::GridColumnSetup(tvSupports))
        ->setColumns({Col{QStringLiteral("ref"), QStringLiteral("Référence")},
                      Col{QStringLiteral("nom"), QStringLiteral("Nom")},
                      Col{QStringLiteral("typesupport"), QStringLiteral("Type de support")}});
    navSupports->setDataset(m_data->qSUP);
    navSupports->setGrid(tvSupports);
    navSupports->setVisibleButtons({GridNavigator::Delete});
    navSupports->setInfoVisible(true);
    navSupports->setHandler([this](int index, bool &done) {
        if (index != GridNavigator::Delete)
            return;
        // Delete means detach here. Without done the navigator would go on to its own delete, on
        // the release itself instead of its link.
        done = true;
        detachReleases(false);
    });
    connect(tvSupports, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idsupport"), m_data->qSUP->value(row, QStringLiteral("idsupport")));
    });
    ui::installDropHandler(
        tvSupports, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropReleases(rows); });
    // This context limits the key to the time when the grid or one of its children has the focus.
    // Delete thus keeps its usual effect in the text fields, and this shortcut doesn't clash with
    // the one of the titles grid.
    auto *releaseKey =
        new QShortcut(QKeySequence::Delete, tvSupports, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(releaseKey, &QShortcut::activated, this, [this] { detachReleases(true); });

    tvTitres->setSource(m_data->qTitres);
    tvTitres->setReadOnly(true);
    tvTitres->setMultiSelect(true);
    tvTitres->setDragEnabled(true);
    (new ui::GridColumnSetup(tvTitres))
        ->setColumns({Col{QStringLiteral("nom"), QStringLiteral("Nom")},
                      Col{QStringLiteral("interprete"), QStringLiteral("Interprete")}});
    navTitres->setDataset(m_data->qTitres);
    navTitres->setGrid(tvTitres);
    navTitres->setVisibleButtons({GridNavigator::Delete});
    navTitres->setInfoVisible(true);
    navTitres->setHandler([this](int index, bool &done) {
        if (index != GridNavigator::Delete)
            return;
        // As for the releases, this replaces the navigator's delete, so the title's own row is
        // kept.
        done = true;
        detachTitles();
    });
    connect(tvTitres, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idtitre"), m_data->qTitres->value(row, QStringLiteral("idtitre")));
    });
    ui::installDropHandler(
        tvTitres, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropTitles(rows); });
    auto *titleKey =
        new QShortcut(QKeySequence::Delete, tvTitres, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(titleKey, &QShortcut::activated, this, [this] { detachTitles(); });

    tvVentes->setSource(m_data->qVentesProjets);
    tvVentes->setEditorWheelNeedsCtrl(true);
    // Contracts are shown by number and name. The list has its rows from readContracts(), which
    // tabChosen() calls when the sales tab is shown.
    tvVentes->gridModel()->setLookup(QStringLiteral("idcontrat"),
                                     new LookupList(m_data->qCTR, QStringLiteral("idcontrat"),
                                                    {QStringLiteral("numero"), QStringLiteral("nom")}, this));
    tvVentes->gridModel()->setLookupMatchesAnywhere(QStringLiteral("idcontrat"), true);
    (new ui::GridColumnSetup(tvVentes))
        ->setColumns({Col{QStringLiteral("idcontrat"), QStringLiteral("Contrat")},
                      Col{QStringLiteral("nombenef"), QStringLiteral("Bénéficiaire")},
                      Col{QStringLiteral("datecloture"), QStringLiteral("Date clôture")},
                      Col{QStringLiteral("qte"), QStringLiteral("Quantités")}});
    navVentes->setDataset(m_data->qVentesProjets);
    navVentes->setGrid(tvVentes);
    navVentes->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                  GridNavigator::Cancel, GridNavigator::Refresh});
}

void TFFicheProjet::updateCaption()
{
    // With no open dataset or no current row the window keeps the title it has, at first "Fiche
    // projet". A project named Alpha gives "Projet Alpha".
    if (m_data->qProjets->isOpen() && m_data->qProjets->currentRow() >= 0)
        setWindowTitle(QStringLiteral("Projet ") +
                       m_data->qProjets->fieldValue(QStringLiteral("nom")).toString());
}

// Puts off each query until its tab is needed, so opening the card doesn't wait for them. The
// general tab matches no branch, since its data is loaded by the constructor.
void TFFicheProjet::tabChosen(int index)
{
    runCardCommand([&] {
        if (index == TabTitres && !m_data->qTitres->isOpen())
            m_data->qTitres->open();
        else if (index == TabSupports && !m_data->qSUP->isOpen())
            m_data->qSUP->open();
        else if (index == TabVentes) {
            // Read at each visit, so that contracts made in the meantime can be chosen, and before
            // the sales so that their lookup has its rows.
            m_data->readContracts();
            // Sales that are already open are left alone, which also keeps a row still being
            // edited when the user changes tabs and comes back.
            if (!m_data->qVentesProjets->isOpen())
                m_data->qVentesProjets->open();
        }
    });
}

// Gives the key to attach to, or -1 when there is no current project or the post failed; callers
// stop on a negative key. A project that exists already has its key, so its pending edits are not
// posted here.
qint64 TFFicheProjet::savedKey()
{
    // Releases and titles can only point to a project that is written.
    if (m_data->qProjets->state() == DatasetState::Insert &&
        !runCardCommand([this] { m_data->qProjets->post(); }))
        return -1;
    return m_data->qProjets->currentRow() < 0 ? -1 : m_data->qProjets->currentKey();
}

// ---- drops

bool TFFicheProjet::acceptsRows(const ui::DraggedRows &rows) const
{
    // A new project is not refused, because savedKey() writes it during the drop.
    return rows.hasColumn(QStringLiteral("idsupport")) || rows.hasColumn(QStringLiteral("idtitre"));
}

void TFFicheProjet::dropRows(const ui::DraggedRows &rows)
{
    // Rows that carry both keys are taken as releases. Rows with neither end in dropTitles(),
    // which shows its message.
    if (rows.hasColumn(QStringLiteral("idsupport")))
        dropReleases(rows);
    else
        dropTitles(rows);
}

void TFFicheProjet::dropReleases(const ui::DraggedRows &rows)
{
    if (!rows.hasColumn(QStringLiteral("idsupport"))) {
        userInteraction().showMessage(kDragARelease);
        return;
    }
    const QVector<qint64> keys = rows.keys(QStringLiteral("idsupport"));
    // The key is asked for just when there is something to attach, so an empty drop doesn't save a
    // new project.
    const qint64 idprojet = keys.isEmpty() ? -1 : savedKey();
    if (idprojet < 0)
        return;
    // Asked once for the whole drop and before the first write, so the answer holds for each
    // release in it.
    const bool withTitles =
        userInteraction().ask(
            QStringLiteral("Souhaitez-vous également rattacher les titres liés à ce support à ce projet ?"),
            Buttons::YesNo) == Answer::Yes;
    tvSupports->setUpdatesEnabled(false);
    // Counts the releases fully handled. If the third of four fails, the count is 2 and the grids
    // are still read again below.
    int attached = 0;
    runCardCommand([&] {
        for (qint64 idsupport : keys) {
            const db::Params params = {{QStringLiteral("idprojet"), Variant(idprojet)},
                                       {QStringLiteral("idsupport"), Variant(idsupport)}};
            m_context.connection->exec(
                QStringLiteral("UPDATE supports SET idprojet=:idprojet WHERE idsupport=:idsupport"), params);
            // Finds the titles through the link table titresupport and moves them to this project,
            // whatever project they had. A release without titles changes no row, and a title on
            // two dropped releases simply gets the same value twice.
            if (withTitles)
                m_context.connection->exec(
                    QStringLiteral("UPDATE titres t SET idprojet=:idprojet FROM titresupport ts "
                                   "WHERE ts.idsupport=:idsupport AND ts.idtitre=t.idtitre"),
                    params);
            ++attached;
        }
    });
    // A command of its own, so that the refresh also runs after a failure in the loop above.
    runCardCommand([&] {
        if (attached > 0) {
            m_data->qSUP->openOrRefresh();
            // openOrRefresh() also serves when the titles tab hasn't been shown yet; tabChosen()
            // then finds the dataset open and doesn't open it again.
            if (withTitles)
                m_data->qTitres->openOrRefresh();
        }
    });
    tvSupports->setUpdatesEnabled(true);
}

// Follows the same steps as dropReleases(), but asks nothing, as a title brings no other rows with
// it.
void TFFicheProjet::dropTitles(const ui::DraggedRows &rows)
{
    if (!rows.hasColumn(QStringLiteral("idtitre"))) {
        userInteraction().showMessage(kDragATitle);
        return;
    }
    const QVector<qint64> keys = rows.keys(QStringLiteral("idtitre"));
    const qint64 idprojet = keys.isEmpty() ? -1 : savedKey();
    if (idprojet < 0)
        return;
    tvTitres->setUpdatesEnabled(false);
    int attached = 0;
    runCardCommand([&] {
        for (qint64 idtitre : keys) {
            m_context.connection->exec(
                QStringLiteral("UPDATE titres SET idprojet=:idprojet WHERE idtitre=:idtitre"),
                {{QStringLiteral("idprojet"), Variant(idprojet)},
                 {QStringLiteral("idtitre"), Variant(idtitre)}});
            ++attached;
        }
    });
    // Kept apart from the updates, so that titles attached before a failure still appear in the
    // grid.
    runCardCommand([&] {
        if (attached > 0)
            m_data->qTitres->openOrRefresh();
    });
    tvTitres->setUpdatesEnabled(true);
}

// ---- detaching: the releases and titles stay, only their project is cleared

void TFFicheProjet::detachReleases(bool byKeyboard)
{
    // These are row numbers of the dataset, not positions in the view, as value() needs them. With
    // nothing selected the current row is taken instead.
    QList<int> rows = tvSupports->selectedSourceRows();
    if (rows.isEmpty() && m_data->qSUP->currentRow() >= 0)
        rows << m_data->qSUP->currentRow();
    if (rows.isEmpty())
        return;
    // The Delete key and the navigator's button ask the same thing in different words, and one
    // answer covers all the selected releases.
    const QString question = byKeyboard
                                 ? text("Ask_UnlinkReleaseFromProject")
                                 : QStringLiteral("Voulez-vous détacher ce(s) support(s) de ce projet ?");
    if (userInteraction().ask(question, Buttons::YesCancel) != Answer::Yes)
        return;
    // The row numbers stay valid through the loop because qSUP is refreshed only after it.
    runCardCommand([&] {
        for (int row : rows)
            m_context.connection->exec(
                QStringLiteral("UPDATE supports SET idprojet=NULL WHERE idsupport=:idsupport"),
                {{QStringLiteral("idsupport"), m_data->qSUP->value(row, QStringLiteral("idsupport"))}});
    });
    // Runs even if an update failed, so the grid shows which releases are still attached.
    runCardCommand([this] { m_data->qSUP->refresh(); });
}

// Needs no test for an empty list: the loop then does nothing, and the count of 0 skips the
// refresh.
void TFFicheProjet::detachTitles()
{
    QList<int> rows = tvTitres->selectedSourceRows();
    if (rows.isEmpty() && m_data->qTitres->currentRow() >= 0)
        rows << m_data->qTitres->currentRow();
    int detached = 0;
    runCardCommand([&] {
        for (int row : rows) {
            // Unlike for releases, each title has its own question, and a refusal skips that title
            // alone. With three selected and the answers yes, cancel, yes, the first and third are
            // detached and the count is 2.
            if (userInteraction().ask(text("Ask_UnlinkTitleFromProject"), Buttons::YesCancel) != Answer::Yes)
                continue;
            m_context.connection->exec(
                QStringLiteral("UPDATE titres SET idprojet=NULL WHERE idtitre=:idtitre"),
                {{QStringLiteral("idtitre"), m_data->qTitres->value(row, QStringLiteral("idtitre"))}});
            ++detached;
        }
    });
    if (detached > 0)
        runCardCommand([this] { m_data->qTitres->refresh(); });
}

} // namespace zelmo::entitylists
