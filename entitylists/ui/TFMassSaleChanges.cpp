/*
 * Collects new values for a set of sales lines and writes them with a single UPDATE. The
 * constructor sets up a list of rows, each tying a grid line to an SQL assignment and its
 * parameter, and gives each row an editor. Editors report their changes through setValue, which
 * keeps a Variant where Null means "leave this column as it is". The drop-down contents are read
 * from the database and the shared lookups on the first show only. The dialog itself changes no
 * sales line: applyMassSaleChanges takes the rows and the line keys and does the writing.
 */
#include "entitylists/ui/TFMassSaleChanges.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/Money.h"
#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/db/SqlFragment.h"
#include "appcore/startup/GlobalTables.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "appcore/ui/widgets/UserSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace zelmo::entitylists
{

namespace
{
const QString kPlacement = QStringLiteral("MassSalesChanges");
// Stands for "no date" in the date editor. Any date up to and including this one is stored as
// Null, so 1 January 1800 itself cannot be set on a line.
const QDate kNoDate(1800, 1, 1);

// FormShow picks these columns by number: 0 is the key, 1 to 5 make up the text. Adding or moving
// a column means changing that list too. The LEFT JOINs keep supports that have no project or
// type.
const QString kSupports =
    QStringLiteral("SELECT s.idsupport, s.nom, s.ref, s.IsCoffret, COALESCE(p.nom,'') AS nomprojet, "
                   "ts.nom AS TypeSupport FROM supports s LEFT JOIN projets p ON p.idprojet=s.idprojet "
                   "LEFT JOIN typessupports ts ON ts.idtypesupport=s.idtypesupport ORDER BY s.nom");
// Read by number as well. FormShow shows column 2, the name, first because the box completes on
// the start of its text.
const QString kTitres = QStringLiteral(
    "SELECT t.idtitre, t.isrc, t.nom, t.interprete, t.version, COALESCE(p.nom,'') AS nomprojet "
    "FROM titres t LEFT JOIN projets p ON p.idprojet=t.idprojet ORDER BY t.nom, t.isrc");

QComboBox *keyCombo(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setMaxVisibleItems(30);
    return c;
}

// Puts one entry per result row, with the `texts` columns joined by " | " as its text and the
// integer key as its data. Filling an empty box also makes its first entry current, which sends
// Null to setValue for that row; a value meant to last must therefore be set after FormShow.
void fillCombo(QComboBox *combo, const db::ResultSet &rows, int key, const QList<int> &texts)
{
    combo->clear();
    // The blank first entry carries an invalid QVariant, which the editors turn into Null. It lets
    // the user take back a choice.
    combo->addItem(QString(), QVariant());
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList parts;
        for (int c : texts)
            parts << rows.value(r, c).toString();
        combo->addItem(parts.join(QStringLiteral(" | ")), rows.value(r, key).toInt());
    }
}
} // namespace

