/*
 * Builds a window for matching one sales import's territories, releases and titles to database
 * records, and drives the work from its buttons. The constructor builds the widgets, reads the
 * import and fills the lists; the counters and the saved grid layout wait for the first show.
 * Territory edits stay in memory, travelling between m_territories and mdTerritories, until Apply
 * passes them to ApplyTerritories. The create and manual loops report through LoopHost, which
 * processes events while they run, so m_busy blocks closing and a second loop. Undoing a match
 * rereads the code lists and recounts releases and titles.
 */
#include "salesimports/ui/TFMatchSales.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/LookupList.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/services/CodeCaches.h"
#include "appcore/startup/TDM.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PartNames.h"
#include "salesimports/SalesMatchingLoops.h"
#include "salesimports/ui/MatchIdentification.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <initializer_list>

namespace zelmo::salesimports
{

namespace
{

// Group name under which text() looks up this window's messages.
const QString kUnit = QStringLiteral("MatchSales");
// FormShow restores the titles grid from this key and closeEvent saves to it, so both must use the
// same constant.
const QString kTitlesLayout = QStringLiteral("Software\\Qel\\Zelmo\\MatchSales\\vPrevTitlesMatch");

// The unit's formats carry Delphi-style "%d" markers, filled in order.
QString formatCounts(const QString &format, std::initializer_list<int> values)
{
    // Works on a copy and replaces the first remaining marker on each pass. With "%d of %d" and
    // {3, 5} the text becomes "3 of %d", then "3 of 5". A number that was put in has no percent
    // sign, so a later pass can't mistake it for a marker.
    QString text = format;
    for (int v : values) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        // More values than markers is harmless: the extra values are dropped. With fewer values
        // than markers, the unused "%d" stays in the text.
        if (at < 0)
            break;
        // The 2 is the length of the "%d" marker being replaced.
        text.replace(at, 2, QString::number(v));
    }
    return text;
}

QString text(const char *name)
{
    // The name is converted as Latin-1, so message names must stay within that character set.
    return resourceString(kUnit, QLatin1String(name));
}

void showError(const std::exception &e)
{
    // what() returns plain bytes; decoding them as UTF-8 keeps accented letters in messages that
    // were written in that encoding.
    userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
}

// The parent passed here owns the button, so callers keep a plain pointer and don't delete it. A
// layout may still move the button to another parent later.
QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The label starts without text; the constructor or the counters fill it in later.
QLabel *label(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Pairs a column's field name with the heading shown to the user. Both are plain pointers, so they
// must outlive the setCaptions call; the string literals used here do.
struct Caption {
    const char *field;
    const char *caption;
};

void setCaptions(ui::GridView *grid, std::initializer_list<Caption> captions)
{
    // Field names are read as Latin-1 but captions as UTF-8, because headings such as
    // "Correspondances enregistrées" contain accents.
    for (const Caption &c : captions)
        grid->gridModel()->setCaption(QLatin1String(c.field), QString::fromUtf8(c.caption));
}

// Column positions in mdTerritories. They must follow the order of the FieldDef list in
// buildTerritoriesPage and of the values in showTerritories and the Insert button; changing one
// without the others would put values under the wrong field.
enum TerritoryField { fText, fDisplayed, fSaved, fNew };

} // namespace

// The loops' view of the window: the progress bar, pending events, and
// the identification dialogs when they are there.
class TFMatchSales::LoopHost : public MatchLoopHost
{
public:
    // Holds the window by reference and the bar by pointer and owns neither. Each click handler
    // creates its host on the stack for the length of one loop, with the bar of its own page.
    LoopHost(TFMatchSales &window, QProgressBar *bar) : m_window(window), m_bar(bar) {}
    void progress(int handled, int count) override
    {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy animation, so an empty
        // run gets a maximum of 1. With 0 handled of 0, the bar stands empty and its text reads "0
        // / 0".
        m_bar->setMaximum(std::max(count, 1));
        // QProgressBar ignores a value beyond its range, so the count is capped. If 7 were handled
        // of 5, the bar would stand full at 5 while the text still read "7 / 5".
        m_bar->setValue(std::min(handled, m_bar->maximum()));
        m_bar->setFormat(QStringLiteral("%1 / %2").arg(handled).arg(count));
        // Lets the window repaint during a loop that runs in the interface thread. It also
        // delivers clicks and close requests in the middle of that loop, which is why setBusy must
        // have been called before the loop starts.
        QApplication::processEvents();
    }
    IdentifyAnswer identifyRelease(const ReleaseGroup &group, int number, int count) override
    {
        const IdentifySupportDialog &dialog = identifySupportDialog();
        // Without a registered dialog the answer is Abort, so a manual loop has a defined reply
        // even then. updateManualButtons normally keeps the manual button disabled in that case.
        return dialog ? dialog(&m_window, group, number, count) : IdentifyAnswer{IdentifyResult::Abort};
    }
    IdentifyAnswer identifyTitle(const TitleGroup &group, int number, int count) override
    {
        // Same rule as for releases, with the title dialog. The window is passed as the first
        // argument, followed by the group and its place in the run.
        const IdentifyTitreDialog &dialog = identifyTitreDialog();
        return dialog ? dialog(&m_window, group, number, count) : IdentifyAnswer{IdentifyResult::Abort};
    }

private:
    TFMatchSales &m_window;
    QProgressBar *m_bar;
};

namespace
{

// Checks both the data module and its CodeCaches service, so the constructor below can dereference
// the service pointer without a test of its own.
TDM &dataModule()
{
    if (!DM || !DM->service<CodeCaches>())
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("Pas de module de données"));
    return *DM;
}

} // namespace

