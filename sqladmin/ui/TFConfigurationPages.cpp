/*
 * Builds the pages for the general settings, the statements, the distributors, the country groups
 * and the price categories, and carries out the actions behind their extra buttons. Single
 * settings are bound through DataEditors to qConfig on three of these pages, which therefore share
 * one dataset and its pending edit, while tables go through a ConfigGrid on a dataset of their
 * own. A press on an extra button reaches the handler set on the grid's navigator, which compares
 * the button's index and calls the matching member. Datasets are looked up by name during
 * building, so they have to exist by then.
 */
#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/DisplayFormat.h"
#include "appcore/data/LookupList.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/db/DbError.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/services/FilterList.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "sqladmin/ConfigurationStore.h"
#include "sqladmin/ui/TFConfiguration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

// Makes a page holding one grid and its navigator, and records the grid under the dataset's name.
// buildDistributeurs and buildCategoriesPrix rely on that record: they call this first, then fetch
// the same grid with grid() to add lookups and buttons. The page starts as a child of the window
// and moves to another parent when a layout takes it in.
QWidget *TFConfiguration::gridPage(const QString &datasetName, const QList<ConfigColumn> &columns,
                                   const QList<int> &buttons)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    ConfigGrid g = addConfigGrid(page, layout, dataset(datasetName), columns, buttons);
    // An empty button list means a page without a navigator bar. The navigator still exists in the
    // recorded ConfigGrid, it is only hidden.
    if (buttons.isEmpty())
        g.navigator->hide();
    m_grids.emplace_back(datasetName, g);
    return page;
}

