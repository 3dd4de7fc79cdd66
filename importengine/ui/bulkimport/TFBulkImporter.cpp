/*
 * Shows a dialog that previews a spreadsheet or delimited text in a read-only grid and sends the
 * file's rows to three callbacks. LoadPreviewGrid fills the grid, with the normalised header names
 * in record 0, and keeps in m_previewOf a key of the inputs it used. bImportClick opens the file
 * afresh and compares that key with the form's current one to decide whether the grid's names go
 * to RunBulkImport. The callbacks have to be set before an import, which DoImport does ahead of
 * exec. Settings are restored by the constructor and saved in done.
 */
#include "importengine/ui/bulkimport/TFBulkImporter.h"

#include "appcore/core/TextRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "importengine/bulkimport/BulkColumnNames.h"
#include "importengine/bulkimport/BulkSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::importengine
{

namespace
{

// Name of grid field 0, which holds the line number; the source columns follow from field 1, so
// source column p is grid field p + 1.
const QString kNumLigne = QStringLiteral("Col_NumLigne");
const QString kSettingsGroup = QStringLiteral("TFBulkImporter");
// The CSV preview looks at the first 201 fields of each line.
constexpr int kCsvPreviewColumns = 201;

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

TFBulkImporter::TFBulkImporter(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FBulkImporter"));
    setWindowTitle(QStringLiteral("Bulk importer"));
    setAcceptDrops(true);
    resize(1000, 700);

    EFilename = new QLineEdit(this);
    EFilename->setMaxLength(255);
    auto *bBrowse = new QToolButton(this);
    bBrowse->setText(QStringLiteral("..."));
    auto *bReload = new QToolButton(this);
    bReload->setText(QStringLiteral("↻"));
    // Editing a field of the form does not reload the grid. Browsing or the reload button does,
    // and previewKey detects a grid that no longer matches the form.
    connect(bBrowse, &QToolButton::clicked, this, &TFBulkImporter::chooseFile);
    connect(bReload, &QToolButton::clicked, this, &TFBulkImporter::LoadPreviewGrid);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(EFilename, 1);
    fileRow->addWidget(bBrowse);
    fileRow->addWidget(bReload);

    EType = new QComboBox(this);
    EType->addItems({QStringLiteral("XLS"), QStringLiteral("CSV"), QStringLiteral("FIX")});
    EHeaderH = new QLineEdit(QStringLiteral("1"), this);
    EDelim = new QLineEdit(this);
    EDelim->setMaxLength(3);
    EDelim->setToolTip(QStringLiteral("Tab=$09"));
    cbUnQuote = new QCheckBox(QStringLiteral("UnQuote"), this);
    EXlsTab = new QComboBox(this);
    // Editable so that a sheet name can be typed before the file has been read and its sheets
    // listed.
    EXlsTab->setEditable(true);
    EMaxLine = new QLineEdit(this);
    EGiveupAfter = new QLineEdit(this);
    EGiveupAfter->setToolTip(
        QStringLiteral("Abandonner après XXX lignes si toujours pas de headers trouvés"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Fichier à importer"), fileRow);
    form->addRow(QStringLiteral("Type"), EType);
    form->addRow(QStringLiteral("Header line number"), EHeaderH);
    form->addRow(QStringLiteral("Délimiteur"), EDelim);
    form->addRow(QString(), cbUnQuote);
    form->addRow(QStringLiteral("XLS tab"), EXlsTab);
    form->addRow(QStringLiteral("EMaxLine"), EMaxLine);
    form->addRow(QStringLiteral("GiveUpAfter"), EGiveupAfter);

    bMakeHeadersUnique = new QPushButton(QStringLiteral("Make headers unique"), this);
    bImport = new QPushButton(QStringLiteral("Import"), this);
    connect(bMakeHeadersUnique, &QPushButton::clicked, this, &TFBulkImporter::MakeHeadersUnique);
    connect(bImport, &QPushButton::clicked, this, &TFBulkImporter::bImportClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bMakeHeadersUnique);
    buttons->addWidget(bImport);
    buttons->addStretch(1);
    LStatus = new QLabel(this);
    LStatus->setWordWrap(true);
    buttons->addWidget(LStatus, 2);

    vtOriginal = new MemoryRowSource({}, this);
    tvOriginal = new ui::GridView(this);
    tvOriginal->setSource(vtOriginal);
    tvOriginal->setReadOnly(true);
    tvOriginal->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvOriginal->view(), &QWidget::customContextMenuRequested, this, &TFBulkImporter::showGridMenu);
    auto *group = new QGroupBox(QStringLiteral("Original"), this);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(tvOriginal);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(group, 1);

    // Comes last because it writes into the widgets created above.
    loadSettings();
}

TFBulkImporter::~TFBulkImporter() = default;

void TFBulkImporter::SetCallbacks(bulk::TBulkImporterStartCallback pcbStart,
                                  bulk::TBulkImporterPostCallback pcbPost,
                                  bulk::TBulkImporterStopCallback pcbStop)
{
    m_callbacks = {std::move(pcbStart), std::move(pcbPost), std::move(pcbStop)};
}

void TFBulkImporter::DoImport(bulk::TBulkImporterStartCallback pcbStart,
                              bulk::TBulkImporterPostCallback pcbPost,
                              bulk::TBulkImporterStopCallback pcbStop)
{
    // The callbacks must be in place before exec, since the Import button can be clicked as soon
    // as the window is up.
    SetCallbacks(std::move(pcbStart), std::move(pcbPost), std::move(pcbStop));
    exec();
}

void TFBulkImporter::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Closing by the title bar, Escape or a button all end here.
void TFBulkImporter::done(int result)
{
    // Saved before the base class hides the dialog, so the geometry stored is that of the window
    // as the user left it.
    saveSettings();
    QDialog::done(result);
}

// Runs at each show event, after the constructor has loaded the settings. The type guessed from a
// remembered file name therefore replaces the remembered type, and an empty line limit becomes
// 300.
void TFBulkImporter::FormShow()
{
    LStatus->clear();
    if (EMaxLine->text().isEmpty())
        EMaxLine->setText(QStringLiteral("300"));
    if (!EFilename->text().isEmpty())
        setTypeFromFileName();
}

void TFBulkImporter::setTypeFromFileName()
{
    // EType is not editable, so a text that is not in its list leaves the current choice as it is.
    EType->setCurrentText(bulk::BulkFileTypeText(bulk::BulkFileTypeFromName(EFilename->text())));
}

// Sets the name and the type that goes with it, but does not load the preview. The cut at 255
// matches the length limit of EFilename.
void TFBulkImporter::SetFileName(const QString &fileName)
{
    EFilename->setText(fileName.left(255));
    setTypeFromFileName();
}

void TFBulkImporter::chooseFile()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), EFilename->text(),
        QStringLiteral("xls/xlsx (*.xls *.xlsx);;txt/asc/csv (*.txt *.csv *.asc);;* (*)"));
    // An empty result means the user cancelled; the file name and the grid stay as they were.
    if (file.isEmpty())
        return;
    EFilename->setText(file);
    LoadPreviewGrid();
}