// Takes the connection and caches from the global data module. dataModule() runs while the
// arguments are being evaluated, so a missing module throws to the caller before any part of the
// window exists.
TFMatchSales::TFMatchSales(QWidget *AOwner, int AIdImport)
    : TFMatchSales(dataModule().PgConnection1(), *dataModule().service<CodeCaches>(), AIdImport, AOwner)
{
}

// Takes its connection and caches from the caller, so the window can be created without the global
// data module. Both are kept for the window's lifetime and must outlive it.
TFMatchSales::TFMatchSales(db::Connection &connection, CodeCaches &caches, int AIdImport, QWidget *parent)
    : QWidget(parent), m_connection(connection), m_caches(caches)
{
    setObjectName(QStringLiteral("FMatchSales"));
    // The object is deleted after an accepted close, so callers must not keep using a plain
    // pointer to it once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Match sales"));
    // The order matters: nameParts passes on the pointers that build() sets, and the code below
    // writes to lCaption.
    build();
    nameParts();

    // Set before the read, because a throw leaves m_import unassigned; the message below and later
    // queries then still have the requested number.
    m_import.idImport = AIdImport;
    try {
        m_import = readMatchingImport(m_connection, AIdImport);
    } catch (const std::exception &e) {
        showError(e);
    }
    if (!m_import.found) {
        userInteraction().showMessage(QStringLiteral("Import %1 introuvable ?").arg(AIdImport),
                                      MessageKind::Warning);
        lCaption->setText(QStringLiteral("???"));
    } else if (m_import.idDistributeur == -1) {
        userInteraction().showMessage(
            QStringLiteral("Distributeur %1 introuvable, impossible d'établir des correspondances").arg(-1),
            MessageKind::Warning);
        // Makes showEvent skip FormShow. m_shown then stays false, so closeEvent doesn't save a
        // layout that was not restored first.
        m_closeAtOnce = true;
        setEnabled(false);
        // The close is queued, not called here: it runs when the event loop gets control, after
        // this constructor has returned and the caller has had the chance to place the window in
        // an MDI sub-window.
        QMetaObject::invokeMethod(this, &TFMatchSales::closeWindow, Qt::QueuedConnection);
        // Skips FormCreate, so nothing is loaded for a window that is about to close.
        return;
    } else {
        lCaption->setText(QStringLiteral("Import %1, %2 [%3]")
                              .arg(AIdImport)
                              .arg(m_import.filename, m_import.distributorName));
    }
    FormCreate();
}

// Creates the widgets and row sources without reading the database. Everything hangs from this
// window in the Qt parent tree, which frees it along with the window.
void TFMatchSales::build()
{
    lCaption = label("lCaption", this);
    QFont bold = lCaption->font();
    bold.setBold(true);
    lCaption->setFont(bold);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("dxLayoutGroup1"));
    pages->addTab(buildTerritoriesPage(), QStringLiteral("Territories"));
    pages->addTab(buildReleasesPage(), QStringLiteral("Supports"));
    pages->addTab(buildTitlesPage(), QStringLiteral("Match titles"));

    vCreatedReleases = new ui::GridView(this);
    vCreatedReleases->setObjectName(QStringLiteral("vCreatedReleases"));
    vCreatedReleases->setReadOnly(true);
    vCreatedReleases->setMultiSelect(true);
    vCreatedReleases->setDragEnabled(true);
    // The row source is a child of the window and stays empty until its tab is opened;
    // dxLayoutGroup1TabChanged fills it.
    qCreatedReleases = new ResultRowSource(this);
    vCreatedReleases->setSource(qCreatedReleases);
    pages->addTab(vCreatedReleases, QStringLiteral("Created releases"));
    vCreatedTitles = new ui::GridView(this);
    vCreatedTitles->setObjectName(QStringLiteral("vCreatedTitles"));
    vCreatedTitles->setReadOnly(true);
    qCreatedTitles = new ResultRowSource(this);
    vCreatedTitles->setSource(qCreatedTitles);
    pages->addTab(vCreatedTitles, QStringLiteral("Created titles"));

    lMatchesLeft = label("lMatchesLeft", this);
    bClose = button("bClose", QStringLiteral("Close"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lMatchesLeft, 1);
    bottom->addWidget(bClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lCaption);
    layout->addWidget(pages, 1);
    layout->addLayout(bottom);

    connect(bClose, &QPushButton::clicked, this, &TFMatchSales::closeWindow);
    // Connected after the tabs are added: QTabWidget emits currentChanged when it gets its first
    // tab, and the handler would otherwise run while m_import is not yet loaded.
    connect(pages, &QTabWidget::currentChanged, this, [this](int) { dxLayoutGroup1TabChanged(); });
    // The key is fetched by field name from the row source, so the column that was double-clicked
    // makes no difference. A negative row is ignored.
    connect(vCreatedTitles, &ui::GridView::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OpenCardForField(QStringLiteral("idtitre"),
                             qCreatedTitles->value(row, QStringLiteral("idtitre")));
    });
    connect(vCreatedReleases, &ui::GridView::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OpenCardForField(QStringLiteral("idsupport"),
                             qCreatedReleases->value(row, QStringLiteral("idsupport")));
    });
}