// Lays out three groups of settings. The number and check helpers create an editor, name it after
// its field and bind it to that field of qConfig, so a new setting needs one call with the right
// field name. The helpers capture locals by reference, which holds because they are called only
// while this method runs; the browse handler runs later and captures just this.
QWidget *TFConfiguration::buildGeneral()
{
    Dataset *config = dataset(QStringLiteral("qConfig"));
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *editors = new ui::DataEditors(config, page);
    auto number = [&](QFormLayout *form, const QString &caption, const QString &field, const QString &mask) {
        auto *e = new QLineEdit(page);
        e->setObjectName(field);
        editors->bindNumber(e, field, mask);
        form->addRow(caption, e);
        return e;
    };
    auto check = [&](QFormLayout *form, const QString &caption, const QString &field) {
        auto *b = new QCheckBox(caption, page);
        b->setObjectName(field);
        editors->bindCheck(b, field);
        form->addRow(QString(), b);
        return b;
    };

    auto *biem = new QGroupBox(QStringLiteral("Taux BIEM"), page);
    auto *biemForm = new QFormLayout(biem);
    number(biemForm,
           QStringLiteral(
               "Taux utilisé pour passer du prix de gros HT au prix de gros SDRM (parfois appelé taux BIEM)"),
           QStringLiteral("tauxgsdrm"), QStringLiteral("##0.###"));
    number(biemForm, QStringLiteral("Taux utilisé pour passer du prix de gros HT au prix de détail"),
           QStringLiteral("tauxpdetail"), QStringLiteral("##0.###"));
    layout->addWidget(biem);

    auto *system = new QGroupBox(QStringLiteral("Système"), page);
    auto *systemForm = new QFormLayout(system);
    auto *prefix = new QLineEdit(page);
    prefix->setObjectName(QStringLiteral("prefixbackup"));
    prefix->setMaxLength(20);
    editors->bindText(prefix, QStringLiteral("prefixbackup"));
    systemForm->addRow(QStringLiteral("Préfixe sauvegarde"), prefix);
    auto *userDirRow = new QHBoxLayout;
    // Not bound to qConfig, unlike the backup prefix above, so its text does not travel with the
    // dataset's edits. Other code reaches it through EUserDir().
    m_userDir = new QLineEdit(page);
    m_userDir->setObjectName(QStringLiteral("EUserDir"));
    auto *browse = new QToolButton(page);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_userDir->text());
        // A cancelled folder dialog returns an empty string, which must not wipe the path already
        // entered.
        if (!folder.isEmpty())
            m_userDir->setText(folder);
    });
    userDirRow->addWidget(m_userDir);
    userDirRow->addWidget(browse);
    systemForm->addRow(QStringLiteral("Dossier utilisateur"), userDirRow);
    check(systemForm, QStringLiteral("Vérifier les mises à jour"), QStringLiteral("checkautoupdate"));
    check(systemForm, QStringLiteral("Pouvoir ouvrir plusieurs fois les listes"),
          QStringLiteral("listmultiinstances"));
    // Also left out of the qConfig binding and reached through EMantisToken(). The password echo
    // mode hides the characters on screen, while text() still returns them in full.
    m_token = new QLineEdit(page);
    m_token->setObjectName(QStringLiteral("EMantisToken"));
    m_token->setEchoMode(QLineEdit::Password);
    systemForm->addRow(QStringLiteral("Mantis token"), m_token);
    layout->addWidget(system);

    auto *dues = new QGroupBox(QStringLiteral("Cotisations et TVA"), page);
    auto *grid = new QGridLayout(dues);
    int row = 0;
    // Adds one line to the grid: the caption and the rate in columns 0 and 1, and, if there is
    // one, the base in columns 2 and 3. It advances the shared row counter itself, so lines appear
    // in the order of the calls and inserting one moves the rest down without renumbering.
    auto rateAndBase = [&](const QString &caption, const QString &rate, const QString &base,
                           const QString &hint) {
        auto *label = new QLabel(caption, page);
        label->setToolTip(hint);
        auto *r = new QLineEdit(page);
        r->setObjectName(rate);
        editors->bindNumber(r, rate, DisplayFormat::Percents);
        grid->addWidget(label, row, 0);
        grid->addWidget(r, row, 1);
        // An empty base name stands for a rate without a base of its own, as with tauxtva. Columns
        // 2 and 3 then stay blank on that line.
        if (!base.isEmpty()) {
            auto *b = new QLineEdit(page);
            b->setObjectName(base);
            editors->bindNumber(b, base, DisplayFormat::Percents);
            grid->addWidget(new QLabel(QStringLiteral("Assiette"), page), row, 2);
            grid->addWidget(b, row, 3);
        }
        ++row;
    };
    rateAndBase(QStringLiteral("Taux CSG imposable"), QStringLiteral("deccsgi"), QStringLiteral("decasscsgi"),
                {});
    rateAndBase(QStringLiteral("Taux CSG non imposable"), QStringLiteral("deccsgni"),
                QStringLiteral("decasscsgni"), {});
    rateAndBase(QStringLiteral("Taux RDS"), QStringLiteral("decrds"), QStringLiteral("decassrds"), {});
    rateAndBase(QStringLiteral("Prélèvement social"), QStringLiteral("decprelsoc"),
                QStringLiteral("decassprelsoc"), {});
    rateAndBase(QStringLiteral("CAPS - Solidarité"), QStringLiteral("deccapssolidarite"),
                QStringLiteral("decasscapssolidarite"),
                QStringLiteral("Contribution additionnelle au prélèvement social - Solidarité"));
    rateAndBase(QStringLiteral("CAPS - RSA"), QStringLiteral("deccapsrsa"), QStringLiteral("decasscapsrsa"),
                QStringLiteral("Contribution additionnelle au prélèvement social - RSA"));
    rateAndBase(QStringLiteral("TVA payée"), QStringLiteral("tauxtva"), QString(), {});
    rateAndBase(QStringLiteral("Prélèvement unique de solidarité"), QStringLiteral("decpreluniquesolidarite"),
                QString(), {});
    auto *hide = new QCheckBox(QStringLiteral("Cacher la période sur le décompte"), page);
    editors->bindCheck(hide, QStringLiteral("hidedateonstatement"));
    hide->setEnabled(false);
    // The eight calls above filled rows 0 to 7, so this box lands in row 8, the next in row 9 and
    // the group for residents abroad in row 10. Each of them spans all four columns.
    grid->addWidget(hide, row++, 0, 1, 4);
    auto *reverse = new QCheckBox(QStringLiteral("Trier les projets dans l'ordre inverse"), page);
    editors->bindCheck(reverse, QStringLiteral("stmt_reverseorderforprojects"));
    grid->addWidget(reverse, row++, 0, 1, 4);
    auto *abroad = new QGroupBox(QStringLiteral("Français résidant à l'étranger"), page);
    auto *abroadForm = new QFormLayout(abroad);
    number(abroadForm, QStringLiteral("Cotisations salariales"), QStringLiteral("cotissalarialefretranger"),
           DisplayFormat::Percents);
    number(abroadForm, QStringLiteral("Cotisations patronales"), QStringLiteral("cotispatronalefretranger"),
           DisplayFormat::Percents);
    auto *note = new QLabel(QStringLiteral("Voir l’article 19 de la LFSS pour 2012"), page);
    note->setEnabled(false);
    abroadForm->addRow(note);
    grid->addWidget(abroad, row++, 0, 1, 4);
    layout->addWidget(dues);
    layout->addStretch();
    return page;
}