TFMassSaleChanges::TFMassSaleChanges(db::Connection &connection, const GlobalTables *lookups, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_lookups(lookups)
{
    setObjectName(QStringLiteral("FMassSaleChanges"));
    setWindowTitle(QStringLiteral("Modification de ventes"));
    // The order here is the order on screen and in the SET clause. Each name must match the one
    // used in buildEditors, and each parameter must match the placeholder in its own assignment.
    // The placeholder may differ from the column, as in ppd=:pght and issynchro=:issync.
    m_rows = {
        {QStringLiteral("vgDateVente"), QStringLiteral("Date de vente"),
         QStringLiteral("datevente=:datevente"), QStringLiteral("datevente"), Variant::null()},
        {QStringLiteral("vgSupport"), QStringLiteral("Support"), QStringLiteral("idsupport=:idsupport"),
         QStringLiteral("idsupport"), Variant::null()},
        {QStringLiteral("vgTitre"), QStringLiteral("Titre"), QStringLiteral("idtitre=:idtitre"),
         QStringLiteral("idtitre"), Variant::null()},
        {QStringLiteral("vgPays"), QStringLiteral("Pays"), QStringLiteral("idpays=:idpays"),
         QStringLiteral("idpays"), Variant::null()},
        {QStringLiteral("vgDistributeur"), QStringLiteral("Distributeur"),
         QStringLiteral("iddistributeur=:iddistributeur"), QStringLiteral("iddistributeur"), Variant::null()},
        {QStringLiteral("vgQte"), QStringLiteral("Quantité"), QStringLiteral("qte=:qte"),
         QStringLiteral("qte"), Variant::null()},
        {QStringLiteral("vgStream"), QStringLiteral("Streaming"), QStringLiteral("isstream=:isstream"),
         QStringLiteral("isstream"), Variant::null()},
        {QStringLiteral("vgSynchro"), QStringLiteral("Synchronization"), QStringLiteral("issynchro=:issync"),
         QStringLiteral("issync"), Variant::null()},
        {QStringLiteral("vgSource"), QStringLiteral("Provenance"), QStringLiteral("source=:source"),
         QStringLiteral("source"), Variant::null()},
        {QStringLiteral("vgPGHT"), QStringLiteral("Prix de gros HT"), QStringLiteral("ppd=:pght"),
         QStringLiteral("pght"), Variant::null()},
        {QStringLiteral("vgTypeDistributeur"), QStringLiteral("Type de distributeur"),
         QStringLiteral("idtypedistributeur=:idtypedistributeur"), QStringLiteral("idtypedistributeur"),
         Variant::null()},
        {QStringLiteral("vgCodeClient"), QStringLiteral("Code client"),
         QStringLiteral("codeclient=:codeclient"), QStringLiteral("codeclient"), Variant::null()},
        {QStringLiteral("vgTorS"), QStringLiteral("Titre ou Support"), QStringLiteral("tors=:tors"),
         QStringLiteral("tors"), Variant::null()},
    };

    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    layout->addWidget(m_label);
    m_vg = new QTableWidget(m_rows.size(), 1, this);
    m_vg->setObjectName(QStringLiteral("vg"));
    m_vg->horizontalHeader()->hide();
    m_vg->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < m_rows.size(); ++i)
        m_vg->setVerticalHeaderItem(i, new QTableWidgetItem(m_rows[i].caption));
    layout->addWidget(m_vg);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A sale date typed wrong is refused before anything changes.
        if (ui::checkTypedDate(findChild<ui::DateEdit *>(QStringLiteral("vgDateVente"))))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Comes after the grid and m_rows are ready, since every editor looks up its grid line by row
    // name.
    buildEditors();
    resize(520, 520);
    auto settings = ui::openUserSettings();
    const QRect r = settings->value(kPlacement + QStringLiteral("/geometry")).toRect();
    // With no stored placement the rectangle is invalid and the default size set above stays.
    if (r.isValid())
        setGeometry(r);
}

TFMassSaleChanges::~TFMassSaleChanges() = default;

// An unknown name is ignored without notice. Only the stored value changes; the editor on screen
// keeps what it shows.
void TFMassSaleChanges::setValue(const QString &rowName, const Variant &value)
{
    for (Row &row : m_rows)
        if (row.name == rowName)
            row.value = value;
}