// Builds an editable grid over rows held in memory. Of its four fields new_idpays alone is
// writable: the file's text and the saved match are there for comparison.
QWidget *TFMatchSales::buildTerritoriesPage()
{
    auto *page = new QWidget(this);
    m_countries = new ResultRowSource(this);
    // Lets the grid show a country's name where the row holds its idpays. The source is still
    // empty here; FormCreate fills it before the territories are loaded.
    m_countryLookup = new LookupList(m_countries, QStringLiteral("idpays"), {QStringLiteral("pays")}, this);

    FieldDef text{QStringLiteral("country_text")};
    text.readOnly = true;
    FieldDef displayed{QStringLiteral("country_text_displayed")};
    displayed.readOnly = true;
    FieldDef saved{QStringLiteral("saved_idpays"), Variant::Type::Integer};
    saved.readOnly = true;
    FieldDef proposed{QStringLiteral("new_idpays"), Variant::Type::Integer};
    mdTerritories = new MemoryRowSource({text, displayed, saved, proposed}, this);
    vTerritories = new ui::GridView(page);
    vTerritories->setObjectName(QStringLiteral("vTerritories"));
    vTerritories->setSource(mdTerritories);
    // Hidden from the user but still needed in the rows, because territoryRowsFromGrid reads the
    // text back from it before guessing, forcing or applying.
    vTerritories->setColumnHidden(QStringLiteral("country_text"), true);
    setCaptions(vTerritories, {{"country_text_displayed", "Pays dans le fichier"},
                               {"saved_idpays", "Correspondances enregistrées"},
                               {"new_idpays", "Nouvelles correspondances"}});
    vTerritories->setColumnWidth(QStringLiteral("country_text_displayed"), 260);
    vTerritories->setColumnWidth(QStringLiteral("saved_idpays"), 220);
    vTerritories->setColumnWidth(QStringLiteral("new_idpays"), 260);
    vTerritories->gridModel()->setLookup(QStringLiteral("saved_idpays"), m_countryLookup);
    vTerritories->gridModel()->setLookup(QStringLiteral("new_idpays"), m_countryLookup);
    vTerritories->gridModel()->setLookupMatchesAnywhere(QStringLiteral("new_idpays"), true);
    vTerritories->setEditorWheelNeedsCtrl(true);
    auto *clear = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_X), vTerritories);
    // The shortcut also works while a child of the grid, such as a cell editor, has the focus, but
    // not from elsewhere in the window.
    clear->setContext(Qt::WidgetWithChildrenShortcut);
    connect(clear, &QShortcut::activated, this, [this] {
        const int row = vTerritories->focusedSourceRow();
        if (row >= 0)
            mdTerritories->setValue(row, fNew, Variant::null());
    });

    // The navigator works on the rows in memory only; "Apply" writes.
    navTerritories = new ui::GridNavigator(page);
    navTerritories->setGrid(vTerritories);
    navTerritories->setVisibleButtons({ui::GridNavigator::Insert, ui::GridNavigator::Delete,
                                       ui::GridNavigator::Post, ui::GridNavigator::Cancel,
                                       ui::GridNavigator::Refresh});
    navTerritories->setHandler([this](int index, bool &done) {
        // Set for every button before the index is tested, so Post and Cancel are reported as done
        // too, though no branch below acts on them.
        done = true;
        const int row = vTerritories->focusedSourceRow();
        if (index == ui::GridNavigator::Insert) {
            // The new row has empty texts and no countries. It is added at the end, so rowCount()
            // - 1 is its position: with 4 rows before, the new one has index 4 and gets the focus.
            mdTerritories->appendRow({QString(), QString(), Variant::null(), Variant::null()});
            vTerritories->focusSourceRow(mdTerritories->rowCount() - 1);
        } else if (index == ui::GridNavigator::Delete && row >= 0) {
            mdTerritories->removeRow(row);
        } else if (index == ui::GridNavigator::Refresh) {
            // Copies the grid's rows out and shows them again, without a query, so choices that
            // were not yet applied survive a refresh.
            territoryRowsFromGrid();
            showTerritories();
        }
    });

    gbForce = new QGroupBox(QStringLiteral("Forcer un territoire"), page);
    const QString forceHint = QStringLiteral(
        "Mettre le même territoire par défaut pour toutes les nouvelles correspondances vides");
    cbForce = new QComboBox(gbForce);
    cbForce->setObjectName(QStringLiteral("cbForce"));
    cbForce->setToolTip(forceHint);
    bForceTerritories = button("bForceTerritories", QStringLiteral("Forcer"), gbForce);
    bForceTerritories->setToolTip(forceHint);
    auto *force = new QHBoxLayout(gbForce);
    force->addWidget(cbForce, 1);
    force->addWidget(bForceTerritories);
    bGuessTerritories = button("bGuessTerritories", QStringLiteral("Deviner"), page);
    bGuessTerritories->setToolTip(
        QStringLiteral("Deviner les territoires en fonction des codes ISO internationaux"));
    lTerritoriesMatchLeft = label("lTerritoriesMatchLeft", page);
    bApplyTerritoriesMatch = button("bApplyTerritoriesMatch", QStringLiteral("Apply"), page);

    auto *controls = new QHBoxLayout;
    controls->addWidget(gbForce);
    controls->addWidget(bGuessTerritories);
    controls->addWidget(lTerritoriesMatchLeft, 1);
    controls->addWidget(bApplyTerritoriesMatch);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(vTerritories, 1);
    layout->addWidget(navTerritories);
    layout->addLayout(controls);

    connect(bGuessTerritories, &QPushButton::clicked, this, &TFMatchSales::bGuessTerritoriesClick);
    connect(bForceTerritories, &QPushButton::clicked, this, &TFMatchSales::bForceTerritoriesClick);
    connect(bApplyTerritoriesMatch, &QPushButton::clicked, this, &TFMatchSales::bApplyTerritoriesMatchClick);
    return page;
}