// Uses its own DataEditors on the same qConfig as the General page, so an edit here and one there
// belong to the same pending record. The version box is the exception: it is not bound, and
// FillStatementsVersions fills it and picks its entry.
QWidget *TFConfiguration::buildDecomptes()
{
    Dataset *config = dataset(QStringLiteral("qConfig"));
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *editors = new ui::DataEditors(config, page);
    auto *form = new QFormLayout;
    m_version = new QComboBox(page);
    m_version->setObjectName(QStringLiteral("cbVersion"));
    form->addRow(QStringLiteral("Version"), m_version);
    layout->addLayout(form);
    for (auto [caption, field] :
         {std::pair{QStringLiteral("Voir le net imposable"), QStringLiteral("voirnetimposable")},
          std::pair{QStringLiteral("Masquer la synthèse PPR/SDRM"), QStringLiteral("hidepprsummary")}}) {
        auto *b = new QCheckBox(caption, page);
        editors->bindCheck(b, field);
        layout->addWidget(b);
    }
    layout->addWidget(new QLabel(
        QStringLiteral(
            "Ces messages sont imprimés au bas des arrêtés de compte en fonction du statut de chaque "
            "bénéficiaire."),
        page));
    auto *messages = new QHBoxLayout;
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("Le seuil de règlement n'est pas atteint"), QStringLiteral("msgseuil")},
        {QStringLiteral("Le bénéficiaire est une société"), QStringLiteral("msgdecsocietes")},
        {QStringLiteral("Autres bénéficiaires"), QStringLiteral("msgdecautres")},
        {QStringLiteral("Le bénéficiaire réside à l'étranger"), QStringLiteral("msgdecetrangers")},
        {QStringLiteral("Message de politesse imprimé sur tous les décomptes"),
         QStringLiteral("msgpolitesse")}};
    // The same five rows are built once per language, giving ten editors. The suffix is added to
    // the field name, so msgseuil serves the French text and msgseuil_en the English one. A
    // message added to rows therefore needs both fields in qConfig.
    for (auto [title, suffix] : {std::pair{QStringLiteral("Messages en français"), QString()},
                                 std::pair{QStringLiteral("Messages en anglais"), QStringLiteral("_en")}}) {
        auto *group = new QGroupBox(title, page);
        auto *groupForm = new QFormLayout(group);
        for (const auto &[caption, field] : rows) {
            auto *memo = new QPlainTextEdit(group);
            memo->setObjectName(field + suffix);
            editors->bindMemo(memo, field + suffix);
            groupForm->addRow(caption, memo);
        }
        messages->addWidget(group);
    }
    // The stretch factor gives the message editors the spare height, and the rows above them keep
    // their natural size.
    layout->addLayout(messages, 1);
    return page;
}

// Rebuilds the version list from the program folder and then selects the entry for the stored
// version. Clearing the box first drops its current selection, so calling this again replaces a
// choice made in the box with the one held in qConfig.
void TFConfiguration::FillStatementsVersions()
{
    m_version->clear();
    m_version->addItems(statementsVersions(m_dm.values().ProgramDir));
    Dataset *config = dataset(QStringLiteral("qConfig"));
    // A closed or empty qConfig has no row to read from, so the stored version counts as an empty
    // string and the list is still filled.
    const QString stored = config->isOpen() && !config->isEmpty()
                               ? config->fieldValue(QStringLiteral("statementsversion")).toString()
                               : QString();
    // Read back from the box rather than from the folder list, so the index computed below refers
    // to the positions the box really uses.
    QStringList items;
    for (int i = 0; i < m_version->count(); ++i)
        items << m_version->itemText(i);
    m_version->setCurrentIndex(statementsVersionIndex(items, stored));
}