void TFBulkImporter::dragEnterEvent(QDragEnterEvent *event)
{
    // Any URL is accepted while dragging; whether it is a local file is checked in dropEvent,
    // which uses just the first one.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFBulkImporter::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    SetFileName(urls.first().toLocalFile());
    event->acceptProposedAction();
}

void TFBulkImporter::showError(const QString &message)
{
    // The status line keeps the message readable after the message box has been dismissed.
    LStatus->setText(message);
    userInteraction().showMessage(message, MessageKind::Error);
}

void TFBulkImporter::LoadPreviewGrid()
{
    const QString fileName = EFilename->text();
    // Returns before the grid is cleared, so the old rows stay visible. The emptied name alone
    // makes previewKey differ from m_previewOf, so an import does not take its names from them.
    if (fileName.isEmpty())
        return;
    vtOriginal->setRows({});
    vtOriginal->setFields({});
    // Cleared before anything can fail and set again as the last step of a full load. previewKey
    // contains separators even when its inputs are empty, so it never equals an empty m_previewOf.
    m_previewOf.clear();

    const bulk::BulkSourceOptions options = sourceOptions();
    // An empty or non-numeric limit converts to 0, and a negative one is passed on as 0 as well.
    const int maxLine = EMaxLine->text().trimmed().toInt();
    if (options.type == bulk::BulkFileType::Fix)
        return;

    try {
        bulk::BulkSource source(fileName, options);
        if (options.type == bulk::BulkFileType::Xls) {
            // Clearing the combo box also drops its text, so the typed sheet name is put back
            // afterwards, even if it is not among the sheets listed.
            const QString typed = EXlsTab->currentText();
            EXlsTab->clear();
            EXlsTab->addItems(source.sheetNames());
            EXlsTab->setCurrentText(typed);
        } else if (EDelim->text().isEmpty()) {
            // Fills in the source's delimiter only when none was typed. From then on it counts as
            // the chosen delimiter for later loads and imports, until the field is emptied.
            EDelim->setText(source.delimiterText());
        }

        QVector<QVector<Variant>> records;
        qsizetype columns = 0;
        source.forEachRecord(1, maxLine >= 1 ? maxLine : 0,
                             [&](int number, const std::vector<QStringView> &cells) {
                                 QVector<Variant> record;
                                 record.reserve(qsizetype(cells.size()) + 1);
                                 record << Variant(QString::number(number));
                                 // The cells are views that own no text, so each is copied into a
                                 // string before the record is kept.
                                 for (const QStringView c : cells)
                                     record << Variant(c.toString());
                                 // A sheet shows every used column; a text only the columns
                                 // that hold a value somewhere (the first always stays).
                                 if (options.type == bulk::BulkFileType::Xls)
                                     columns = std::max(columns, qsizetype(cells.size()));
                                 // Searches from the right for the last cell that holds text. With
                                 // the cells "a", "", "c", "" it stops at i = 3, so at least three
                                 // columns are shown and the empty one between them is kept.
                                 for (qsizetype i = qsizetype(cells.size()); i > 0; --i) {
                                     if (!cells[size_t(i - 1)].isEmpty()) {
                                         columns = std::max(columns, i);
                                         break;
                                     }
                                 }
                                 records << record;
                                 return true;
                             });
        if (options.type == bulk::BulkFileType::Csv)
            columns = std::min<qsizetype>(columns, kCsvPreviewColumns);
        columns = std::max<qsizetype>(columns, 1);

        // Record 0 takes the normalised names, while the captions set below are built from the
        // header texts as read. value(p) gives an empty string for columns beyond the end of the
        // header.
        const QStringList headers = source.headerTexts();
        QVector<FieldDef> fields;
        fields << FieldDef{kNumLigne};
        QVector<Variant> names;
        names << Variant(QString());
        for (int p = 0; p < columns; ++p) {
            fields << FieldDef{QStringLiteral("Col_") + SpreadsheetColumnName(p)};
            names << Variant(bulk::NormaliseColumnName(headers.value(p)));
        }
        // Gives every record the same width, plus one for the line number: with 3 columns each
        // gets 4 cells. Short records are padded with empty values and longer ones lose the cells
        // past the limit.
        for (QVector<Variant> &record : records)
            record.resize(columns + 1);
        records.prepend(names);
        vtOriginal->setFields(fields);
        vtOriginal->setRows(records);
        tvOriginal->gridModel()->setCaption(kNumLigne, QString());
        for (int p = 0; p < columns; ++p)
            tvOriginal->gridModel()->setCaption(fields[p + 1].name,
                                                bulk::PreviewColumnCaption(p, headers.value(p)));
        tvOriginal->view()->header()->resizeSections(QHeaderView::ResizeToContents);
        // Taken after the delimiter and sheet fields were updated above. A key built earlier would
        // lack a delimiter filled in by this load and would not match at import.
        m_previewOf = previewKey();
    } catch (const std::exception &e) {
        showError(errorText(e));
    }
}