// Builds the page with the import's saved release matches and the three ways to make new ones. The
// list is read-only; a match is removed through the navigator, which calls undoCode.
QWidget *TFMatchSales::buildReleasesPage()
{
    auto *page = new QWidget(this);
    vPrevReleasesMatch = new ui::GridView(page);
    vPrevReleasesMatch->setObjectName(QStringLiteral("vPrevReleasesMatch"));
    vPrevReleasesMatch->setReadOnly(true);
    qPrevReleasesMatch = new ResultRowSource(this);
    vPrevReleasesMatch->setSource(qPrevReleasesMatch);
    navPrevReleasesMatch = new ui::GridNavigator(page);
    navPrevReleasesMatch->setGrid(vPrevReleasesMatch);
    navPrevReleasesMatch->setVisibleButtons({ui::GridNavigator::Delete, ui::GridNavigator::Refresh});
    // Refresh rereads the release and title lists together, since readCodeLists handles both. It
    // is also the way to see matches made since the lists were last read.
    navPrevReleasesMatch->setHandler([this](int index, bool &done) {
        done = true;
        if (index == ui::GridNavigator::Delete)
            vPrevReleasesMatchDelete();
        else if (index == ui::GridNavigator::Refresh)
            readCodeLists();
    });
    pbReleases = new QProgressBar(page);
    pbReleases->setObjectName(QStringLiteral("pbReleases"));
    pbReleases->setTextVisible(true);
    bReleasesMatchAuto = button("bReleasesMatchAuto", QStringLiteral("Match automatique"), page);
    BReleasesMatchAndCreate =
        button("BReleasesMatchAndCreate", QStringLiteral("Match auto and create all unknown Releases"), page);
    BReleasesManualMatch = button("BReleasesManualMatch", QStringLiteral("Start manual match"), page);
    lReleasesMatchLeft = label("lReleasesMatchLeft", page);
    auto *buttons = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{bReleasesMatchAuto, BReleasesMatchAndCreate, BReleasesManualMatch})
        buttons->addWidget(w);
    buttons->addWidget(lReleasesMatchLeft, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(vPrevReleasesMatch, 1);
    layout->addWidget(navPrevReleasesMatch);
    layout->addWidget(pbReleases);
    layout->addLayout(buttons);

    connect(bReleasesMatchAuto, &QPushButton::clicked, this, &TFMatchSales::bReleasesMatchAutoClick);
    // Both buttons share one handler. Each lambda captures its own button by value and passes it
    // as Sender, which is how the handler tells a manual run from an automatic one.
    for (QPushButton *b : {BReleasesMatchAndCreate, BReleasesManualMatch})
        connect(b, &QPushButton::clicked, this, [this, b] { BReleasesMatchAndCreateClick(b); });
    connect(vPrevReleasesMatch, &ui::GridView::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OpenCardForField(QStringLiteral("idsupport"),
                             qPrevReleasesMatch->value(row, QStringLiteral("idsupport")));
    });
    return page;
}

