/*
 * Builds the filter form of the sales list and turns what the user filled in into conditions of
 * that list's SQL statement. The constructor lays out the controls and fills the combos that come
 * from the shared lookup tables; openLists queries the imports and the countries and can be called
 * again to refresh them. A click on Search checks both typed dates and emits searchRequested, and
 * AddFilterCallback then reads the controls as they stand, so the controls are the only store of
 * the search. Combos hold integer keys behind a blank first entry, and a key that is not positive
 * stands for no choice.
 */
#include "entitylists/ui/SalesSearchPanel.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/db/Connection.h"
#include "appcore/startup/GlobalTables.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "entitylists/SLStatementBuilder.h"
#include "entitylists/slh_ventes.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zelmo::entitylists
{

namespace
{
// Below it a date edit counts as empty.
const QDateTime kNoDate(QDate(1800, 1, 1), QTime(0, 0));
// Country keys stay below it, country-group keys start at it.
constexpr int kFirstCountryGroup = 10000;

// openLists reads these columns by position (0 for the key, 1 to 5 for the tooltip), so their
// order must not change without it. The LEFT JOIN keeps imports that have no distributor.
const QString kImports = QStringLiteral(
    "SELECT i.idimport,i.dateimport,i.filename,i.subtype, d.nom as nomdistributeur, i.datevente "
    "FROM imports i LEFT JOIN distributeurs d ON d.iddistributeur=i.iddistributeur "
    "WHERE i.type='VENTES' ORDER BY i.idimport DESC");
// Countries and country groups share one combo, so their keys must not overlap: kFirstCountryGroup
// tells them apart again in AddFilterCallback. The ORDER BY covers the whole union, which mixes
// the groups among the countries by name.
const QString kPaysEtGroupes = QStringLiteral(
    "SELECT idpays, pays FROM pays UNION ALL "
    "SELECT idgroupedepays AS idpays, nom || ' [groupe]' AS pays FROM groupesdepays ORDER BY pays");

// Refills a combo and keeps the user's choice when its key is still among the rows. With key 12
// selected, a new result holding 12 selects it again wherever it now stands; without it the blank
// entry is selected.
void fill(QComboBox *combo, const db::ResultSet &rows, int keyColumn, int textColumn)
{
    // Read before clear(), which would lose the selection.
    const int kept = SalesSearchPanel::selectedKey(combo);
    combo->clear();
    // The blank entry has an invalid QVariant as its key, which selectedKey reports as -1. It must
    // stay at index 0, where selectKey falls back to and which openLists skips.
    combo->addItem(QString(), QVariant());
    // Keys are stored as int because selectKey searches for an int with findData.
    for (int r = 0; r < rows.rowCount(); ++r)
        combo->addItem(rows.value(r, textColumn).toString(), rows.value(r, keyColumn).toInt());
    SalesSearchPanel::selectKey(combo, kept);
}

// Fills a combo from a shared lookup table, finding the columns by name. Without open lookup
// tables the combo stays without entries, even the blank one; selectedKey then gives -1 and the
// control adds no condition.
void fillLookup(QComboBox *combo, const GlobalTables *lookups, const QString &name, const QString &key,
                const QString &text)
{
    if (!lookups || !lookups->isOpen())
        return;
    const db::ResultSet &rows = lookups->lookup(name);
    fill(combo, rows, rows.columnIndex(key), rows.columnIndex(text));
}

// Makes a date edit that starts empty. The value allowed as empty, the one setNullDate sets and
// the one isNullDate compares with all come from kNoDate and must stay the same.
QDateTimeEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *edit = new ui::DateEdit(parent);
    edit->setObjectName(name);
    edit->setEmptyAllowed(kNoDate.date());
    edit->setMaximumDateTime(QDateTime(QDate(2999, 12, 31), QTime(23, 59, 59, 999)));
    SalesSearchPanel::setNullDate(edit);
    return edit;
}

QComboBox *combo(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

// The group is needed for correct exclusion: all radio buttons of the panel have the same parent,
// and without groups Qt would let only one of them all be checked.
QRadioButton *radio(QWidget *parent, const QString &name, const QString &text, QButtonGroup *group)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(name);
    group->addButton(r);
    return r;
}

// A title or release text: "*pattern" as a case-insensitive regular
// expression, anything else as a case-insensitive prefix.
void addNameCondition(TSLStatementBuilder &Sender, const QString &column, const QString &param,
                      const QString &typed)
{
    // For example " Live " becomes "Live%" with ILIKE and finds names that start with "live",
    // while "*live$" becomes the expression "live$" with ~* and finds names that end with it. An
    // expression is not anchored unless the user types ^ or $.
    QString text = typed.trimmed();
    if (text.startsWith(QLatin1Char('*'))) {
        text.remove(0, 1);
        // The column and parameter names go into the SQL text itself, so callers pass fixed names
        // only; what the user typed travels as the bound value.
        Sender.AddWhere(column + QStringLiteral(" ~* :") + param);
    } else {
        text += QLatin1Char('%');
        Sender.AddWhere(column + QStringLiteral(" ILIKE :") + param);
    }
    Sender.AddParam(param, Variant(text));
}
} // namespace