bulk::BulkSourceOptions TFBulkImporter::sourceOptions() const
{
    bulk::BulkSourceOptions options;
    options.type = bulk::BulkFileTypeFromText(EType->currentText());
    options.headerLine = EHeaderH->text().trimmed().toInt();
    // Taken as typed, because trimming would remove a space or tab used as the delimiter.
    options.delimiter = EDelim->text();
    options.unquote = cbUnQuote->isChecked();
    options.sheetName = EXlsTab->currentText();
    return options;
}

// Identifies the inputs that decide the header names. The line limit is left out because it
// changes how many rows are shown, not which header is read. The null character keeps neighbouring
// fields apart: header line "1" with delimiter "2" differs from "12" with none.
QString TFBulkImporter::previewKey() const
{
    return QStringList({EFilename->text(), EType->currentText(), EHeaderH->text().trimmed(), EDelim->text(),
                        EXlsTab->currentText(), cbUnQuote->isChecked() ? QStringLiteral("1") : QString()})
        .join(QChar(0));
}

// Entry i belongs to source column i, because field 0, the line number, is skipped. The list is
// empty when no preview is loaded.
QStringList TFBulkImporter::headerNames() const
{
    QStringList names;
    if (vtOriginal->rowCount() == 0)
        return names;
    for (int f = 1; f < vtOriginal->fieldCount(); ++f)
        names << vtOriginal->value(0, f).toString();
    return names;
}