// The counterpart of the releases page for titles. Its navigator has no Refresh button; the
// Refresh on the releases page covers this list as well.
QWidget *TFMatchSales::buildTitlesPage()
{
    auto *page = new QWidget(this);
    vPrevTitlesMatch = new ui::GridView(page);
    vPrevTitlesMatch->setObjectName(QStringLiteral("vPrevTitlesMatch"));
    vPrevTitlesMatch->setReadOnly(true);
    qPrevTitlesMatch = new ResultRowSource(this);
    vPrevTitlesMatch->setSource(qPrevTitlesMatch);
    navPrevTitlesMatch = new ui::GridNavigator(page);
    navPrevTitlesMatch->setGrid(vPrevTitlesMatch);
    navPrevTitlesMatch->setVisibleButtons({ui::GridNavigator::Delete});
    navPrevTitlesMatch->setHandler([this](int index, bool &done) {
        done = true;
        if (index == ui::GridNavigator::Delete)
            vPrevWorksMatchDelete();
    });
    pbTitles = new QProgressBar(page);
    pbTitles->setObjectName(QStringLiteral("pbTitles"));
    pbTitles->setTextVisible(true);
    bTitlesMatchAuto = button("bTitlesMatchAuto", QStringLiteral("Match auto"), page);
    BTitlesMatchAndCreate =
        button("BTitlesMatchAndCreate", QStringLiteral("Match and create all unknown titles"), page);
    BTitlesManualMatch = button("BTitlesManualMatch", QStringLiteral("Start titles match"), page);
    lTitlesMatchLeft = label("lTitlesMatchLeft", page);
    auto *buttons = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{bTitlesMatchAuto, BTitlesMatchAndCreate, BTitlesManualMatch})
        buttons->addWidget(w);
    buttons->addWidget(lTitlesMatchLeft, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(vPrevTitlesMatch, 1);
    layout->addWidget(navPrevTitlesMatch);
    layout->addWidget(pbTitles);
    layout->addLayout(buttons);

    connect(bTitlesMatchAuto, &QPushButton::clicked, this, &TFMatchSales::bTitlesMatchAutoClick);
    for (QPushButton *b : {BTitlesMatchAndCreate, BTitlesManualMatch})
        connect(b, &QPushButton::clicked, this, [this, b] { BTitlesMatchAndCreateClick(b); });
    connect(vPrevTitlesMatch, &ui::GridView::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OpenCardForField(QStringLiteral("idtitre"),
                             qPrevTitlesMatch->value(row, QStringLiteral("idtitre")));
    });
    return page;
}

// Loads what the pages need before the first show. Countries come first, as both the combo box and
// the grid's lookup columns take their names from m_countries.
void TFMatchSales::FormCreate()
{
    try {
        m_countries->setResult(
            m_connection.exec(QStringLiteral("SELECT idpays, pays FROM pays ORDER BY pays")));
        cbForce->clear();
        // The blank first entry carries an invalid QVariant, which bForceTerritoriesClick turns
        // into a null country.
        cbForce->addItem(QString(), QVariant());
        // Column 0 is idpays and column 1 is pays, following the SELECT above; reordering that
        // query would swap the label and the id.
        for (int i = 0; i < m_countries->rowCount(); ++i)
            cbForce->addItem(m_countries->value(i, 1).toString(), m_countries->value(i, 0).toInt());
    } catch (const std::exception &e) {
        showError(e);
    }
    // Outside the try block, so a failed country query is reported but doesn't stop the
    // territories and code lists from being read.
    LoadTerritories();
    readCodeLists();
    updateManualButtons();
}

void TFMatchSales::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events also come each time a hidden window reappears; m_shown limits FormShow to the
    // first one. The flag is set before the call, so a show event that arrives during FormShow
    // doesn't start it again.
    if (!m_shown && !m_closeAtOnce) {
        m_shown = true;
        FormShow();
    }
}

// Fills the three counters, then selects the first tab and restores the titles grid. A failing
// count skips the counts after it, but the tab and the layout are still set.
void TFMatchSales::FormShow()
{
    try {
        CountTerritoriesLeft();
        CountReleasesLeft();
        CountTitlesLeft();
    } catch (const std::exception &e) {
        showError(e);
    }
    pages->setCurrentIndex(0);
    vPrevTitlesMatch->restoreLayout(kTitlesLayout);
}

void TFMatchSales::closeEvent(QCloseEvent *event)
{
    // A loop runs inside a click handler; the window must outlive it.
    if (m_busy) {
        event->ignore();
        return;
    }
    // Saved if FormShow was started, so a window that never appeared can't replace the stored
    // layout with the grid's initial one.
    if (m_shown)
        vPrevTitlesMatch->saveLayout(kTitlesLayout);
    event->accept();
}