// Combines the distributor grid with two category choices that live in qConfig. The upper part
// edits qDistributeurs and the lower part edits the settings record, so posting a distributor does
// not post the choices below it. Both in-memory sources are created first because the lookups
// further down point at them.
QWidget *TFConfiguration::buildDistributeurs()
{
    Dataset *distributors = dataset(QStringLiteral("qDistributeurs"));
    m_categories = new MemoryRowSource({FieldDef{QStringLiteral("id"), Variant::Type::Integer},
                                        FieldDef{QStringLiteral("name"), Variant::Type::Text}},
                                       this);
    // Fixed rows with ids 1 to 4, named "Categorie 1" to "Categorie 4". The id is what the two
    // settings below store, the name is what the boxes show.
    QVector<QVector<Variant>> categories;
    for (int i = 1; i <= 4; ++i)
        categories.push_back({Variant(i), Variant(QStringLiteral("Categorie %1").arg(i))});
    m_categories->setRows(categories);
    m_filters = new MemoryRowSource({FieldDef{QStringLiteral("filename"), Variant::Type::Text},
                                     FieldDef{QStringLiteral("name"), Variant::Type::Text}},
                                    this);
    // Has to follow the creation of m_filters, since it writes the rows there, and gives the
    // filter column its names from the start.
    refreshFilterList();

    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    QWidget *gridHost =
        gridPage(QStringLiteral("qDistributeurs"),
                 {{QStringLiteral("iddistributeur"), QStringLiteral("Id"), true},
                  {QStringLiteral("idtypedistributeur"), QStringLiteral("Type de distributeur")},
                  {QStringLiteral("nom"), QStringLiteral("Nom")},
                  {QStringLiteral("filterfilename"), QStringLiteral("Filtre")},
                  {QStringLiteral("tauxagarder"), QStringLiteral("% payé")},
                  {QStringLiteral("signature"), QStringLiteral("Signature")},
                  {QStringLiteral("modeleprovenance"), QStringLiteral("Modèle provenance")},
                  {QStringLiteral("isrcisunique"), QStringLiteral("IsrcIsUnique")},
                  {QStringLiteral("isdigital"), QStringLiteral("Digital")},
                  {QStringLiteral("forcestream"), QStringLiteral("ForceStream")},
                  {QStringLiteral("upcisuniversal"), QStringLiteral("UPCisUniversal")}},
                 editButtons());
    // Available only now, because gridPage has just recorded it under this name.
    ConfigGrid g = grid(QStringLiteral("qDistributeurs"));
    g.grid->setEditorWheelNeedsCtrl(true);
    g.grid->gridModel()->setLookup(QStringLiteral("idtypedistributeur"),
                                   new LookupList(dataset(QStringLiteral("qTypesDistributeurs")),
                                                  QStringLiteral("idtypedistributeur"),
                                                  {QStringLiteral("libelle")}, this));
    // The column stores the filter's file name and shows its readable name. The lookup reads
    // m_filters, the object that refreshFilterList refills, so that object is kept and only its
    // rows are replaced.
    g.grid->gridModel()->setLookup(
        QStringLiteral("filterfilename"),
        new LookupList(m_filters, QStringLiteral("filename"), {QStringLiteral("name")}, this));
    g.navigator->setInfoVisible(true);
    // The returned numbers identify the buttons in the handler. They are kept in variables instead
    // of being written as constants, so adding a button does not break the comparisons.
    const int duplicate = g.navigator->addCustomButton(QStringLiteral("Dupliquer le distributeur"));
    const int filters = g.navigator->addCustomButton(QStringLiteral("Actualiser la liste des filtres"));
    // Runs long after this method has returned, so everything it needs is captured by value.
    // Indexes it does not recognise leave done as it was.
    g.navigator->setHandler([this, g, distributors, duplicate, filters](int index, bool &done) {
        if (index == duplicate) {
            done = true;
            duplicateDistributor();
        } else if (index == filters) {
            done = true;
            refreshFilterList();
        } else if (index == ui::GridNavigator::Delete) {
            // Set before the question is asked, so the press counts as handled even when the
            // answer is not Yes or no row is selected. The deletion then happens here or not at
            // all.
            done = true;
            if (distributors->currentRow() >= 0 &&
                userInteraction().ask(QStringLiteral("Supprimer ce distributeur?"), Buttons::YesCancel) ==
                    Answer::Yes) {
                // Caught here so that a refused deletion, for example of a row other data still
                // refers to, ends in a message instead of an exception passing through the
                // button's signal.
                try {
                    distributors->remove();
                } catch (const std::exception &e) {
                    userInteraction().showMessage(db::failureMessage(db::FailedAction::Delete, e),
                                                  MessageKind::Error);
                }
            }
        }
    });
    layout->addWidget(gridHost, 1);

    auto *special = new QGroupBox(QStringLiteral("Catégories analytiques spéciales"), page);
    auto *form = new QFormLayout(special);
    auto *editors = new ui::DataEditors(dataset(QStringLiteral("qConfig")), page);
    // Both boxes look up the same four rows but write to different qConfig fields, so the two
    // choices are independent of each other.
    for (auto [caption, field] : {std::pair{QStringLiteral("Catégorie pour le streaming"),
                                            QStringLiteral("idcategorieanalytique_stream")},
                                  std::pair{QStringLiteral("Catégorie pour les synchros"),
                                            QStringLiteral("idcategorieanalytique_synchro")}}) {
        auto *combo = new QComboBox(special);
        combo->setObjectName(field);
        editors->bindLookup(combo, field, m_categories, QStringLiteral("id"), QStringLiteral("name"));
        form->addRow(caption, combo);
    }
    layout->addWidget(special);
    return page;
}

