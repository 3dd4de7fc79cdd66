#pragma once

#include "importengine/bulkimport/BulkImportRun.h"
#include "importengine/bulkimport/BulkSource.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelmo
{
class MemoryRowSource;
} // namespace zelmo
namespace zelmo::ui
{
class GridView;
} // namespace zelmo::ui

namespace zelmo::importengine
{

// "Bulk importer": reads a workbook sheet or a delimited text into a
// preview grid and hands every row of the file after the header, as one
// JSON object, to the caller's callbacks. It knows nothing of the database.
class TFBulkImporter : public QDialog
{
    Q_OBJECT
public:
    explicit TFBulkImporter(QWidget *parent = nullptr);
    ~TFBulkImporter() override;

    // Keeps the callbacks and shows the window modally until the user closes it.
    void DoImport(bulk::TBulkImporterStartCallback pcbStart, bulk::TBulkImporterPostCallback pcbPost,
                  bulk::TBulkImporterStopCallback pcbStop);

    // The window's actions, public for the tests.
    void SetCallbacks(bulk::TBulkImporterStartCallback pcbStart, bulk::TBulkImporterPostCallback pcbPost,
                      bulk::TBulkImporterStopCallback pcbStop);
    void FormShow();
    void LoadPreviewGrid();
    void MakeHeadersUnique();
    void bImportClick();
    void SetFileName(const QString &fileName);
    // The text "Copy definition" puts on the clipboard for a grid column
    // (0 is the line number column).
    QString FieldDefinitionFor(int gridColumn) const;

    QLineEdit *EFilename = nullptr;
    QComboBox *EType = nullptr;
    QLineEdit *EHeaderH = nullptr;
    QLineEdit *EDelim = nullptr;
    QCheckBox *cbUnQuote = nullptr;
    QComboBox *EXlsTab = nullptr;
    QLineEdit *EMaxLine = nullptr;
    QLineEdit *EGiveupAfter = nullptr;
    QLabel *LStatus = nullptr;
    QPushButton *bMakeHeadersUnique = nullptr;
    QPushButton *bImport = nullptr;
    ui::GridView *tvOriginal = nullptr;
    MemoryRowSource *vtOriginal = nullptr;

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void chooseFile();
    void showGridMenu(const QPoint &pos);
    void loadSettings();
    void saveSettings() const;
    void setTypeFromFileName();
    void showError(const QString &message);
    bulk::BulkSourceOptions sourceOptions() const;
    // Record 0's names of the source columns (without Col_NumLigne).
    QStringList headerNames() const;

    // What the preview grid was loaded from; empty when it shows nothing.
    QString previewKey() const;
    QString m_previewOf;

    bulk::BulkImporterCallbacks m_callbacks;
};

} // namespace zelmo::importengine