// Used by the Close button and by the constructor's queued call. Either way the request ends in
// closeEvent, which can still refuse it.
void TFMatchSales::closeWindow()
{
    // In the main window the sub-window closes, which asks this window first.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// Reads the codes recorded for this import into the two match lists. The inner joins split them: a
// code shows up among releases if its idsupport finds a row in supports, and among titles if its
// idtitre finds one in titres. The left join keeps rows that have no project.
void TFMatchSales::readCodeLists()
{
    if (m_import.idDistributeur == -1)
        return;
    const db::Params params{{QStringLiteral("idimport"), m_import.idImport}};
    try {
        qPrevReleasesMatch->setResult(m_connection.exec(
            QStringLiteral(
                "SELECT c.idsupport, s.nom, c.idcode, c.code, c.codetype, c.provider, c.title, c.artist, "
                "c.created, p.nom AS nomprojet FROM codes c JOIN supports s ON s.idsupport=c.idsupport "
                "LEFT JOIN projets p ON p.idprojet=s.idprojet WHERE c.idimport=:idimport ORDER BY c.idcode"),
            params));
        qPrevTitlesMatch->setResult(m_connection.exec(
            QStringLiteral(
                "SELECT c.idtitre, t.nom, c.idcode, c.code, c.codetype, c.provider, c.title, c.artist, "
                "c.created, p.nom AS nomprojet FROM codes c JOIN titres t ON t.idtitre=c.idtitre "
                "LEFT JOIN projets p ON p.idprojet=t.idprojet WHERE c.idimport=:idimport ORDER BY c.idcode"),
            params));
    } catch (const std::exception &e) {
        // Stops before the captions. If the second query is the one that failed, the releases list
        // is already new while the titles list keeps its earlier rows.
        showError(e);
        return;
    }
    setCaptions(vPrevReleasesMatch, {{"idsupport", "idSupport"},
                                     {"nom", "Nom"},
                                     {"code", "Code"},
                                     {"codetype", "Type"},
                                     {"provider", "Provider"},
                                     {"title", "Titre"},
                                     {"artist", "Artiste"},
                                     {"created", "Created"},
                                     {"nomprojet", "Projet"}});
    setCaptions(vPrevTitlesMatch, {{"idtitre", "idTitre"},
                                   {"nom", "Nom"},
                                   {"code", "Code"},
                                   {"codetype", "Type"},
                                   {"provider", "Signature"},
                                   {"title", "Titre"},
                                   {"artist", "Artiste"},
                                   {"created", "Created"},
                                   {"nomprojet", "Projet"}});
    // idcode stays in the result although the user doesn't see it, because undoCode needs it to
    // know which code to undo.
    vPrevReleasesMatch->setColumnHidden(QStringLiteral("idcode"), true);
    vPrevTitlesMatch->setColumnHidden(QStringLiteral("idcode"), true);
}

// Queries the created records when one of their two tabs is entered, and again on every later
// visit, so records added in between appear after switching tabs. The other tabs need no query
// here.
void TFMatchSales::dxLayoutGroup1TabChanged()
{
    if (m_import.idDistributeur == -1)
        return;
    const db::Params params{{QStringLiteral("idimport"), m_import.idImport}};
    try {
        // Compares the page widget, not its index, so the tabs can be reordered without touching
        // this test.
        if (pages->currentWidget() == vCreatedReleases) {
            qCreatedReleases->setResult(m_connection.exec(
                QStringLiteral("SELECT idsupport, nom FROM supports WHERE idimport=:idimport ORDER BY nom"),
                params));
        } else if (pages->currentWidget() == vCreatedTitles) {
            qCreatedTitles->setResult(m_connection.exec(
                QStringLiteral("SELECT idtitre, nom FROM titres WHERE idimport=:idimport ORDER BY nom"),
                params));
            setCaptions(vCreatedTitles, {{"idtitre", "idTitre"}, {"nom", "Nom"}});
        }
    } catch (const std::exception &e) {
        showError(e);
    }
}

// Counters

void TFMatchSales::CountTerritoriesLeft()
{
    // The salesimports:: prefix is required: inside the class the bare name finds this method,
    // which hides the free function that does the counting.
    nbTerritoriesMatchLeft = salesimports::CountTerritoriesLeft(m_connection, m_import.idImport);
    lTerritoriesMatchLeft->setText(formatCounts(text("Msg_TerritoriesLeft"), {nbTerritoriesMatchLeft}));
    // The total line combines all three stored counters, so each counting method refreshes it
    // after changing its own.
    ShowMatchesLeft();
}

void TFMatchSales::CountReleasesLeft()
{
    nbReleasesMatchLeft = salesimports::CountReleasesLeft(m_connection, m_import.idImport);
    lReleasesMatchLeft->setText(formatCounts(text("Msg_ReleasesLeft"), {nbReleasesMatchLeft}));
    ShowMatchesLeft();
}

void TFMatchSales::CountTitlesLeft()
{
    nbTitlesMatchLeft = salesimports::CountTitlesLeft(m_connection, m_import.idImport);
    lTitlesMatchLeft->setText(formatCounts(text("Msg_TitlesLeft"), {nbTitlesMatchLeft}));
    ShowMatchesLeft();
}

void TFMatchSales::ShowMatchesLeft()
{
    // The values fill the message's markers in this order: territories, releases, titles.
    // Left-over counts of 2, 5 and 9 go to the first, second and third "%d", and a translated
    // message must keep that order.
    lMatchesLeft->setText(formatCounts(text("Msg_MatchesLeft"),
                                       {nbTerritoriesMatchLeft, nbReleasesMatchLeft, nbTitlesMatchLeft}));
}

// Releases and titles

void TFMatchSales::setBusy(bool busy)
{
    // Set before the buttons change, because updateManualButtons and closeEvent both read it.
    m_busy = busy;
    for (QPushButton *b : {bReleasesMatchAuto, BReleasesMatchAndCreate, BReleasesManualMatch,
                           bTitlesMatchAuto, BTitlesMatchAndCreate, BTitlesManualMatch,
                           bApplyTerritoriesMatch, bGuessTerritories, bForceTerritories, bClose})
        b->setEnabled(!busy);
    for (ui::GridNavigator *n : {navTerritories, navPrevReleasesMatch, navPrevTitlesMatch})
        n->setEnabled(!busy);
    // The loop above has just enabled every button in its list. This call then disables again
    // those that need a distributor or a registered dialog.
    if (!busy)
        updateManualButtons();
}

// Works out the state of the matching buttons from three conditions: the import has a distributor,
// no loop is running and, for the two manual buttons, the dialog exists. FormCreate calls it once
// and setBusy after each loop.
void TFMatchSales::updateManualButtons()
{
    const bool usable = m_import.idDistributeur != -1;
    for (auto [b, available] : {std::pair{BReleasesManualMatch, bool(identifySupportDialog())},
                                std::pair{BTitlesManualMatch, bool(identifyTitreDialog())}}) {
        b->setEnabled(usable && available && !m_busy);
        // The tooltip depends on the dialog alone, so a button that is off for another reason
        // doesn't claim that its function is unavailable.
        b->setToolTip(available ? QString() : ui::kNotYetAvailable);
    }
    for (QPushButton *b : {bReleasesMatchAuto, BReleasesMatchAndCreate, bTitlesMatchAuto,
                           BTitlesMatchAndCreate, bApplyTerritoriesMatch})
        b->setEnabled(usable && !m_busy);
}

// Matches in a single call without creating records through a loop. The function gets no LoopHost,
// so a wait cursor takes the place of the progress bar.
void TFMatchSales::bReleasesMatchAutoClick()
{
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        MatchReleasesAuto(m_connection, m_import);
        QApplication::restoreOverrideCursor();
        CountReleasesLeft();
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        showError(e);
    }
}

