/*
 * Shows the application's settings as a list of pages over a stack of grids and frames, each bound
 * to datasets that are edited row by row. The constructor gathers these datasets in one list with
 * their closing question and page; posting, cancelling and the questions on closing all walk that
 * list in a fixed order. Some datasets are opened at construction, others when their page is first
 * shown. Valider posts what is pending, Annuler drops it, and both then close the window through
 * closeEvent, where FormCloseQuery deals with any row still being edited.
 */
#include "sqladmin/ui/TFConfiguration.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/settings/UserConfig.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "sqladmin/ConfigurationData.h"
#include "sqladmin/ConfigurationStore.h"
#include "sqladmin/ui/TfrmConfigSocietes.h"
#include "sqladmin/ui/TfrmConfigTags.h"
#include "sqladmin/ui/TfrmConfigTaskScheduler.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

namespace
{

// The position in this list is the page number: it must match the page constants and the order in
// which the constructor adds widgets to the stack. "Pays", for instance, is entry 10 and must be
// the eleventh widget added.
const QStringList kPageNames = {QStringLiteral("Général"),
                                QStringLiteral("Sociétés"),
                                QStringLiteral("Types de supports"),
                                QStringLiteral("Décomptes"),
                                QStringLiteral("Distributeurs"),
                                QStringLiteral("Catégories de supports"),
                                QStringLiteral("Groupes de pays"),
                                QStringLiteral("Catégories de prix"),
                                QStringLiteral("Translations"),
                                QStringLiteral("Devises"),
                                QStringLiteral("Pays"),
                                QStringLiteral("Permissions"),
                                QStringLiteral("Types de distributeurs"),
                                QStringLiteral("Tags"),
                                QStringLiteral("Task scheduler")};

} // namespace