// The lookup tables are used only while the combos are filled here and are not kept. The
// connection is kept by reference for openLists, so it must outlive the panel.
SalesSearchPanel::SalesSearchPanel(db::Connection &connection, const GlobalTables *lookups, QWidget *parent)
    : QWidget(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("SearchPanel"));
    auto *form = new QFormLayout(this);

    // Stays without entries until openLists runs, as does cbPays.
    lcbImports = combo(this, QStringLiteral("lcbImports"));
    lcbImports->setMaxVisibleItems(30);
    // Sets the width of the popup list, which may then be wider than the combo itself.
    lcbImports->view()->setMinimumWidth(600);
    form->addRow(QStringLiteral("Import"), lcbImports);

    EDateMin = dateEdit(this, QStringLiteral("EDateMin"));
    EDateMax = dateEdit(this, QStringLiteral("EDateMax"));
    auto *dates = new QHBoxLayout;
    dates->addWidget(EDateMin);
    dates->addWidget(new QLabel(QStringLiteral("->"), this));
    dates->addWidget(EDateMax);
    form->addRow(QStringLiteral("Date vente"), dates);

    cbDistributeur = combo(this, QStringLiteral("cbDistributeur"));
    fillLookup(cbDistributeur, lookups, QStringLiteral("qDistributeurs"), QStringLiteral("iddistributeur"),
               QStringLiteral("nom"));
    form->addRow(QStringLiteral("Distributeur"), cbDistributeur);

    cbPays = combo(this, QStringLiteral("cbPays"));
    form->addRow(QStringLiteral("Pays"), cbPays);

    EInterprete = new QLineEdit(this);
    EInterprete->setObjectName(QStringLiteral("EInterprete"));
    form->addRow(QStringLiteral("Interprète"), EInterprete);

    cbProjet = combo(this, QStringLiteral("cbProjet"));
    fillLookup(cbProjet, lookups, QStringLiteral("qProjets"), QStringLiteral("idprojet"),
               QStringLiteral("nom"));
    form->addRow(QStringLiteral("Projet"), cbProjet);

    auto *ts = new QButtonGroup(this);
    rbTSLesDeux = radio(this, QStringLiteral("rbTSLesDeux"), QStringLiteral("Titres et supports"), ts);
    rbTSSupports = radio(this, QStringLiteral("rbTSSupports"), QStringLiteral("Supports seulement"), ts);
    rbTSTitres = radio(this, QStringLiteral("rbTSTitres"), QStringLiteral("Titres seulement"), ts);
    // The default choice adds no condition in AddFilterCallback; the same goes for the "Tous"
    // buttons below.
    rbTSLesDeux->setChecked(true);
    auto *tsRow = new QHBoxLayout;
    for (QRadioButton *r : {rbTSLesDeux, rbTSSupports, rbTSTitres})
        tsRow->addWidget(r);
    form->addRow(QString(), tsRow);

    ETitre = new QLineEdit(this);
    ETitre->setObjectName(QStringLiteral("ETitre"));
    ETitre->setPlaceholderText(QStringLiteral("Début du nom ou *Commence par"));
    form->addRow(QStringLiteral("Titre"), ETitre);
    ESupport = new QLineEdit(this);
    ESupport->setObjectName(QStringLiteral("ESupport"));
    ESupport->setPlaceholderText(QStringLiteral("Début du nom ou *Commence par"));
    form->addRow(QStringLiteral("Support"), ESupport);

    ETag = combo(this, QStringLiteral("ETag"));
    fillLookup(ETag, lookups, QStringLiteral("qTags"), QStringLiteral("idtag"), QStringLiteral("name"));
    form->addRow(QStringLiteral("Tag"), ETag);

    cbTypeDistributeur = combo(this, QStringLiteral("cbTypeDistributeur"));
    fillLookup(cbTypeDistributeur, lookups, QStringLiteral("qTypeDistributeur"),
               QStringLiteral("idtypedistributeur"), QStringLiteral("libelle"));
    form->addRow(QStringLiteral("Type de distributeur"), cbTypeDistributeur);

    auto *stream = new QButtonGroup(this);
    rbStreamAll = radio(this, QStringLiteral("rbStreamAll"), QStringLiteral("Tous"), stream);
    rbStreamOui = radio(this, QStringLiteral("rbStreamOui"), QStringLiteral("Seulement stream"), stream);
    rbStreamNon = radio(this, QStringLiteral("rbStreamNon"), QStringLiteral("Seulement non-stream"), stream);
    rbStreamAll->setChecked(true);
    auto *streamRow = new QHBoxLayout;
    for (QRadioButton *r : {rbStreamAll, rbStreamOui, rbStreamNon})
        streamRow->addWidget(r);
    form->addRow(QStringLiteral("Stream"), streamRow);

    auto *sync = new QButtonGroup(this);
    rbSyncAll = radio(this, QStringLiteral("rbSyncAll"), QStringLiteral("Tous"), sync);
    rbsyncYes = radio(this, QStringLiteral("rbsyncYes"), QStringLiteral("Seulement sync"), sync);
    rbSyncNo = radio(this, QStringLiteral("rbSyncNo"), QStringLiteral("Seulement non-sync"), sync);
    rbSyncAll->setChecked(true);
    auto *syncRow = new QHBoxLayout;
    for (QRadioButton *r : {rbSyncAll, rbsyncYes, rbSyncNo})
        syncRow->addWidget(r);
    form->addRow(QStringLiteral("Synchros"), syncRow);

    bResetSearch = new QPushButton(QStringLiteral("Reset search"), this);
    bResetSearch->setObjectName(QStringLiteral("bResetSearch"));
    bSearch = new QPushButton(QStringLiteral("Search"), this);
    bSearch->setObjectName(QStringLiteral("bSearch"));
    bSearch->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bResetSearch);
    buttons->addWidget(bSearch);
    form->addRow(QString(), buttons);
    connect(bResetSearch, &QPushButton::clicked, this, [this] { bResetSearchClick(); });
    // The casts hold because dateEdit creates both controls as ui::DateEdit. The second date is
    // checked only when the first one passed.
    connect(bSearch, &QPushButton::clicked, this, [this] {
        // A date typed wrong stops the search; it never searches without it.
        if (ui::checkTypedDate(static_cast<ui::DateEdit *>(EDateMin)) &&
            ui::checkTypedDate(static_cast<ui::DateEdit *>(EDateMax)))
            emit searchRequested();
    });
}