// Does for titles what bReleasesMatchAutoClick does for releases, and updates the titles counter
// from the database when the matching returns.
void TFMatchSales::bTitlesMatchAutoClick()
{
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        MatchTitlesAuto(m_connection, m_import);
        QApplication::restoreOverrideCursor();
        CountTitlesLeft();
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        showError(e);
    }
}

// Runs the loop that matches releases and creates missing ones, either on its own or by asking
// through the identification dialog. The order is: mark busy, run, release the buttons, recount,
// then report how many were created.
void TFMatchSales::BReleasesMatchAndCreateClick(QObject *Sender)
{
    // Event processing inside a running loop could deliver another click; this test keeps a second
    // loop from starting within the first.
    if (m_busy)
        return;
    const bool manual = Sender == BReleasesManualMatch;
    setBusy(true);
    LoopHost host(*this, pbReleases);
    try {
        const MatchLoopResult result = ReleasesMatchAndCreate(m_connection, m_caches, m_import, manual, host);
        // Buttons come back before the count and the toast. The catch block makes the same call,
        // because a throw from the loop would otherwise leave the window busy and closeEvent
        // refusing to close it.
        setBusy(false);
        CountReleasesLeft();
        userInteraction().toast(QStringLiteral("Correspondance de supports"),
                                QStringLiteral("%1 support(s) créé(s)").arg(result.created),
                                ToastLength::ShortAlert);
    } catch (const std::exception &e) {
        setBusy(false);
        showError(e);
    }
}

// Follows the same steps as the releases handler, with pbTitles as the bar. m_busy is shared, so a
// titles loop can't start while a releases loop is running, or the other way round.
void TFMatchSales::BTitlesMatchAndCreateClick(QObject *Sender)
{
    if (m_busy)
        return;
    const bool manual = Sender == BTitlesManualMatch;
    setBusy(true);
    LoopHost host(*this, pbTitles);
    try {
        const MatchLoopResult result = TitlesMatchAndCreate(m_connection, m_caches, m_import, manual, host);
        setBusy(false);
        CountTitlesLeft();
        userInteraction().toast(QStringLiteral("Création de titres"),
                                QStringLiteral("%1 titre(s) créé(s)").arg(result.created),
                                ToastLength::ShortAlert);
    } catch (const std::exception &e) {
        setBusy(false);
        showError(e);
    }
}

void TFMatchSales::vPrevReleasesMatchDelete()
{
    undoCode(qPrevReleasesMatch, vPrevReleasesMatch);
}

void TFMatchSales::vPrevWorksMatchDelete()
{
    undoCode(qPrevTitlesMatch, vPrevTitlesMatch);
}

// Undoes the focused match of either list; the two delete methods differ only in the list and grid
// they pass. It needs idcode among the list's fields, and does nothing without a focused row or
// while a loop runs.
void TFMatchSales::undoCode(ResultRowSource *list, ui::GridView *grid)
{
    const int row = grid->focusedSourceRow();
    if (row < 0 || m_busy)
        return;
    const int idcode = list->value(row, QStringLiteral("idcode")).toInt();
    try {
        QString question = text("Ask_DeleteThisMatch");
        const CodeUse use = codeUseOutsideImport(m_connection, idcode, m_import.idImport);
        // The same code may serve lines of other imports, which lose their match too. With 4 such
        // lines, 1 of them in locked imports, the question gains a line saying "4 ligne(s)
        // d'autres imports, dont 1 d'imports verrouillés"; with none it stays short.
        if (use.otherImports > 0)
            question += QStringLiteral("\n%1 ligne(s) d'autres imports, dont %2 d'imports verrouillés, "
                                       "perdront aussi cette correspondance.")
                            .arg(use.otherImports)
                            .arg(use.lockedImports);
        // Any answer but Yes leaves before the database is changed.
        if (userInteraction().ask(question, Buttons::YesCancel) != Answer::Yes)
            return;
        UndoCodeMatch(m_connection, idcode);
        readCodeLists();
        // Both counters are refreshed because this method serves both lists and doesn't check
        // which kind of match the code held.
        CountReleasesLeft();
        CountTitlesLeft();
    } catch (const std::exception &e) {
        showError(e);
    }
}

// Territories

void TFMatchSales::LoadTerritories()
{
    if (m_import.idDistributeur == -1)
        return;
    try {
        m_territories =
            salesimports::LoadTerritories(m_connection, m_import.idImport, text("Msg_EmptyCountry"));
    } catch (const std::exception &e) {
        showError(e);
        return;
    }
    showTerritories();
}