// The order of the steps matters: the datasets and frames come first, then the list of questions,
// then the opening of the first datasets, and the pages last. The page shown at the end relies on
// all of them.
TFConfiguration::TFConfiguration(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FConfiguration"));
    setWindowTitle(QStringLiteral("Configuration"));
    setAttribute(Qt::WA_DeleteOnClose);
    db::Connection &c = dm.PgConnection1();

    // Datasets and their rules; the shared lists follow their writes.
    m_data = new ConfigurationData(c, dm.values().DbOwner, this);
    // The rest of the application reads its configuration from the global tables, so they are read
    // again after each store. A failure there is swallowed because the row itself has already been
    // stored.
    connect(m_data, &ConfigurationData::configStored, this, [this] {
        try {
            m_dm.globalTables().refreshConfig();
        } catch (const std::exception &) {
        }
    });
    connect(m_data, &ConfigurationData::lookupChanged, this, &TFConfiguration::refreshShared);
    // These entries start with no question and the general page; the table of questions below
    // fills in both by dataset name.
    for (const ConfigurationData::Edited &e : m_data->edited())
        m_datasets.push_back({e.dataset, e.name, QString(), General});

    // Frames.
    m_societes = new TfrmConfigSocietes(c, this);
    m_societes->openFile = [this](const QString &t, const QString &f, const QString &x) {
        return openFile(t, f, x);
    };
    m_tags = new TfrmConfigTags(c, this);
    // One handler serves both events, so that the shared tag list is read again after a deletion
    // as well as after a write.
    m_tags->qTags()->afterPost =
        m_tags->qTags()->afterDelete = [this](Dataset &) { refreshShared(QStringLiteral("qTags")); };
    m_datasets.push_back({m_societes->qSocietes(), QStringLiteral("qSocietes"),
                          QStringLiteral("Voulez-vous enregistrer cette société ?"), Societes});
    m_datasets.push_back({m_tags->qTags(), QStringLiteral("qTags"),
                          QStringLiteral("Voulez-vous enregistrer les modification apportées à ce tag ?"),
                          Tags});
    m_datasets.push_back({m_tags->qTagLinks(), QStringLiteral("qTagLinks"),
                          QStringLiteral("Voulez-vous enregistrer les modification apportées à ce tag ?"),
                          Tags});
    // Maps a dataset name to the question asked when its row is still pending on closing, and to
    // the page to show meanwhile. The datasets of the two frames are not in it, as they were added
    // with their own question and page. A dataset added to ConfigurationData needs an entry here,
    // or its question stays empty.
    const QHash<QString, std::pair<QString, int>> questions = {
        {QStringLiteral("qConfig"),
         {QStringLiteral("Voulez-vous enregistrer les paramètres de configuration ?"), General}},
        {QStringLiteral("qTypesSupports"),
         {QStringLiteral("Voulez-vous enregistrer ce type de support ?"), TypesSupports}},
        {QStringLiteral("qCategoriesSupports"),
         {QStringLiteral("Voulez-vous enregistrer cette catégorie de support ?"), CategoriesSupports}},
        {QStringLiteral("qDistributeurs"),
         {QStringLiteral("Voulez-vous enregistrer ce distributeur ?"), Distributeurs}},
        {QStringLiteral("qGroupesDePays"),
         {QStringLiteral("Voulez-vous enregistrer ce groupe de pays ?"), GroupesPays}},
        {QStringLiteral("qPaysInGdp"),
         {QStringLiteral("Voulez-vous enregistrer le pays dans ce groupe de pays ?"), GroupesPays}},
        {QStringLiteral("qCategoriesPrix"),
         {QStringLiteral("Voulez-vous enregistrer la catégorie de prix ?"), CategoriesPrix}},
        {QStringLiteral("qTranslations"),
         {QStringLiteral("Voulez-vous enregistrer la traduction ?"), Translations}},
        {QStringLiteral("qCurrencies"),
         {QStringLiteral("Voulez-vous enregistrer les modification apportées aux parités ?"), Devises}},
        {QStringLiteral("qCountries"),
         {QStringLiteral("Voulez-vous enregistrer les modification apportées au pays ?"), Pays}},
        {QStringLiteral("qPermissions"),
         {QStringLiteral("Voulez-vous enregistrer les modification apportées aux permissions ?"),
          Permissions}},
        {QStringLiteral("qTypesDistributeurs"),
         {QStringLiteral("Voulez-vous enregistrer les modification apportées à ce type de distributeur ?"),
          TypesDistributeurs}}};
    for (Edited &e : m_datasets)
        if (questions.contains(e.name)) {
            e.question = questions[e.name].first;
            e.page = questions[e.name].second;
        }

    // The window.
    auto *layout = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    m_nav = new QListWidget(this);
    m_nav->setObjectName(QStringLiteral("NB"));
    m_nav->setMaximumWidth(200);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PC"));
    for (int i = 0; i < PageCount; ++i) {
        auto *item = new QListWidgetItem(kPageNames[i], m_nav);
        // The item carries its page number, which a click passes to showPage.
        item->setData(Qt::UserRole, i);
    }
    body->addWidget(m_nav);
    body->addWidget(m_pages, 1);
    layout->addLayout(body, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("BAnnuler"));
    auto *ok = new QPushButton(QStringLiteral("Valider"), this);
    ok->setObjectName(QStringLiteral("BOk"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &TFConfiguration::BAnnulerClick);
    connect(ok, &QPushButton::clicked, this, &TFConfiguration::BOkClick);
    // Escape behaves like Annuler, so pending rows are cancelled without a question.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { BAnnulerClick(); });
    connect(m_nav, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { showPage(item->data(Qt::UserRole).toInt()); });

    // Creation: release types, companies and distributors open first.
    m_data->dataset(QStringLiteral("qTypesSupports"))->open();
    m_societes->OpenFrame();
    for (const char *name : {"qDistributeurs", "qConfig", "qCategoriesSupports", "qTranslations",
                             "qTypesDistributeurs", "qPaysLookup"})
        m_data->dataset(QLatin1String(name))->open();

    // The stack numbers its widgets in the order they are added, and showPage uses the page
    // constants as indexes. Moving, inserting or removing one of these calls without changing the
    // constants and kPageNames would show the wrong page for a list entry.
    m_pages->addWidget(buildGeneral());
    m_pages->addWidget(m_societes);
    m_pages->addWidget(gridPage(QStringLiteral("qTypesSupports"),
                                {{QStringLiteral("nom"), QStringLiteral("Nom")},
                                 {QStringLiteral("supportcourt"), QStringLiteral("Support court")}},
                                editButtons()));
    m_pages->addWidget(buildDecomptes());
    m_pages->addWidget(buildDistributeurs());
    m_pages->addWidget(gridPage(QStringLiteral("qCategoriesSupports"),
                                {{QStringLiteral("libelle"), QStringLiteral("Libellé")}}, editButtons()));
    m_pages->addWidget(buildGroupesPays());
    m_pages->addWidget(buildCategoriesPrix());
    m_pages->addWidget(gridPage(QStringLiteral("qTranslations"),
                                {{QStringLiteral("language"), QStringLiteral("Lang"), true},
                                 {QStringLiteral("context"), QStringLiteral("Context"), true},
                                 {QStringLiteral("token"), QStringLiteral("Token"), true},
                                 {QStringLiteral("translation"), QStringLiteral("Translation")}},
                                {}));
    m_pages->addWidget(gridPage(QStringLiteral("qCurrencies"),
                                {{QStringLiteral("idcurrencyrate"), QStringLiteral("idCurrencyRate"), true},
                                 {QStringLiteral("currency"), QStringLiteral("Currency")},
                                 {QStringLiteral("description"), QStringLiteral("Description")},
                                 {QStringLiteral("rate"), QStringLiteral("Rate")}},
                                editButtons()));
    m_pages->addWidget(gridPage(QStringLiteral("qCountries"),
                                {{QStringLiteral("idpays"), QStringLiteral("IdPays"), true},
                                 {QStringLiteral("pays"), QStringLiteral("Pays"), true},
                                 {QStringLiteral("code2l"), QStringLiteral("Code"), true},
                                 {QStringLiteral("highlightweight"), QStringLiteral("Importance")}},
                                postOnlyButtons()));
    QWidget *permissions = gridPage(QStringLiteral("qPermissions"),
                                    {{QStringLiteral("idpermission"), QStringLiteral("N°"), true},
                                     {QStringLiteral("username"), QStringLiteral("Utilisateur")},
                                     {QStringLiteral("candobackups"), QStringLiteral("Backup")},
                                     {QStringLiteral("candosql"), QStringLiteral("SQL")},
                                     {QStringLiteral("canemptydb"), QStringLiteral("Vider base")}},
                                    editButtons());
    // The grid must exist before its lookup is set: grid() returns an empty ConfigGrid for an
    // unknown name, and its pointer is used unchecked here. The lookup offers the user names of
    // qUsers for the username column.
    grid(QStringLiteral("qPermissions"))
        .grid->gridModel()
        ->setLookup(QStringLiteral("username"),
                    new LookupList(m_data->dataset(QStringLiteral("qUsers")), QStringLiteral("usename"),
                                   {QStringLiteral("usename")}, this));
    m_pages->addWidget(permissions);
    m_pages->addWidget(
        gridPage(QStringLiteral("qTypesDistributeurs"),
                 {{QStringLiteral("idtypedistributeur"), QStringLiteral("idtypedistributeur"), true},
                  {QStringLiteral("libelle"), QStringLiteral("Libellé"), true},
                  {QStringLiteral("isphysical"), QStringLiteral("Physique")},
                  {QStringLiteral("isdigital"), QStringLiteral("Numérique")},
                  {QStringLiteral("idcategorieanalytique"), QStringLiteral("Catégorie analytique")},
                  {QStringLiteral("ignorequantities"), QStringLiteral("Ignorer quantités")}},
                 postOnlyButtons()));
    grid(QStringLiteral("qTypesDistributeurs"))
        .grid->gridModel()
        ->setLookup(QStringLiteral("idcategorieanalytique"),
                    new LookupList(m_categories, QStringLiteral("id"), {QStringLiteral("name")}, this));
    m_pages->addWidget(m_tags);
    m_taskScheduler = new TfrmConfigTaskScheduler(dm, this);
    m_pages->addWidget(m_taskScheduler);

    // Only the entry in the list is hidden. The page stays in the stack, so the numbers of the
    // pages after it do not shift.
    const bool mayEditPermissions =
        dm.values().IsSuperUser || dm.values().DbUser == QLatin1String("zelmoadmin");
    m_nav->item(Permissions)->setHidden(!mayEditPermissions);
    m_token->setText(readUserConfig(QStringLiteral("MantisToken")));
    FillStatementsVersions();
    showPage(General);
}

TFConfiguration::~TFConfiguration() = default;

// Looks first among the edited datasets, then among the child objects by object name, which also
// reaches lookup datasets that are never posted from here. Returns null when neither search finds
// the name.
Dataset *TFConfiguration::dataset(const QString &name) const
{
    for (const Edited &e : m_datasets)
        if (e.name == name)
            return e.dataset;
    return findChild<Dataset *>(name);
}

// Returns a default-constructed ConfigGrid when no grid was made for that dataset.
ConfigGrid TFConfiguration::grid(const QString &datasetName) const
{
    for (const auto &[name, g] : m_grids)
        if (name == datasetName)
            return g;
    return {};
}

void TFConfiguration::refreshShared(const QString &lookup)
{
    // The other windows read these lists; a failure to re-read them must not
    // undo the row just written.
    try {
        m_dm.globalTables().refreshLookup(lookup);
    } catch (const std::exception &) {
    }
}

int TFConfiguration::currentPage() const
{
    return m_pages->currentIndex();
}

bool TFConfiguration::isPageItemVisible(int index) const
{
    return !m_nav->item(index)->isHidden();
}

// The page is shown even if opening its data fails: the error is reported first, then stack and
// list move together to the page. Setting the list's row does not come back here, as only clicks
// are connected.
void TFConfiguration::showPage(int index)
{
    try {
        openPage(index);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    m_pages->setCurrentIndex(index);
    m_nav->setCurrentRow(index);
}

// Opens the datasets that a page needs and that the constructor left closed. Coming back to a page
// does not reopen them, so rows already loaded and edits in progress are kept. Pages without a
// case here have nothing to open at this point.
void TFConfiguration::openPage(int index)
{
    // An unknown name is skipped silently, and a dataset already open is left as it is.
    auto open = [this](const QString &name) {
        if (Dataset *ds = dataset(name); ds && !ds->isOpen())
            ds->open();
    };
    switch (index) {
    case GroupesPays:
        open(QStringLiteral("qGroupesDePays"));
        open(QStringLiteral("qPaysInGdp"));
        break;
    case CategoriesPrix:
        open(QStringLiteral("qCategoriesPrix"));
        break;
    case Devises:
        open(QStringLiteral("qCurrencies"));
        break;
    case Pays:
        open(QStringLiteral("qCountries"));
        break;
    case Permissions:
        // The user list is opened before the permissions because their username column looks its
        // values up in it.
        open(QStringLiteral("qUsers"));
        open(QStringLiteral("qPermissions"));
        break;
    case Tags:
        m_tags->OpenFrame();
        break;
    default:
        break;
    }
}

// The window's size and position, kept per user under its form name.
static QWidget *placementWidget(QWidget *window)
{
    // Inside an MDI area the subwindow around the form holds the size and position; a form shown
    // on its own holds them itself. Saving and restoring must both go through this function to act
    // on the same widget.
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    return sub ? static_cast<QWidget *>(sub) : window;
}

// Spontaneous events come from the window system, for instance when a minimised window is
// restored, and change nothing here. A show made by the program goes back to the general page and
// reads the user directory again; the saved geometry is applied only the first time, so that a
// later show does not undo a move by the user.
void TFConfiguration::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        auto settings = ui::openUserSettings();
        const QByteArray geometry = settings->value(QStringLiteral("FConfiguration/Geometry")).toByteArray();
        if (!geometry.isEmpty())
            placementWidget(this)->restoreGeometry(geometry);
    }
    if (!event->spontaneous()) {
        showPage(General);
        m_userDir->setText(
            m_dm.helpers().GetSetting(m_dm.values().WorkstationKey + QStringLiteral(".userdir")));
    }
}

