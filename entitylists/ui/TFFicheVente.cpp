/*
 * Builds the form for one sales line from two tables of rows, each naming a column, a caption and
 * a kind of editor. The constructor turns every row into a widget, binds it to the dataset
 * m_data->qVEN and files it in m_editors under the column name. The order matters: the lists are
 * read before the drop-downs are bound to them, and the record is opened last, when the editors
 * and the close question are in place. "Valider" posts the edits and closes only if that worked,
 * while "Annuler" drops them and closes.
 */
#include "entitylists/ui/TFFicheVente.h"

#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "entitylists/SaleCardData.h"
#include "entitylists/ui/CardPages.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelmo::entitylists
{

namespace
{

// Decides both the widget and its binding: Check gives a check box, Shown a label the user cannot
// type in, Lookup a drop-down list. The other kinds share a line edit and differ only in how their
// text is bound and formatted.
enum class Edit { Text, Date, Money, Price, Number, Check, Shown, Lookup };

// The field name is at once the dataset column, the widget's object name and the key in m_editors,
// so it must appear once across both tables; a second use would replace the first editor in the
// hash.
struct PropertyRow {
    const char *field;
    const char *caption; // nullptr: the column's name
    Edit edit;
};

// The order here is the order on the form. A Lookup row also needs an entry of the same name in
// the constructor's lookups table, or its list stays unbound, and "datevente" must stay because
// setMainDataset() is given its editor.
const PropertyRow kLineRows[] = {
    {"datevente", "Date vente", Edit::Date},
    {"idsupport", "Support", Edit::Lookup},
    {"idtitre", "Titre", Edit::Lookup},
    {"idpays", "Pays", Edit::Lookup},
    {"iddistributeur", "Distributeur", Edit::Lookup},
    {"qte", "Qté", Edit::Number},
    {"montant", "Montant net", Edit::Money},
    {"isstream", "Stream", Edit::Check},
    {"issynchro", "Synchro", Edit::Check},
    {"source", "Provenance", Edit::Text},
    {"ppd", "Prix de Gros HT", Edit::Price},
    {"idtypedistributeur", "Type de distributeur", Edit::Lookup},
    {"codeclient", "Code client", Edit::Text},
    {"ispub", "Pub", Edit::Check},
    {"drm", nullptr, Edit::Number},
};

// With no caption given, these rows are labelled with the raw column name.
const PropertyRow kImportRows[] = {
    {"country_text", nullptr, Edit::Text},   {"upc", nullptr, Edit::Text},
    {"isrc", nullptr, Edit::Text},           {"ref", nullptr, Edit::Text},
    {"tors", nullptr, Edit::Text},           {"originalamount", nullptr, Edit::Money},
    {"rcode1", nullptr, Edit::Text},         {"rcode1type", nullptr, Edit::Text},
    {"tcode1", nullptr, Edit::Text},         {"tcode1type", nullptr, Edit::Text},
    {"title", nullptr, Edit::Text},          {"artists", nullptr, Edit::Text},
    {"releasetitle", nullptr, Edit::Text},   {"releaseartists", nullptr, Edit::Text},
    {"label", nullptr, Edit::Text},          {"tmpzoneid", nullptr, Edit::Text},
    {"currency", nullptr, Edit::Text},       {"originalppd", nullptr, Edit::Number},
    {"originalsource", nullptr, Edit::Text}, {"idcode", nullptr, Edit::Shown},
    {"rcode2", nullptr, Edit::Text},         {"rcode2type", nullptr, Edit::Text},
    {"rcode3", nullptr, Edit::Text},         {"rcode3type", nullptr, Edit::Text},
    {"date_saisie", nullptr, Edit::Shown},   {"idvente", nullptr, Edit::Shown},
    {"idimport", nullptr, Edit::Shown},
};

// The drop-down lists match what is typed anywhere in their text.
void filterOnContains(QComboBox *combo)
{
    // This has to come first: a combo box that is not editable has no completer, and the calls
    // below would go through a null pointer.
    combo->setEditable(true);
    // Typed text serves to search and is not added to the list as a new item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Typing "ran" therefore finds "France", where the default mode would only match the start of
    // the text.
    combo->completer()->setFilterMode(Qt::MatchContains);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
}

} // namespace

TFFicheVente::TFFicheVente(const CardContext &context, qint64 AIdVente, QWidget *parent)
    : RecordCard(QStringLiteral("FFicheVente"), AIdVente, parent)
{
    setWindowTitle(QStringLiteral("Fiche vente"));
    m_data = new SaleCardData(*context.connection, this);
    // Run before the lookups table is built, since the release and title lists are bound from
    // m_data.
    runCardCommand([this] { m_data->readLists(); });

    auto *ed = new ui::DataEditors(m_data->qVEN, this);
    auto *main = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    auto *bodyLayout = new QVBoxLayout(body);
    scroll->setWidget(body);
    main->addWidget(scroll, 1);

    // Ties each Lookup column to its rows, the key stored in the sale and the text shown. A width
    // of 0 leaves the opened list at its normal width; 500 and 600 make room for long release and
    // title labels.
    const struct {
        const char *field;
        RowSource *rows;
        const char *key;
        const char *text;
        int visibleRows;
        int width;
    } lookups[] = {
        {"idsupport", m_data->qSupports, "idsupport", "libelle", 30, 500},
        {"idtitre", m_data->qTitres, "idtitre", "libelle", 30, 600},
        {"idpays", sharedLookup(context, QStringLiteral("qPays"), this), "idpays", "pays", 20, 0},
        {"iddistributeur", sharedLookup(context, QStringLiteral("qDistributeurs"), this), "iddistributeur",
         "nom", 20, 0},
        {"idtypedistributeur", sharedLookup(context, QStringLiteral("qTypeDistributeur"), this),
         "idtypedistributeur", "libelle", 20, 0},
    };
    // Takes the table by reference to keep its array type, so the loop knows its length and one
    // lambda serves both tables, 15 rows and 27 rows.
    auto addRows = [&](QFormLayout *form, QWidget *owner, const auto &rows) {
        for (const PropertyRow &r : rows) {
            const QString field = QString::fromLatin1(r.field);
            QWidget *editor = nullptr;
            switch (r.edit) {
            case Edit::Lookup: {
                auto *combo = new QComboBox(owner);
                for (const auto &l : lookups) {
                    // Matched by name: for "idtitre" this binds qTitres with 30 visible rows, then
                    // widens the opened list to at least 600 pixels.
                    if (field == QLatin1String(l.field)) {
                        ed->bindLookup(combo, field, l.rows, QString::fromLatin1(l.key),
                                       QString::fromLatin1(l.text), l.visibleRows);
                        if (l.width > 0)
                            combo->view()->setMinimumWidth(l.width);
                    }
                }
                filterOnContains(combo);
                editor = combo;
                break;
            }
            case Edit::Check: {
                auto *check = new QCheckBox(owner);
                ed->bindCheck(check, field);
                editor = check;
                break;
            }
            case Edit::Shown: {
                auto *label = new QLabel(owner);
                ed->bindLabel(label, field);
                editor = label;
                break;
            }
            // Text, Date, Money, Price and Number arrive here and are told apart below.
            default: {
                auto *line = new QLineEdit(owner);
                if (r.edit == Edit::Date)
                    ed->bindDate(line, field);
                else if (r.edit == Edit::Money)
                    ed->bindNumber(line, field, QStringLiteral("# ##0.00"));
                // A price keeps the decimals it is stored with (1,255), at least two.
                else if (r.edit == Edit::Price)
                    ed->bindNumber(line, field, QStringLiteral("# ##0.00######"));
                else if (r.edit == Edit::Number)
                    ed->bindNumber(line, field, QStringLiteral("0.####"));
                else
                    ed->bindText(line, field);
                editor = line;
            }
            }
            editor->setObjectName(field);
            m_editors.insert(field, editor);
            // The captions hold accented letters such as "Qté", hence UTF-8, while the column
            // names are plain ASCII.
            auto *caption = new QLabel(r.caption ? QString::fromUtf8(r.caption) : field, owner);
            // One fixed width for the captions of both forms, which are separate layouts and would
            // otherwise size theirs independently.
            caption->setFixedWidth(160);
            form->addRow(caption, editor);
        }
    };
    auto *lineForm = new QFormLayout;
    bodyLayout->addLayout(lineForm);
    addRows(lineForm, body, kLineRows);
    auto *import = new QGroupBox(QStringLiteral("Données de l'import"), body);
    import->setObjectName(QStringLiteral("GImport"));
    auto *importForm = new QFormLayout(import);
    addRows(importForm, import, kImportRows);
    bodyLayout->addWidget(import);

    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    BAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BAnnuler->setObjectName(QStringLiteral("BAnnuler"));
    BValider = new QPushButton(QStringLiteral("Valider"), this);
    BValider->setObjectName(QStringLiteral("BValider"));
    foot->addWidget(BAnnuler);
    foot->addWidget(BValider);
    main->addLayout(foot);
    connect(BValider, &QPushButton::clicked, this, &TFFicheVente::BValiderClick);
    connect(BAnnuler, &QPushButton::clicked, this, [this] {
        // The edits are given up before close(), so that they are no longer pending when the card
        // closes.
        m_data->qVEN->cancel();
        close();
    });

    // Needs m_editors already filled: value() on a missing name would give a null editor.
    setMainDataset(m_data->qVEN, m_editors.value(QStringLiteral("datevente")));
    addDataset(m_data->qVEN,
               QStringLiteral("Voulez-vous enregistrer les modifications apportées à cette vente ?"));
    runCardCommand([this, AIdVente] { m_data->open(AIdVente); });
    resize(700, 700);
}

void TFFicheVente::BValiderClick()
{
    // A failed post leaves the card open with what was typed, so the user can correct it and try
    // again.
    const bool saved = runCardCommand([this] { m_data->postEdits(); });
    if (saved)
        close();
}

} // namespace zelmo::entitylists