// Both combos keep their selected key across a refresh, through fill.
void SalesSearchPanel::openLists()
{
    const db::ResultSet imports = m_connection.exec(kImports);
    // Column 0 serves as both key and text, so the list shows bare import numbers; the tooltips
    // set below carry the details.
    fill(lcbImports, imports, 0, 0);
    for (int i = 1; i < lcbImports->count(); ++i) {
        // Entry 0 is the blank one, so entry i shows result row i - 1.
        const int r = i - 1;
        // The five values go into one arg() call, which replaces all markers in a single pass.
        // With chained calls, a "%1" inside a file name could be taken for a marker.
        lcbImports->setItemData(i,
                                QStringLiteral("%1 | %2 | %3 | %4 | %5")
                                    .arg(imports.value(r, 1).toString(), imports.value(r, 4).toString(),
                                         imports.value(r, 5).toString(), imports.value(r, 3).toString(),
                                         imports.value(r, 2).toString()),
                                Qt::ToolTipRole);
    }
    fill(cbPays, m_connection.exec(kPaysEtGroupes), 0, 1);
}

bool SalesSearchPanel::isNullDate(const QDateTimeEdit *edit)
{
    // The comparison includes kNoDate itself, the value setNullDate puts in.
    return edit->dateTime() <= kNoDate;
}