// Gives the edited datasets in the order in which their rows are written. Saving, cancelling and
// the closing questions all start from this list, so a dataset whose name is not in it would be
// left out of all three. A name without a matching dataset is skipped.
std::vector<TFConfiguration::Edited> TFConfiguration::postingOrder() const
{
    static const QStringList order = {QStringLiteral("qConfig"),
                                      QStringLiteral("qCategoriesSupports"),
                                      QStringLiteral("qTypesSupports"),
                                      QStringLiteral("qSocietes"),
                                      QStringLiteral("qDistributeurs"),
                                      QStringLiteral("qGroupesDePays"),
                                      QStringLiteral("qPaysInGdp"),
                                      QStringLiteral("qCategoriesPrix"),
                                      QStringLiteral("qTranslations"),
                                      QStringLiteral("qCurrencies"),
                                      QStringLiteral("qCountries"),
                                      QStringLiteral("qPermissions"),
                                      QStringLiteral("qTypesDistributeurs"),
                                      QStringLiteral("qTags"),
                                      QStringLiteral("qTagLinks")};
    std::vector<Edited> out;
    for (const QString &name : order)
        for (const Edited &e : m_datasets)
            if (e.name == name)
                out.push_back(e);
    return out;
}

// The two swaps work on positions. Config, categories, types, companies becomes config, types,
// categories, companies after the first, then config, types, companies, categories after the
// second; the rest keeps the posting order. Any change to the first four names of postingOrder
// must be carried over here.
std::vector<TFConfiguration::Edited> TFConfiguration::questionOrder() const
{
    std::vector<Edited> out = postingOrder();
    // The questions ask about the release types before the categories.
    std::swap(out[1], out[2]);
    std::swap(out[2], out[3]);
    return out;
}