// Makes the FilterList service read its filters again, then replaces all rows of m_filters with
// the result. Each row pairs canonicalname, the value stored with the distributor, with Name, the
// text shown.
void TFConfiguration::refreshFilterList()
{
    FilterList *list = m_dm.service<FilterList>();
    // Without the service the previous rows stay as they are; on the first call that means an
    // empty list.
    if (!list)
        return;
    list->RefreshFilterList();
    QVector<QVector<Variant>> rows;
    for (const FilterEntry &f : list->vtFiltres())
        rows.push_back({Variant(f.canonicalname), Variant(f.Name)});
    m_filters->setRows(rows);
}

// Copies the current distributor in the database, not in the grid, and then reloads the dataset to
// bring the copy into view. A failure at any step, the initial post included, ends in a message
// and skips the steps after it.
void TFConfiguration::duplicateDistributor()
{
    Dataset *distributors = dataset(QStringLiteral("qDistributeurs"));
    try {
        // The copy is made from what the database holds, so pending changes are written first;
        // otherwise the duplicate would lack them. A row that was just inserted also has to be
        // posted before it can be copied.
        if (distributors->isEditing())
            distributors->post();
        // Tested after the post, because posting can change the current key. A negative key means
        // there is no stored row to copy.
        if (distributors->currentKey() < 0)
            return;
        // The namespace is spelled out because the member of the same name hides the free function
        // inside this class.
        sqladmin::duplicateDistributor(m_dm.PgConnection1(), distributors->currentKey());
        distributors->refresh();
        // The dataset itself is already reloaded; this call is for the lookups that share its
        // rows.
        refreshShared(QStringLiteral("qDistributeurs"));
    } catch (const std::exception &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Other, e), MessageKind::Error);
    }
}

// Puts the groups on the left and the countries of qPaysInGdp on the right, with equal widths. Two
// grids share the page, so gridPage does not fit and both are recorded in m_grids by hand; leaving
// that out would keep grid() from finding them.
QWidget *TFConfiguration::buildGroupesPays()
{
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    using N = ui::GridNavigator;
    ConfigGrid groups = addConfigGrid(page, left, dataset(QStringLiteral("qGroupesDePays")),
                                      {{QStringLiteral("nom"), QStringLiteral("Nom du groupe de pays")}},
                                      {N::Insert, N::Delete, N::Post, N::Cancel});
    ConfigGrid countries = addConfigGrid(page, right, dataset(QStringLiteral("qPaysInGdp")),
                                         {{QStringLiteral("idpays"), QStringLiteral("Pays")}},
                                         {N::Insert, N::Delete, N::Post, N::Cancel});
    countries.grid->setEditorWheelNeedsCtrl(true);
    // Shows the country's name while the row stores idpays. The names come from qPaysLookup, a
    // separate dataset, because qPaysInGdp holds just the rows being edited.
    countries.grid->gridModel()->setLookup(
        QStringLiteral("idpays"), new LookupList(dataset(QStringLiteral("qPaysLookup")),
                                                 QStringLiteral("idpays"), {QStringLiteral("pays")}, this));
    m_grids.emplace_back(QStringLiteral("qGroupesDePays"), groups);
    m_grids.emplace_back(QStringLiteral("qPaysInGdp"), countries);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    return page;
}