void TFMassSaleChanges::buildEditors()
{
    auto rowOf = [this](const QString &name) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].name == name)
                return i;
        return -1;
    };
    // The row name becomes the widget's object name. FormShow and the date check on "Valider" find
    // the editors by that name.
    auto place = [this, &rowOf](const QString &name, QWidget *editor) {
        editor->setObjectName(name);
        m_vg->setCellWidget(rowOf(name), 0, editor);
    };

    auto *date = new ui::DateEdit(m_vg);
    date->setEmptyAllowed(kNoDate);
    connect(date, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        setValue(QStringLiteral("vgDateVente"),
                 d <= kNoDate ? Variant::null() : Variant::fromDate(datetime::fromDate(d)));
    });
    place(QStringLiteral("vgDateVente"), date);

    for (const char *name : {"vgSupport", "vgTitre", "vgPays", "vgDistributeur", "vgTypeDistributeur"}) {
        QComboBox *combo = keyCombo(m_vg);
        const QString rowName = QString::fromLatin1(name);
        // The blank entry has no data and gives Null; any other entry gives its integer key.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, rowName] {
            const QVariant v = combo->currentData();
            setValue(rowName, v.isValid() ? Variant(v.toInt()) : Variant::null());
        });
        place(rowName, combo);
    }

    auto *qte = new QLineEdit(m_vg);
    qte->setValidator(new QIntValidator(qte));
    // Text that is not a whole number, such as an empty field or a lone "-", counts as a row left
    // empty.
    connect(qte, &QLineEdit::textChanged, this, [this](const QString &t) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        setValue(QStringLiteral("vgQte"), ok ? Variant(v) : Variant::null());
    });
    place(QStringLiteral("vgQte"), qte);

    for (const char *name : {"vgStream", "vgSynchro"}) {
        // Partly checked stands for "leave as it is".
        auto *check = new QCheckBox(m_vg);
        check->setTristate(true);
        check->setCheckState(Qt::PartiallyChecked);
        const QString rowName = QString::fromLatin1(name);
        // Three states map to three values: partly checked gives Null, checked gives true,
        // unchecked gives false.
        connect(check, &QCheckBox::stateChanged, this, [this, rowName](int s) {
            setValue(rowName, s == Qt::PartiallyChecked ? Variant::null() : Variant(s == Qt::Checked));
        });
        place(rowName, check);
    }

    for (const char *name : {"vgSource", "vgCodeClient"}) {
        auto *text = new QLineEdit(m_vg);
        const QString rowName = QString::fromLatin1(name);
        // Clearing the field gives Null, which means "unchanged", so these two columns cannot be
        // blanked from here. Spaces are kept as typed.
        connect(text, &QLineEdit::textChanged, this, [this, rowName](const QString &t) {
            setValue(rowName, t.isEmpty() ? Variant::null() : Variant(t));
        });
        place(rowName, text);
    }

    auto *price = new QLineEdit(m_vg);
    // A decimal comma is accepted: "12,50" becomes "12.50" before parsing. Text that does not
    // parse as money is stored as Null and the row is then skipped.
    connect(price, &QLineEdit::textChanged, this, [this](const QString &t) {
        QString text = t.trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        const auto money = Money::parse(text.toStdString());
        setValue(QStringLiteral("vgPGHT"), money ? Variant(*money) : Variant::null());
    });
    place(QStringLiteral("vgPGHT"), price);

    auto *torsHolder = new QWidget(m_vg);
    auto *torsLayout = new QHBoxLayout(torsHolder);
    torsLayout->setContentsMargins(0, 0, 0, 0);
    auto *tors = new QComboBox(torsHolder);
    tors->setObjectName(QStringLiteral("cbTorS"));
    tors->addItem(QString(), QVariant());
    tors->addItem(QStringLiteral("Titre"), QStringLiteral("T"));
    tors->addItem(QStringLiteral("Support"), QStringLiteral("S"));
    // Only mirrors the box beside it: ticked while the blank entry is chosen, cleared for "T" or
    // "S". It stays disabled because the user never sets it directly.
    auto *isNull = new QCheckBox(QStringLiteral("NULL"), torsHolder);
    isNull->setEnabled(false);
    isNull->setChecked(true);
    torsLayout->addWidget(tors, 1);
    torsLayout->addWidget(new QLabel(QStringLiteral("Null : "), torsHolder));
    torsLayout->addWidget(isNull);
    connect(tors, &QComboBox::currentIndexChanged, this, [this, tors, isNull] {
        const QVariant v = tors->currentData();
        isNull->setChecked(!v.isValid());
        setValue(QStringLiteral("vgTorS"), v.isValid() ? Variant(v.toString()) : Variant::null());
    });
    place(QStringLiteral("vgTorS"), torsHolder);
}