void TFBulkImporter::MakeHeadersUnique()
{
    if (vtOriginal->rowCount() == 0)
        return;
    const QStringList unique = bulk::MakeHeadersUnique(headerNames());
    // Changes record 0 of the grid and leaves the captions and the file alone. m_previewOf stays
    // as it is, so the next import with the same inputs uses these names.
    for (int f = 1; f < vtOriginal->fieldCount(); ++f)
        vtOriginal->setValue(0, f, Variant(unique.at(f - 1)));
}

void TFBulkImporter::bImportClick()
{
    const bulk::BulkSourceOptions options = sourceOptions();

    // The whole file is sent, not only the lines of the preview.
    std::unique_ptr<bulk::BulkSource> source;
    try {
        // With the FIX type or no file name, the source gets options that hold nothing but the
        // type; the delimiter, sheet and unquote choices of the form do not reach it.
        source = std::make_unique<bulk::BulkSource>(
            EFilename->text(), options.type == bulk::BulkFileType::Fix || EFilename->text().isEmpty()
                                   ? bulk::BulkSourceOptions{bulk::BulkFileType::Fix}
                                   : options);
    } catch (const std::exception &e) {
        showError(errorText(e));
        // Leaves before the button is disabled, and before RunBulkImport has been called.
        return;
    }
    // The run lets the window process events; a second click must not start
    // another import inside this one.
    bImport->setEnabled(false);
    // The guard enables the button again on each way out, including the return after an exception.
    const auto enableAgain = qScopeGuard([this] { bImport->setEnabled(true); });
    int sent = 0;
    try {
        // The grid's names (perhaps made unique) only when it shows this very
        // file; otherwise the file's own header.
        const QStringList names = m_previewOf == previewKey() ? headerNames() : QStringList();
        sent = bulk::RunBulkImport(this, EFilename->text(), *source, options.headerLine, names, m_callbacks,
                                   [this](int n) {
                                       // Updates the window at 100, 200 and so on, rather than at
                                       // each row. processEvents is what lets clicks through
                                       // during the run, hence the disabled button.
                                       if (n % 100 == 0) {
                                           LStatus->setText(QString::number(n));
                                           QApplication::processEvents();
                                       }
                                   });
    } catch (const std::exception &e) {
        showError(errorText(e));
        // Without this return the success text below would replace the error in the status line.
        return;
    }
    LStatus->setText(QStringLiteral("Import done, %1 line(s)").arg(sent));
}

