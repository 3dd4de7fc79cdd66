/*
 * Lists the codes learned for titles or for releases, and lets the user delete one, export the
 * list or open the matching card. One class serves both kinds: m_kind chooses the query, the
 * captions and the key field, while the two small classes at the end supply the kind, the form
 * name and the window title. The grid stays empty until BSearchClick loads qCorresp; the delete
 * and double-click handlers then read their keys from that source at the grid's focused row.
 * Failures in these actions end as a message, with the window still open.
 */
#include "salesimports/ui/TFGestionCorrespondances.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/widgets/ExportGridToExcel.h"
#include "appcore/ui/widgets/GridFilterModel.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "salesimports/ui/MatchingWindowPlacement.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::salesimports
{

namespace
{

// Pairs a field of the result with the heading shown for it. Field names are plain ASCII, but
// captions hold accents and must be decoded as UTF-8.
struct Column {
    const char *field;
    const char *caption;
};

// Band by band: the code, what the statements said, the catalogue entry.
const Column kTitleColumns[] = {
    {"created", "created"},  {"idcode", "idCode"}, {"provider", "Provider"}, {"code", "Code"},
    {"title", "Title"},      {"artist", "Artist"}, {"nom", "Nom"},           {"interprete", "Interprète"},
    {"nomprojet", "Projet"}, {"isrc", "ISRC"}};
// Differs from the titles' table in its last entry only: a release shows its `ref` where a title
// shows its `isrc`.
const Column kReleaseColumns[] = {
    {"created", "created"},  {"idcode", "idCode"}, {"provider", "Provider"}, {"code", "Code"},
    {"title", "Title"},      {"artist", "Artist"}, {"nom", "Nom"},           {"interprete", "Interprète"},
    {"nomprojet", "Projet"}, {"ref", "Réf"}};

} // namespace

// `formName` becomes the object name and the settings key of the placement, so each kind of window
// needs its own. The constructor runs no query; it only builds the widgets and connects them.
TFGestionCorrespondancesCodes::TFGestionCorrespondancesCodes(db::Connection &connection,
                                                             CorrespondenceKind kind, const QString &formName,
                                                             QWidget *parent)
    : QWidget(parent), m_connection(connection), m_kind(kind), m_formName(formName)
{
    setObjectName(formName);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *filter = new QGroupBox(QStringLiteral("Filtrage"), this);
    auto *help =
        new QLabel(QStringLiteral("Pour limiter la liste à une signature particulière, indiquez-la ici ou "
                                  "laissez ce champ vide si vous souhaitez voir toutes les correspondances."),
                   filter);
    help->setWordWrap(true);
    eSignature = new QLineEdit(filter);
    eSignature->setObjectName(QStringLiteral("eSignature"));
    eSignature->setMaxLength(10);
    bSearch = new QPushButton(QStringLiteral("Rechercher"), filter);
    bSearch->setObjectName(QStringLiteral("bSearch"));
    bSearch->setDefault(true);
    bSupprimer = new QPushButton(QStringLiteral("Supprimer"), filter);
    bSupprimer->setObjectName(QStringLiteral("bSupprimer"));
    bSupprimer->setToolTip(QStringLiteral("Supprimer la correspondance sélectionnée"));
    bExportExcel = new QPushButton(QStringLiteral("Export Excel"), filter);
    bExportExcel->setObjectName(QStringLiteral("bExportExcel"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Signature"), filter));
    row->addWidget(eSignature);
    row->addWidget(bSearch);
    row->addWidget(bSupprimer);
    row->addWidget(bExportExcel);
    row->addStretch();
    auto *filterLayout = new QVBoxLayout(filter);
    filterLayout->addWidget(help);
    filterLayout->addLayout(row);

    vCorresp = new ui::GridView(this);
    vCorresp->setObjectName(kind == CorrespondenceKind::Titles ? QStringLiteral("vCorrespTitres")
                                                               : QStringLiteral("vCorrespSupports"));
    vCorresp->setReadOnly(true);
    vCorresp->setFilterRowVisible(true);
    vCorresp->setFilterDelay(300);
    // Unlike the releases' list, the titles' filter row tells case apart.
    if (kind == CorrespondenceKind::Titles)
        vCorresp->filterModel()->setFilterCaseSensitivity(Qt::CaseSensitive);
    qCorresp = new ResultRowSource(this);
    vCorresp->setSource(qCorresp);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(vCorresp, 1);

    // The signature is typed in upper case, as providers are stored.
    connect(eSignature, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText moves the cursor to the end, so its position is put back afterwards. Typing "b"
        // between the letters of "AC" gives "AbC" with the cursor at 2; setText("ABC") moves it to
        // 3, and the last line returns it to 2. setText does not emit textEdited, so this handler
        // does not call itself.
        const int cursor = eSignature->cursorPosition();
        eSignature->setText(text.toUpper());
        eSignature->setCursorPosition(cursor);
    });
    // Enter needs its own connection: a default button reacts to it only inside a QDialog, and
    // this window is a plain QWidget.
    connect(eSignature, &QLineEdit::returnPressed, this, &TFGestionCorrespondancesCodes::BSearchClick);
    connect(bSearch, &QPushButton::clicked, this, &TFGestionCorrespondancesCodes::BSearchClick);
    connect(bSupprimer, &QPushButton::clicked, this, &TFGestionCorrespondancesCodes::BSupprimerClick);
    connect(bExportExcel, &QPushButton::clicked, this, &TFGestionCorrespondancesCodes::BExportExcelClick);
    connect(vCorresp, &ui::GridView::cellDoubleClicked, this, [this](int, int) { vCorrespDblClick(); });
    // Keeps the delete button in step with the focus as the user moves through the grid.
    connect(vCorresp, &ui::GridView::currentSourceRowChanged, this, [this](int) { updateButtons(); });
    // Held in a replaceable function so that an export can run without a dialog on screen.
    askFileName = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Nom du fichier à créer"), QString(),
                                            QStringLiteral("Classeur Excel (*.xlsx)"));
    };
    // No rows are loaded yet, so there is no row to delete and the button starts disabled.
    updateButtons();
}

