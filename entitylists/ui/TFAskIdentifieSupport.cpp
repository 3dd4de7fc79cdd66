/*
 * Dialog that matches a sales line to an existing release. showLine puts the line's facts into
 * read-only edits, the grid lists the releases of kReleases, and lineFacts reads the facts back
 * from those edits when an Ok button is pressed. BOkClick then registers the line's codes if
 * RegistersCodes is on, stores the chosen key in Resultat and optionally documents the release,
 * all inside one runCardCommand. showLine therefore has to come before Ok, and Resultat is
 * meaningful only after the dialog returned Ok.
 */
#include "entitylists/ui/TFAskIdentifieSupport.h"

#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/CardPages.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace zelmo::entitylists
{

namespace
{

// The categories are gathered per release first, so a release in three categories gives one row
// with "a,b,c" and not three rows with the same idsupport. The text is read with fromLatin1, so
// keep it plain ASCII.
const char *kReleases =
    "WITH cats AS (SELECT l.idsupport, left(string_agg(c.libelle, ',' ORDER BY c.libelle), 200) AS "
    "categories "
    "FROM lienssupportscategories l LEFT JOIN categoriessupports c ON "
    "c.id_categoriesupport=l.idcategoriesupport "
    "GROUP BY l.idsupport) "
    "SELECT s.idsupport, s.nom, s.interprete, s.ref, s.codeean, ts.nom AS typesupp, cats.categories "
    "FROM supports s LEFT JOIN typessupports ts ON ts.idtypesupport=s.idtypesupport "
    "LEFT JOIN cats ON cats.idsupport=s.idsupport ORDER BY upper(s.nom)";

} // namespace

TFAskIdentifieSupport::TFAskIdentifieSupport(db::Connection &connection, CodeCaches &codes, QWidget *parent)
    : IdentifyDialog(connection, QStringLiteral("FAskIdentifieSupport"),
                     QStringLiteral("Identification du support"),
                     QStringLiteral("Ce support doit être identifié"), QStringLiteral("Créer le support"),
                     QString::fromLatin1(kReleases), QStringLiteral("idsupport"), parent),
      m_codes(codes)
{
    auto line = [this](const char *name) {
        QLineEdit *e = namedLineEdit(name, m_group);
        // Read-only edits still let the user select and copy a value.
        e->setReadOnly(true);
        return e;
    };
    ETitre = line("ETitre");
    EArtistes = line("EArtistes");
    ELabel = line("ELabel");
    EEAN = line("EEAN");
    ECodeType = line("ECodeType");
    ECode = line("ECode");
    ENumLigne = line("ENumLigne");
    BUpc = new QPushButton(QStringLiteral("UPC"), m_group);
    BUpc->setObjectName(QStringLiteral("cxButton1"));
    // Otherwise Enter in the dialog could press this button, since Qt makes push buttons in a
    // dialog auto-default.
    BUpc->setAutoDefault(false);
    auto *upcRow = new QHBoxLayout;
    upcRow->addWidget(BUpc);
    upcRow->addWidget(EEAN, 1);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(ECodeType);
    codeRow->addWidget(ECode, 2);
    m_facts->addRow(QStringLiteral("Titre"), ETitre);
    m_facts->addRow(QStringLiteral("Artiste(s)"), EArtistes);
    m_facts->addRow(QStringLiteral("Label"), ELabel);
    m_facts->addRow(QString(), upcRow);
    m_facts->addRow(QStringLiteral("Code"), codeRow);
    m_facts->addRow(QStringLiteral("Ligne"), ENumLigne);
    grid()->setObjectName(QStringLiteral("vSupports"));

    BOkDocument = new QPushButton(QStringLiteral("Ok + Documenter"), m_buttons);
    BOkDocument->setObjectName(QStringLiteral("BOkDocumenter"));
    BOkDocument->setAutoDefault(false);
    // "Ok + Documenter" takes the place of Cancel, and Cancel is added again behind it, so it
    // stays the last button.
    m_buttons->layout()->replaceWidget(BCancel, BOkDocument);
    m_buttons->layout()->addWidget(BCancel);
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(false); });
    connect(BOkDocument, &QPushButton::clicked, this, [this] { BOkClick(true); });
    connect(BUpc, &QPushButton::clicked, this, &TFAskIdentifieSupport::cxButton1Click);
}

// The names must match the column names of kReleases, aliases such as typesupp included.
void TFAskIdentifieSupport::setupColumns()
{
    using Col = ui::GridColumnSetup::Column;
    auto *columns = new ui::GridColumnSetup(grid());
    columns->setColumns({Col{QStringLiteral("nom"), QStringLiteral("Nom")},
                         Col{QStringLiteral("interprete"), QStringLiteral("Interprète")},
                         Col{QStringLiteral("typesupp"), QStringLiteral("Type")},
                         Col{QStringLiteral("ref"), QStringLiteral("Réf")},
                         Col{QStringLiteral("codeean"), QStringLiteral("UPC")},
                         Col{QStringLiteral("categories"), QStringLiteral("Catégories")}});
    columns->setSort(QStringLiteral("nom"));
}

ReleaseLineFacts TFAskIdentifieSupport::lineFacts() const
{
    // Values are matched by position and all are strings, so a changed member order in
    // ReleaseLineFacts would still compile and mix up the facts.
    return {ETitre->text(), EArtistes->text(), EEAN->text(), ECodeType->text(), ECode->text()};
}

void TFAskIdentifieSupport::BOkClick(bool document)
{
    // A negative key means no focused row: nothing is written and the dialog stays open, unless
    // okWithoutRowSkips was called.
    const qint64 idsupport = focusedKey();
    if (idsupport < 0)
        return;
    const ReleaseLineFacts line = lineFacts();
    const bool done = runCardCommand([&] {
        if (RegistersCodes)
            registerIdentifiedRelease(m_codes, idsupport, Sig, line);
        // The key is narrowed to int, so release keys must fit that range. It is set before the
        // release is documented, hence may already be filled when that last step fails.
        Resultat = int(idsupport);
        if (document)
            documentRelease(m_connection, idsupport, line);
    });
    // "this->" is needed because the local variable done hides the dialog's method.
    if (done)
        this->done(Ok);
}

void TFAskIdentifieSupport::cxButton1Click()
{
    filterOn(QStringLiteral("codeean"), EEAN->text());
}

void TFAskIdentifieSupport::showLine(const QString &number, const ReleaseLineFacts &line,
                                     const QString &label)
{
    ENumLigne->setText(number);
    ETitre->setText(line.title);
    EArtistes->setText(line.artists);
    ELabel->setText(label);
    ECodeType->setText(line.codeType);
    ECode->setText(line.code);
    EEAN->setText(line.ean);
}

// Adds a second handler that runs after the constructor's, as Qt calls slots in the order they
// were connected. With no focused row BOkClick returns without doing anything, and this one closes
// with Ignore.
void TFAskIdentifieSupport::okWithoutRowSkips()
{
    for (QPushButton *ok : {BOk, BOkDocument})
        connect(ok, &QPushButton::clicked, this, [this] {
            // After a successful Ok the dialog is already hidden, so the visibility test keeps its
            // result from being replaced by Ignore.
            if (isVisible() && focusedKey() < 0)
                done(Ignore);
        });
}

} // namespace zelmo::entitylists