// Extends the plain price grid with an export and an import button. Its handler takes over only
// these two and sets done for them; the standard buttons, Delete included, pass through untouched,
// unlike on the distributor page.
QWidget *TFConfiguration::buildCategoriesPrix()
{
    QWidget *page = gridPage(QStringLiteral("qCategoriesPrix"),
                             {{QStringLiteral("idcatprix"), QStringLiteral("id"), true},
                              {QStringLiteral("nom"), QStringLiteral("Nom")},
                              {QStringLiteral("prix"), QStringLiteral("Prix")}},
                             editButtons());
    ConfigGrid g = grid(QStringLiteral("qCategoriesPrix"));
    const int exportButton =
        g.navigator->addCustomButton(QStringLiteral("Exporter la liste des catégories de prix"));
    const int importButton =
        g.navigator->addCustomButton(QStringLiteral("Importer une liste de catégories de pix"));
    g.navigator->setHandler([this, exportButton, importButton](int index, bool &done) {
        if (index == exportButton) {
            done = true;
            exportPriceCategories();
        } else if (index == importButton) {
            done = true;
            importPriceCategories();
        }
    });
    return page;
}

// Writes what the grid shows, so hidden rows are left out and the file follows the order on
// screen. Values come from the grid's source, so an edit not yet posted is exported only as far as
// that source already reports it.
void TFConfiguration::exportPriceCategories()
{
    QString file = saveFile(QStringLiteral("Enregistrer les catégories de prix"), m_dm.values().WorkingDir,
                            QStringLiteral("Classeur (*.xlsx)"));
    if (file.isEmpty())
        return;
    // Adds the extension only when the name has none: "prix" becomes "prix.xlsx", while "prix.xls"
    // is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    try {
        // Inside the try block, so that a failure while reading the rows is reported in the same
        // way as one while writing the workbook.
        ConfigGrid g = grid(QStringLiteral("qCategoriesPrix"));
        RowSource *rows = g.grid->source();
        std::vector<PriceCategory> out;
        // The grid's own order and filter.
        for (int row : g.grid->visibleSourceRows())
            out.push_back({rows->value(row, QStringLiteral("idcatprix")),
                           rows->value(row, QStringLiteral("nom")).toString(),
                           rows->value(row, QStringLiteral("prix"))});
        sqladmin::exportPriceCategories(file, out);
        userInteraction().toast(QStringLiteral("Export terminé"), file);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

// Reads the workbook through the free function of the same name, which calls back once per
// category, and each call inserts and posts one row through the dataset. All rows share one
// transaction: either the commit is reached and all stay, or an exception leads to the handler and
// none do. The success message is shown only after the commit.
void TFConfiguration::importPriceCategories()
{
    const QString file = openFile(QStringLiteral("Importer des catégories de prix"), m_dm.values().WorkingDir,
                                  QStringLiteral("Classeur (*.xlsx)"));
    if (file.isEmpty())
        return;
    Dataset *prices = dataset(QStringLiteral("qCategoriesPrix"));
    int count = 0;
    // Tells the handler whether the callback has run. A file that cannot be read fails before
    // that, and the grid then needs no reload.
    bool written = false;
    try {
        // The rows are inserted through the dataset, which has to be open for that, and the page
        // may not have opened it yet.
        if (!prices->isOpen())
            prices->open();
        // One transaction: a row refused takes the rows before it along.
        db::TransactionGuard transaction(prices->connection());
        count = sqladmin::importPriceCategories(
            file, [prices, &written](const QString &name, const Variant &price) {
                // Set before the insert, so a failure on the very first row also leads to a
                // reload.
                written = true;
                prices->insert();
                prices->setFieldValue(QStringLiteral("nom"), Variant(name));
                prices->setFieldValue(QStringLiteral("prix"), price);
                prices->post();
            });
        // Reached only when every row was posted. Leaving the block earlier through an exception
        // destroys the guard uncommitted.
        transaction.commit();
    } catch (const std::exception &e) {
        // The guard is local to the try block, so it is already destroyed when this runs. A row
        // whose post was refused is still being edited and has to be dropped before the reload.
        if (prices->isEditing())
            prices->cancel();
        // The grid lets go of the rows the rollback took back.
        if (written) {
            // A failing reload is swallowed so that the message below still reports the import's
            // own error, which is the one the user can act on.
            try {
                prices->refresh();
            } catch (const std::exception &) {
            }
        }
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Import, e), MessageKind::Error);
        return;
    }
    userInteraction().toast(QStringLiteral("Import terminé"),
                            QStringLiteral("%1 catégorie(s) importée(s)").arg(count));
}

} // namespace zelmo::sqladmin