void TFMassSaleChanges::FormShow()
{
    // The lists are loaded once. Showing the dialog again keeps the choices made, which a second
    // fill would reset.
    if (m_opened)
        return;
    m_opened = true;
    auto combo = [this](const QString &name) { return m_vg->findChild<QComboBox *>(name); };
    fillCombo(combo(QStringLiteral("vgSupport")), m_connection.exec(kSupports), 0, {1, 2, 3, 4, 5});
    fillCombo(combo(QStringLiteral("vgTitre")), m_connection.exec(kTitres), 0, {2, 0, 1, 3, 4, 5});
    for (QComboBox *c : {combo(QStringLiteral("vgSupport")), combo(QStringLiteral("vgTitre"))}) {
        // Must come before the completer calls, since a combo box has a completer only while it is
        // editable. NoInsert keeps typed text from becoming an entry without a key.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->completer()->setCompletionMode(QCompleter::PopupCompletion);
        c->completer()->setFilterMode(Qt::MatchStartsWith);
    }
    // Without open lookups these three boxes stay empty and their rows stay Null. The columns are
    // found by name here, not by number.
    if (m_lookups && m_lookups->isOpen()) {
        const db::ResultSet &pays = m_lookups->lookup(QStringLiteral("qPays"));
        fillCombo(combo(QStringLiteral("vgPays")), pays, pays.columnIndex(QStringLiteral("idpays")),
                  {pays.columnIndex(QStringLiteral("pays"))});
        const db::ResultSet &dist = m_lookups->lookup(QStringLiteral("qDistributeurs"));
        fillCombo(combo(QStringLiteral("vgDistributeur")), dist,
                  dist.columnIndex(QStringLiteral("iddistributeur")),
                  {dist.columnIndex(QStringLiteral("nom"))});
        const db::ResultSet &types = m_lookups->lookup(QStringLiteral("qTypeDistributeur"));
        fillCombo(combo(QStringLiteral("vgTypeDistributeur")), types,
                  types.columnIndex(QStringLiteral("idtypedistributeur")),
                  {types.columnIndex(QStringLiteral("libelle"))});
    }
}

void TFMassSaleChanges::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFMassSaleChanges::done(int result)
{
    // Accepting and rejecting a QDialog both end in done, so the placement is kept either way.
    auto settings = ui::openUserSettings();
    settings->setValue(kPlacement + QStringLiteral("/geometry"), geometry());
    QDialog::done(result);
}

void applyMassSaleChanges(db::Connection &connection, const QVector<TFMassSaleChanges::Row> &rows,
                          const QVector<qint64> &keys)
{
    QStringList assignments;
    db::Query q(connection);
    for (const auto &row : rows)
        if (!row.value.isEmptyOrNull())
            assignments << row.assignment;
    // An empty SET clause would not be valid SQL, so this is refused before the database is asked.
    if (assignments.isEmpty())
        throw std::invalid_argument("Aucune valeur à modifier : remplissez au moins une ligne.");
    if (keys.isEmpty())
        throw std::invalid_argument("Aucune ligne de vente sélectionnée.");
    q.setSql(QStringLiteral("UPDATE ventes SET ") + assignments.join(QStringLiteral(", ")) +
             QStringLiteral(" WHERE idvente IN (&idventes) "));
    q.setMacro(QStringLiteral("idventes"), db::SqlFragment::integerList(keys));
    // Uses the same test as the loop that collected the assignments. The two must stay alike, or a
    // placeholder would have no value or a value no placeholder.
    for (const auto &row : rows)
        if (!row.value.isEmptyOrNull())
            q.bind(row.param, row.value);
    q.execute();
}

} // namespace zelmo::entitylists