void TFGestionCorrespondancesCodes::updateButtons()
{
    // Row 0 is a valid row; a negative number means that none is focused.
    bSupprimer->setEnabled(vCorresp->focusedSourceRow() >= 0);
}

void TFGestionCorrespondancesCodes::BSearchClick()
{
    try {
        // An empty signature asks for the whole list. If the read throws, setResult is not reached
        // and the previous rows remain, along with their captions.
        qCorresp->setResult(readCorrespondenceCodes(m_connection, m_kind, eSignature->text()));
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return;
    }
    // The two tables are separate arrays, so the choice is reduced to a pair of pointers and one
    // loop serves both kinds.
    const bool titles = m_kind == CorrespondenceKind::Titles;
    const Column *begin = titles ? std::begin(kTitleColumns) : std::begin(kReleaseColumns);
    const Column *end = titles ? std::end(kTitleColumns) : std::end(kReleaseColumns);
    for (const Column *c = begin; c != end; ++c)
        vCorresp->gridModel()->setCaption(QLatin1String(c->field), QString::fromUtf8(c->caption));
    // These fields are hidden from the user but stay in qCorresp, where vCorrespDblClick reads
    // `idtitre` or `idsupport`. The list covers both kinds of window, hence the test that the
    // current result has the field.
    for (const char *hidden : {"idtitre", "codetype", "idsupport"})
        if (qCorresp->fieldIndex(QLatin1String(hidden)) >= 0)
            vCorresp->setColumnHidden(QLatin1String(hidden), true);
    // Loading a new result can change which row is focused, or leave none, so the button is
    // brought up to date here as well.
    updateButtons();
}

void TFGestionCorrespondancesCodes::BSupprimerClick()
{
    // This is an index into qCorresp, not a position on screen, so it can be passed to value()
    // whatever the filter row hides. It is checked again here because the method is public and can
    // be called without the button.
    const int row = vCorresp->focusedSourceRow();
    if (row < 0)
        return;
    if (userInteraction().ask(QStringLiteral("Supprimer la correspondance sélectionnée ?"),
                              Buttons::YesCancel) != Answer::Yes)
        return;
    try {
        deleteCorrespondenceCode(m_connection, qCorresp->value(row, QStringLiteral("idcode")).toInt());
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFGestionCorrespondancesCodes::BExportExcelClick()
{
    // A missing function counts as a cancelled dialog: both give an empty name, and nothing is
    // written.
    const QString file = askFileName ? askFileName() : QString();
    if (file.isEmpty())
        return;
    try {
        // The grid is passed rather than qCorresp, as the export follows the rows left by the
        // filter.
        ui::ExportGridToExcel(file, *vCorresp);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFGestionCorrespondancesCodes::vCorrespDblClick()
{
    const int row = vCorresp->focusedSourceRow();
    if (row < 0)
        return;
    // The same name does two jobs: it picks the value to read from the row and tells
    // OpenCardForField which kind of card that value belongs to.
    const QString key =
        m_kind == CorrespondenceKind::Titles ? QStringLiteral("idtitre") : QStringLiteral("idsupport");
    try {
        OpenCardForField(key, qCorresp->value(row, key));
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFGestionCorrespondancesCodes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show restores the placement, so hiding and showing the window again leaves it
    // where the user put it.
    if (!m_placed) {
        m_placed = true;
        restoreMatchingWindowPlacement(this, m_formName);
    }
}

void TFGestionCorrespondancesCodes::closeEvent(QCloseEvent *event)
{
    // Saved while the window still exists: with WA_DeleteOnClose set, accepting the close leads to
    // its deletion.
    saveMatchingWindowPlacement(this, m_formName);
    event->accept();
}

TFGestionCorrespondancesTitres::TFGestionCorrespondancesTitres(db::Connection &connection, QWidget *parent)
    : TFGestionCorrespondancesCodes(connection, CorrespondenceKind::Titles,
                                    QStringLiteral("FGestionCorrespondancesTitres"), parent)
{
    setWindowTitle(QStringLiteral("Gestion des correspondances de titres"));
}

TFGestionCorrespondancesSupports::TFGestionCorrespondancesSupports(db::Connection &connection,
                                                                   QWidget *parent)
    : TFGestionCorrespondancesCodes(connection, CorrespondenceKind::Releases,
                                    QStringLiteral("FGestionCorrespondancesSupports"), parent)
{
    setWindowTitle(QStringLiteral("Gestion des correspondances de supports"));
}

} // namespace zelmo::salesimports