void TFMatchSales::showTerritories()
{
    QVector<QVector<Variant>> rows;
    rows.reserve(m_territories.size());
    // The values must be in the order of TerritoryField, since the rows are read back by position.
    for (const TerritoryRow &r : m_territories)
        rows.append({r.country_text, r.country_text_displayed, r.saved_idpays, r.new_idpays});
    mdTerritories->setRows(std::move(rows));
    // With no territory rows there is nothing to force, so the whole group is hidden; it returns
    // once a later call has rows to show.
    gbForce->setVisible(!m_territories.isEmpty());
}

// Brings the user's edits, inserted rows and deletions from the grid into m_territories. Call it
// before any step that works on m_territories and then shows it again; otherwise showTerritories
// would overwrite those edits with the older copy.
void TFMatchSales::territoryRowsFromGrid()
{
    m_territories.clear();
    for (int i = 0; i < mdTerritories->rowCount(); ++i)
        m_territories.append({mdTerritories->value(i, fText).toString(),
                              mdTerritories->value(i, fDisplayed).toString(), mdTerritories->value(i, fSaved),
                              mdTerritories->value(i, fNew)});
}

// Reads the grid, lets GuessTerritories work on the rows in place and shows them again. The rows
// are shown even after an error, and nothing is saved until Apply.
void TFMatchSales::bGuessTerritoriesClick()
{
    territoryRowsFromGrid();
    try {
        GuessTerritories(m_connection, m_territories);
    } catch (const std::exception &e) {
        showError(e);
    }
    showTerritories();
}

void TFMatchSales::bForceTerritoriesClick()
{
    territoryRowsFromGrid();
    const QVariant chosen = cbForce->currentData();
    // The blank entry has no data and is passed as null; a country entry gives its idpays, so
    // choosing one with id 12 passes the integer 12.
    ForceTerritories(m_territories, chosen.isValid() ? Variant(chosen.toInt()) : Variant::null());
    showTerritories();
}

void TFMatchSales::bApplyTerritoriesMatchClick()
{
    territoryRowsFromGrid();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // A true result rereads the territories from the database, which replaces the rows on
        // screen; on false they stay as they are. The counter is refreshed in both cases.
        // LoadTerritories reports its own query errors, so those don't reach the catch below.
        if (ApplyTerritories(m_connection, m_import.idImport, m_territories))
            LoadTerritories();
        CountTerritoriesLeft();
    } catch (const std::exception &e) {
        // The cursor is restored before the message, so the user doesn't answer the dialog under a
        // wait cursor.
        QApplication::restoreOverrideCursor();
        // The user's choices stay on screen, to try again.
        userInteraction().showMessage(QStringLiteral("Erreur: %1").arg(QString::fromUtf8(e.what())),
                                      MessageKind::Error);
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TFMatchSales::nameParts()
{
    // Each entry pairs a pointer with its field's name, read at the time of the call, so build()
    // must have run. A part added to build() or renamed needs its entry changed here by hand.
    ui::nameParts({{lCaption, "lCaption"},
                   {pages, "pages"},
                   {lMatchesLeft, "lMatchesLeft"},
                   {bClose, "bClose"},
                   {vTerritories, "vTerritories"},
                   {navTerritories, "navTerritories"},
                   {mdTerritories, "mdTerritories"},
                   {gbForce, "gbForce"},
                   {cbForce, "cbForce"},
                   {bForceTerritories, "bForceTerritories"},
                   {bGuessTerritories, "bGuessTerritories"},
                   {bApplyTerritoriesMatch, "bApplyTerritoriesMatch"},
                   {lTerritoriesMatchLeft, "lTerritoriesMatchLeft"},
                   {vPrevReleasesMatch, "vPrevReleasesMatch"},
                   {navPrevReleasesMatch, "navPrevReleasesMatch"},
                   {qPrevReleasesMatch, "qPrevReleasesMatch"},
                   {pbReleases, "pbReleases"},
                   {bReleasesMatchAuto, "bReleasesMatchAuto"},
                   {BReleasesMatchAndCreate, "BReleasesMatchAndCreate"},
                   {BReleasesManualMatch, "BReleasesManualMatch"},
                   {lReleasesMatchLeft, "lReleasesMatchLeft"},
                   {vPrevTitlesMatch, "vPrevTitlesMatch"},
                   {navPrevTitlesMatch, "navPrevTitlesMatch"},
                   {qPrevTitlesMatch, "qPrevTitlesMatch"},
                   {pbTitles, "pbTitles"},
                   {bTitlesMatchAuto, "bTitlesMatchAuto"},
                   {BTitlesMatchAndCreate, "BTitlesMatchAndCreate"},
                   {BTitlesManualMatch, "BTitlesManualMatch"},
                   {lTitlesMatchLeft, "lTitlesMatchLeft"},
                   {vCreatedReleases, "vCreatedReleases"},
                   {qCreatedReleases, "qCreatedReleases"},
                   {vCreatedTitles, "vCreatedTitles"},
                   {qCreatedTitles, "qCreatedTitles"}});
}

} // namespace zelmo::salesimports