void SalesSearchPanel::setNullDate(QDateTimeEdit *edit)
{
    edit->setDateTime(kNoDate);
}

void SalesSearchPanel::selectKey(QComboBox *combo, int key)
{
    // A key that is zero, negative or not in the list ends at index 0, the blank entry.
    const int i = key > 0 ? combo->findData(key) : -1;
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

int SalesSearchPanel::selectedKey(const QComboBox *combo)
{
    // The data is invalid for the blank entry and when nothing is selected; both give -1, which
    // callers rule out with their "> 0" test.
    const QVariant v = combo->currentData();
    return v.isValid() ? v.toInt() : -1;
}

void SalesSearchPanel::bResetSearchClick()
{
    // These are real dates, later than kNoDate, so after a reset AddFilterCallback adds both date
    // conditions, whereas a newly built panel adds neither. The reset does not start a search by
    // itself.
    EDateMin->setDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EDateMax->setDateTime(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59, 999)));
    for (QComboBox *c : {cbDistributeur, cbTypeDistributeur, cbProjet, lcbImports, cbPays})
        selectKey(c, -1);
    EInterprete->clear();
}

// Each block adds its condition together with the parameter that the condition names, and a
// control left empty adds neither. The conditions use the alias v for the sales line, so the
// statement in Sender must define it.
void SalesSearchPanel::AddFilterCallback(TSLStatementBuilder &Sender) const
{
    if (!isNullDate(EDateMin)) {
        Sender.AddWhere(QStringLiteral("(v.datevente >= :datemin)"));
        Sender.AddParam(QStringLiteral("datemin"),
                        Variant::fromDateTime(datetime::fromDateTime(EDateMin->dateTime())));
    }
    if (!isNullDate(EDateMax)) {
        // Both bounds are inclusive and carry the time of day held by the edit.
        Sender.AddWhere(QStringLiteral("(v.datevente <= :datemax)"));
        Sender.AddParam(QStringLiteral("datemax"),
                        Variant::fromDateTime(datetime::fromDateTime(EDateMax->dateTime())));
    }
    if (const int id = selectedKey(lcbImports); id > 0) {
        Sender.AddWhere(QStringLiteral("(v.idimport = :idimport)"));
        Sender.AddParam(QStringLiteral("idimport"), Variant(id));
    }
    if (const int id = selectedKey(cbProjet); id > 0) {
        // The condition uses the aliases pr1 and pr2, which no join written here defines; the
        // helper is called for them. One bound value serves both places.
        TSmartListHelper_Ventes::AddProjets(Sender, true);
        Sender.AddWhere(QStringLiteral("(pr1.idprojet=:idprojet OR pr2.idprojet=:idprojet)"));
        Sender.AddParam(QStringLiteral("idprojet"), Variant(id));
    }
    if (const int id = selectedKey(cbTypeDistributeur); id > 0) {
        Sender.AddWhere(QStringLiteral("(v.idtypedistributeur=:idtypedistributeur)"));
        Sender.AddParam(QStringLiteral("idtypedistributeur"), Variant(id));
    }
    if (const int id = selectedKey(cbDistributeur); id > 0) {
        Sender.AddWhere(QStringLiteral("v.iddistributeur=:iddistributeur"));
        Sender.AddParam(QStringLiteral("iddistributeur"), Variant(id));
    }
    if (const int id = selectedKey(cbPays); id > 0) {
        // Key 75 is a country and is compared directly; key 10003 is a group, and the inner join
        // keeps only lines whose country is linked to that group in paysingdp.
        if (id < kFirstCountryGroup) {
            Sender.AddWhere(QStringLiteral("v.idpays=:idpays"));
            Sender.AddParam(QStringLiteral("idpays"), Variant(id));
        } else {
            Sender.AddJoin(
                QStringLiteral("JOIN paysingdp pig ON pig.idpays=v.idpays AND pig.idgroupedepays=:idgdp"),
                false);
            Sender.AddParam(QStringLiteral("idgdp"), Variant(id));
        }
    }
    // A text of blanks only counts as empty.
    if (const QString performer = EInterprete->text().trimmed(); !performer.isEmpty()) {
        // With a performer and a title both typed, AddTitres runs twice on the same Sender, and
        // AddSupports likewise with a release, so the helpers have to accept repeated calls.
        TSmartListHelper_Ventes::AddSupports(Sender, true);
        TSmartListHelper_Ventes::AddTitres(Sender, true);
        // The release's performer decides, and the title's is looked at only when the release has
        // none (NULL). The text is a case-insensitive expression found anywhere in the name:
        // "trio" matches "Le Trio Bleu".
        Sender.AddWhere(QStringLiteral("COALESCE(s.interprete,t.interprete) ~* :interprete"));
        Sender.AddParam(QStringLiteral("interprete"), Variant(performer));
    }
    // Without this test a blank text would become the pattern "%", which still drops lines whose
    // title name is NULL. The release text below is guarded for the same reason.
    if (!ETitre->text().trimmed().isEmpty()) {
        TSmartListHelper_Ventes::AddTitres(Sender, true);
        addNameCondition(Sender, QStringLiteral("t.nom"), QStringLiteral("titre"), ETitre->text());
    }
    if (!ESupport->text().trimmed().isEmpty()) {
        TSmartListHelper_Ventes::AddSupports(Sender, true);
        addNameCondition(Sender, QStringLiteral("s.nom"), QStringLiteral("support"), ESupport->text());
    }
    // A condition rather than a join: a line whose release and title both
    // carry the tag is listed once.
    if (const int id = selectedKey(ETag); id > 0) {
        Sender.AddWhere(QStringLiteral("EXISTS (SELECT 1 FROM taglinks tl WHERE (tl.idsupport=v.idsupport OR "
                                       "tl.idtitre=v.idtitre) AND tl.idtag=:idtag)"));
        Sender.AddParam(QStringLiteral("idtag"), Variant(id));
    }
    if (rbTSSupports->isChecked())
        Sender.AddWhere(QStringLiteral("v.idsupport IS NOT NULL"));
    else if (rbTSTitres->isChecked())
        Sender.AddWhere(QStringLiteral("v.idtitre IS NOT NULL"));
    // A NULL flag counts as non-stream: the bare column leaves such lines out, and COALESCE lets
    // them in under "non-stream". The sync choice treats issynchro the same way.
    if (rbStreamOui->isChecked())
        Sender.AddWhere(QStringLiteral("v.isstream"));
    else if (rbStreamNon->isChecked())
        Sender.AddWhere(QStringLiteral("NOT COALESCE(v.isstream,FALSE)"));
    if (rbsyncYes->isChecked())
        Sender.AddWhere(QStringLiteral("v.issynchro"));
    else if (rbSyncNo->isChecked())
        Sender.AddWhere(QStringLiteral("NOT COALESCE(v.issynchro,FALSE)"));
}

} // namespace zelmo::entitylists