// The column number is the grid's, so the first source column is 1. Column 0, or a grid without
// records, gives an empty name.
QString TFBulkImporter::FieldDefinitionFor(int gridColumn) const
{
    const QString name = gridColumn >= 1 && vtOriginal->rowCount() > 0
                             ? vtOriginal->value(0, gridColumn).toString()
                             : QString();
    // The name is inserted last, so a "%1" inside a header is not mistaken for a placeholder. It
    // is escaped because it ends up within an XML attribute.
    return QStringLiteral("<field name=\"\" col=\"%1\" ghregex=\"%2\" />")
        .arg(gridColumn)
        .arg(EscapeXmlText(name));
}

void TFBulkImporter::showGridMenu(const QPoint &pos)
{
    // Both entries act on the view's current cell, read before the menu starts its own event loop;
    // pos merely places the menu.
    const QModelIndex index = tvOriginal->view()->currentIndex();
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"));
    QAction *copyDefinition = menu.addAction(QStringLiteral("Copy definition"));
    QAction *chosen = menu.exec(tvOriginal->view()->viewport()->mapToGlobal(pos));
    // A menu closed without a choice returns null, and a grid without a current cell gives an
    // invalid index; in both cases the clipboard is left untouched.
    if (!chosen || !index.isValid())
        return;
    if (chosen == copy)
        QGuiApplication::clipboard()->setText(index.data(Qt::DisplayRole).toString());
    else if (chosen == copyDefinition)
        QGuiApplication::clipboard()->setText(FieldDefinitionFor(index.column()));
}

// The keys must match those in saveSettings. On a first run the header line is 1 and the type XLS,
// while the line limit stays empty until FormShow fills it. The sheet name is not remembered.
void TFBulkImporter::loadSettings()
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    EDelim->setText(settings->value(QStringLiteral("EDelim")).toString());
    EGiveupAfter->setText(settings->value(QStringLiteral("EGiveupAfter")).toString());
    EHeaderH->setText(settings->value(QStringLiteral("EHeaderH"), QStringLiteral("1")).toString());
    EMaxLine->setText(settings->value(QStringLiteral("EMaxLine")).toString());
    EFilename->setText(settings->value(QStringLiteral("EFilename")).toString());
    EType->setCurrentText(settings->value(QStringLiteral("EType"), QStringLiteral("XLS")).toString());
    cbUnQuote->setChecked(settings->value(QStringLiteral("cbUnQuote"), false).toBool());
    // With no stored geometry the byte array is empty and restoreGeometry changes nothing, so the
    // size set in the constructor holds.
    restoreGeometry(settings->value(QStringLiteral("Geometry")).toByteArray());
    settings->endGroup();
}

// Called from done, so the values are stored whether or not an import was run.
void TFBulkImporter::saveSettings() const
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    settings->setValue(QStringLiteral("EDelim"), EDelim->text());
    settings->setValue(QStringLiteral("EGiveupAfter"), EGiveupAfter->text());
    settings->setValue(QStringLiteral("EHeaderH"), EHeaderH->text());
    settings->setValue(QStringLiteral("EMaxLine"), EMaxLine->text());
    settings->setValue(QStringLiteral("EFilename"), EFilename->text());
    settings->setValue(QStringLiteral("EType"), EType->currentText());
    settings->setValue(QStringLiteral("cbUnQuote"), cbUnQuote->isChecked());
    settings->setValue(QStringLiteral("Geometry"), saveGeometry());
    settings->endGroup();
}

} // namespace zelmo::importengine