// Stores what has no pending row to ask about: the token and the task scheduler's settings. It
// runs from BOkClick and on every pass through FormCloseQuery, so these are kept after Annuler
// too, and even when the window then stays open. A scheduler failure is reported but does not stop
// the closing.
void TFConfiguration::storeAlwaysSaved()
{
    writeUserConfig(QStringLiteral("MantisToken"), m_token->text());
    try {
        m_taskScheduler->Save();
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

// Posts every pending row, then closes. The first refusal ends the loop with a message: the window
// stays open, the refused row and those after it are still to be posted, and neither the token nor
// the user directory is stored.
void TFConfiguration::BOkClick()
{
    Dataset *config = dataset(QStringLiteral("qConfig"));
    try {
        // Without a version chosen the stored one stays.
        if (config->isOpen() && !config->isEmpty() && m_version->currentIndex() >= 0)
            config->setFieldValue(QStringLiteral("statementsversion"), Variant(m_version->currentText()));
        for (const Edited &e : postingOrder())
            if (e.dataset->isEditing())
                e.dataset->post();
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return;
    }
    storeAlwaysSaved();
    // The directory is kept per workstation, under the same key that showEvent reads, and is
    // written only by this button.
    m_dm.helpers().SetSetting(m_dm.values().WorkstationKey + QStringLiteral(".userdir"), m_userDir->text());
    close();
}

// Cancels first and closes afterwards, so FormCloseQuery finds no row in edit and asks nothing.
void TFConfiguration::BAnnulerClick()
{
    for (const Edited &e : postingOrder())
        if (e.dataset->isEditing())
            e.dataset->cancel();
    close();
}

// Asks about each pending row and returns whether the window may close. Yes posts the row, No
// cancels it, and the third answer leaves it pending and keeps the window open. One refusal does
// not end the loop: the remaining rows are still asked about, so several questions can follow each
// other before the window stays.
bool TFConfiguration::FormCloseQuery()
{
    bool mayClose = true;
    for (const Edited &e : questionOrder()) {
        if (!e.dataset->isEditing())
            continue;
        // Brings up the page with the row in question; for the configuration row the current page
        // stays.
        if (e.name != QLatin1String("qConfig"))
            m_pages->setCurrentIndex(e.page);
        const Answer a = userInteraction().ask(e.question, Buttons::YesNoCancel);
        if (a == Answer::Yes) {
            try {
                e.dataset->post();
            } catch (const std::exception &ex) {
                // Refused: its error, and the row stays pending.
                userInteraction().showMessage(QString::fromUtf8(ex.what()), MessageKind::Error);
                mayClose = false;
            }
        } else if (a == Answer::No) {
            e.dataset->cancel();
        } else {
            mayClose = false;
        }
    }
    storeAlwaysSaved();
    return mayClose;
}

// Every way of closing ends here, including the window's own close button. The geometry is stored
// only once the close is certain, under the key that showEvent reads.
void TFConfiguration::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    ui::openUserSettings()->setValue(QStringLiteral("FConfiguration/Geometry"),
                                     placementWidget(this)->saveGeometry());
    event->accept();
}

} // namespace zelmo::sqladmin
