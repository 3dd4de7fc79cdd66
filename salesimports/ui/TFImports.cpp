/*
 * Shows the list of imports in a grid and lets the user undo, lock, revalue, redate, open or
 * export them. Each action reads the focused or selected rows, turns them into import ids through
 * importAt() and hands these to functions that work on the database connection. Actions that
 * change data then call Refresh(), which runs the query again and puts focus and selection back by
 * id. The dialogs are kept apart from the apply methods, which carry out the change and can be
 * called without a dialog.
 */
#include "salesimports/ui/TFImports.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/data/Summary.h"
#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/export/QelExporter.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/ui/dialogs/TDMGlyphs.h"
#include "appcore/ui/dialogs/TFAskAmount.h"
#include "appcore/ui/dialogs/TFAskDate.h"
#include "appcore/ui/widgets/ExportGridToExcel.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "salesimports/ImportsList.h"
#include "salesimports/ui/MatchSalesOpener.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::salesimports
{

namespace
{

// Reads the message as UTF-8, so accented letters come through intact when the exception text is
// encoded that way.
QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The database-wait cursor while a few statements run.
struct WaitCursor {
    // Qt stacks override cursors, so each push needs exactly one pop. The destructor guarantees it
    // even when a statement throws, and because the guard is declared inside the try block, the
    // normal cursor is back before the catch block shows its message.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Adds .xlsx only when the last path component has no dot. "ventes" becomes "ventes.xlsx" and
// "ventes.xls" stays as it is, while "dossier.v2/ventes" still gets the extension because the
// folder's dot isn't looked at.
QString importsExportFileName(const QString &chosen)
{
    return QFileInfo(chosen).fileName().contains(QLatin1Char('.')) ? chosen
                                                                   : chosen + QStringLiteral(".xlsx");
}

TFImports::TFImports(db::Connection &connection, QWidget *parent) : QWidget(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("FImports"));
    setWindowTitle(QStringLiteral("Liste des imports"));
    // Closing the window deletes it, so it must be created with new and not be used through a kept
    // pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);

    toolBar = new QToolBar(this);
    aActualiser = toolBar->addAction(QStringLiteral("Actualiser"), this, [this] { Refresh(); });
    aDesimporter = toolBar->addAction(QStringLiteral("Désimporter"), this, [this] { DesimporterClick(); });
    aVerrouiller =
        toolBar->addAction(QStringLiteral("(dé)Verrouiller"), this, [this] { VerrouillerClick(); });
    aContreValeur =
        toolBar->addAction(QStringLiteral("Changer la contre-valeur"), this, [this] { ContreValeurClick(); });
    aCorrespondances =
        toolBar->addAction(QStringLiteral("Correspondances"), this, [this] { CorrespondancesClick(); });
    aExporter = toolBar->addAction(QStringLiteral("Exporter la liste"), this, [this] { ExporterClick(); });

    VImports = new ui::GridView(this);
    VImports->setObjectName(QStringLiteral("VImports"));
    VImports->setReadOnly(true);
    VImports->setMultiSelect(true);
    // Still empty and not yet attached to the grid; the first Refresh() does both.
    m_qImports = new ResultRowSource(this);

    gridMenu = new QMenu(this);
    // The same QAction sits in the toolbar and in the menu, so enabling or disabling it acts on
    // both places.
    gridMenu->addAction(aContreValeur);
    aDateVentes = gridMenu->addAction(QStringLiteral("Modifier la date des ventes"), this,
                                      [this] { DateVentesClick(); });
    aDateOrigine = gridMenu->addAction(QStringLiteral("Modifier la date d'origine"), this,
                                       [this] { DateOrigineClick(); });
    // With this policy the view emits customContextMenuRequested instead of handling the menu
    // itself. For a scroll area the position is relative to the viewport, hence the mapping
    // through viewport() below.
    VImports->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VImports->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { gridMenu->popup(VImports->view()->viewport()->mapToGlobal(pos)); });
    // The cell coordinates are dropped because CorrespondancesClick() works from the focused row.
    connect(VImports, &ui::GridView::cellDoubleClicked, this, [this](int, int) { CorrespondancesClick(); });
    connect(VImports, &ui::GridView::currentSourceRowChanged, this, [this](int) { UpdateActions(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(VImports);

    // Has to come after the grid, the source and the actions exist, since Refresh() fills the
    // first two and ends by setting the state of aDesimporter.
    Refresh();
    resize(1000, 500);
}

// Reloads the list while keeping the user's place. Ids are remembered rather than row numbers
// because rows can shift: if import 12 was on row 0 and a new import now precedes it, the loop
// finds 12 on row 1 and focuses that. Ids that are gone from the new result are simply not
// reselected.
void TFImports::Refresh()
{
    const int focused = importAt(VImports->focusedSourceRow());
    // On the first call there are no rows yet, so the selection isn't asked for.
    const QList<int> selected = m_qImports->rowCount() > 0 ? selectedImports() : QList<int>();
    m_qImports->setResult(m_connection.exec(importsListSql()));
    // True only on the first load. Captions, formats, rules and footer are set once, and later
    // loads just replace the result inside the same source.
    if (VImports->source() != m_qImports) {
        VImports->setSource(m_qImports);
        ui::GridModel *model = VImports->gridModel();
        const struct {
            const char *field;
            const char *caption;
        } captions[] = {{"idimport", "N°"},
                        {"islocked", "Verrou"},
                        {"dateimport", "Date"},
                        {"datevente", "Date ventes"},
                        {"type", "Type"},
                        {"subtype", "Sous-type"},
                        {"iddistributeur", "N° distributeur"},
                        {"nomdistributeur", "Nom distributeur"},
                        {"filename", "Fichier"},
                        {"status", "État"},
                        {"mnt", "Montant"},
                        {"orimnt", "Montant original"}};
        // The captions are narrow literals with accented letters, so they are decoded as UTF-8.
        for (const auto &c : captions)
            model->setCaption(QString::fromUtf8(c.field), QString::fromUtf8(c.caption));
        model->setDisplayFormat(QStringLiteral("mnt"), QStringLiteral("# ### ##0.00"));
        model->setDisplayFormat(QStringLiteral("orimnt"), QStringLiteral("# ### ##0.00"));
        // The lock picture for a locked import, nothing for an unlocked one
        // (a Boolean column would otherwise show a check box).
        model->setPictureRule(QStringLiteral("islocked"), [](const Variant &locked) {
            return !locked.isEmptyOrNull() && locked.toBool() ? glyph(TDMGlyphs::Locked) : QIcon();
        });
        model->setHint(QStringLiteral("islocked"), QStringLiteral("Verrouillé"));
        // The status is tested before the lock, so an import that isn't complete shows the error
        // style even when it is locked. The rule reads the source at drawing time and therefore
        // follows each new result.
        model->setStyleRule([this](int row, int) {
            if (status(row) != kImportStatusComplete)
                return ui::TextStyle::GridError;
            return isLocked(row) ? ui::TextStyle::Grise : ui::TextStyle::None;
        });
        VImports->setColumnHidden(QStringLiteral("lockeddate"), true);
        // As wide as its caption, which names the column of lock pictures.
        const int lockColumn = model->columnOf(QStringLiteral("islocked"));
        // At least 28 pixels: a caption needing 20 gives 28, one needing 45 gives 45.
        VImports->setColumnWidth(QStringLiteral("islocked"),
                                 qMax(28, VImports->view()->header()->sectionSizeHint(lockColumn)));
        VImports->setFooterVisible(true);
        VImports->setFooterSummary(QStringLiteral("mnt"), SummaryKind::Sum);
        VImports->setFooterSummary(QStringLiteral("orimnt"), SummaryKind::Sum);
    }
    // Runs on every refresh, so Qt::UniqueConnection keeps UpdateActions from being connected
    // several times. That flag works with a member function pointer but not with a lambda.
    if (QItemSelectionModel *selection = VImports->view()->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, &TFImports::UpdateActions,
                Qt::UniqueConnection);
    // The same imports stay focused and selected.
    QList<int> reselect;
    for (int row = 0; row < m_qImports->rowCount(); ++row) {
        const int id = importAt(row);
        if (focused > 0 && id == focused)
            VImports->focusSourceRow(row);
        if (selected.contains(id))
            reselect << row;
    }
    // Applied in one call after the loop, once the focus has been restored.
    if (!reselect.isEmpty())
        VImports->selectSourceRows(reselect);
    // Called explicitly because a reload can change the lock or type of a row without any focus or
    // selection signal.
    UpdateActions();
}

// Gives -1 when the row is outside the result, which covers "no focused row" and an empty list.
// Callers test for it instead of checking the row first.
int TFImports::importAt(int row) const
{
    if (row < 0 || row >= m_qImports->rowCount())
        return -1;
    return m_qImports->value(row, m_qImports->result().columnIndex(QStringLiteral("idimport"))).toInt();
}

// Unlike importAt(), this doesn't check the row, so callers must pass one that exists. The column
// is looked up by name, which leaves the query free to reorder its columns but not to rename them.
bool TFImports::isLocked(int row) const
{
    return m_qImports->value(row, m_qImports->result().columnIndex(QStringLiteral("islocked"))).toBool();
}

QString TFImports::status(int row) const
{
    return m_qImports->value(row, m_qImports->result().columnIndex(QStringLiteral("status"))).toString();
}

// These are row numbers of m_qImports, not positions on screen, so they can go straight to
// importAt() and isLocked().
QList<int> TFImports::selectedRows() const
{
    return VImports->selectedSourceRows();
}

// Ids come out in the order of the selected rows. They stay meaningful after a reload, whereas row
// numbers don't.
QList<int> TFImports::selectedImports() const
{
    QList<int> ids;
    for (int row : selectedRows())
        ids << importAt(row);
    return ids;
}

// Undoing is offered for a single unlocked import of type VENTES. The row tests come first so that
// && stops before isLocked() or value() is reached with row -1. A selection of zero rows also
// passes, since the action works on the focused row.
void TFImports::UpdateActions()
{
    const int row = VImports->focusedSourceRow();
    aDesimporter->setEnabled(
        m_qImports->rowCount() > 0 && row >= 0 && selectedRows().size() < 2 && !isLocked(row) &&
        m_qImports->value(row, m_qImports->result().columnIndex(QStringLiteral("type"))).toString() ==
            QLatin1String("VENTES"));
}

void TFImports::DesimporterClick()
{
    // Recomputes the state first, so the enabled flag serves as the precondition check even when
    // this method is called other than through the action.
    UpdateActions();
    if (!aDesimporter->isEnabled())
        return;
    const int id = importAt(VImports->focusedSourceRow());
    // Any answer but Yes leaves everything untouched, and Cancel is the default button.
    if (userInteraction().ask(
            QStringLiteral(
                "Êtes-vous sûr(e) de vouloir supprimer les lignes de ventes ajoutées lors de cet import ?"),
            Buttons::YesCancelDefaultCancel) != Answer::Yes)
        return;
    try {
        WaitCursor wait;
        unimportSales(m_connection, id);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QStringLiteral("Erreur: %1").arg(errorText(e)), MessageKind::Error);
    }
    // Reached after a failure as well, so the grid shows what the database now holds.
    Refresh();
}

void TFImports::VerrouillerClick()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    try {
        // Each row is passed with its own lock state as last loaded, so a mixed selection isn't
        // treated as one state. The grid is reloaded only after the loop, which keeps the
        // collected row numbers valid throughout.
        for (int row : rows)
            ToggleLockRow(m_connection, importAt(row), isLocked(row));
    } catch (const std::exception &e) {
        // Rows already switched stay switched.
        userInteraction().showMessage(QStringLiteral("Erreur: %1").arg(errorText(e)), MessageKind::Error);
    }
    Refresh();
}

void TFImports::ContreValeurClick()
{
    // Checked before the dialog opens, so the user isn't asked for an amount that can't be
    // applied.
    if (selectedRows().size() != 1) {
        userInteraction().showMessage(QStringLiteral("SelectedRecordCount <> 1"), MessageKind::Error);
        return;
    }
    TFAskAmount dialog(this);
    dialog.setWindowTitle(QStringLiteral("Changer le montant"));
    dialog.l1->setText(QStringLiteral("Indiquez la nouvelle contre valeur à associer ces ventes"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog can be accepted without yielding an amount; nothing is changed then.
    const std::optional<Money> amount = dialog.amount();
    if (!amount)
        return;
    applyCounterValue(*amount);
}

void TFImports::applyCounterValue(Money amount)
{
    const QList<int> ids = selectedImports();
    // Repeated here because this method can be called without going through ContreValeurClick().
    if (ids.size() != 1) {
        userInteraction().showMessage(QStringLiteral("SelectedRecordCount <> 1"), MessageKind::Error);
        return;
    }
    try {
        // There are two ways to fail: false means the change was refused because the original
        // amount is zero, and an exception is reported with its own text. Both leave without
        // reloading the grid.
        if (!changeCounterValue(m_connection, ids.first(), amount)) {
            userInteraction().showMessage(
                QStringLiteral("Le montant original est nul, opération impossible."), MessageKind::Error);
            return;
        }
    } catch (const std::exception &e) {
        userInteraction().showMessage(QStringLiteral("Erreur: %1").arg(errorText(e)), MessageKind::Error);
        return;
    }
    Refresh();
}

// Acts on the focused row, not the selection, so it opens one import even when several are
// selected. With no focused row importAt() gives -1 and nothing happens.
void TFImports::CorrespondancesClick()
{
    const int id = importAt(VImports->focusedSourceRow());
    if (id < 0)
        return;
    try {
        if (!openMatchSales(this, id))
            userInteraction().showMessage(QStringLiteral("Disponible dans une prochaine version"));
    } catch (const std::exception &e) {
        userInteraction().showMessage(QStringLiteral("Erreur: %1").arg(errorText(e)), MessageKind::Error);
    }
}

void TFImports::ExporterClick()
{
    const QString chosen =
        QFileDialog::getSaveFileName(this, QString(), startupValues().WorkingDir,
                                     QStringLiteral("Fichiers Excel (*.xlsx);;Tous les fichiers (*)"));
    // An empty name means the file dialog was cancelled.
    if (chosen.isEmpty())
        return;
    try {
        exportList(chosen);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QStringLiteral("Erreur: %1").arg(errorText(e)), MessageKind::Error);
    }
}

// Returns the name actually written, which may have gained .xlsx. Errors aren't caught here but go
// to the caller, where ExporterClick() turns them into a message; the toast is therefore shown
// only when saving didn't throw.
QString TFImports::exportList(const QString &fileName)
{
    TQelExporter writer;
    writer.FWantExcel = true;
    writer.FFileName = importsExportFileName(fileName);
    // Every row, whatever the filter row or the grouping shows.
    VImports->clearFilters();
    ui::WriteGridToExporter(writer, *VImports);
    writer.SaveFile();
    userInteraction().toast(
        QStringLiteral("Liste des imports"),
        QStringLiteral("La liste a été exportée vers le fichier %1").arg(writer.FFileName));
    return writer.FFileName;
}

void TFImports::DateVentesClick()
{
    TFAskDate dialog(this);
    dialog.setWindowTitle(QStringLiteral("Changer la date des ventes"));
    dialog.l1->setText(QStringLiteral("Indiquez la nouvelle date à laquelle associer ces ventes"));
    // The selection is read by applySalesDate() once the dialog has been accepted, so cancelling
    // changes nothing.
    if (dialog.exec() == QDialog::Accepted)
        applySalesDate(dialog.EDate->date());
}

void TFImports::DateOrigineClick()
{
    TFAskDate dialog(this);
    dialog.setWindowTitle(QStringLiteral("Changer la date d'origine des ventes"));
    dialog.l1->setText(QStringLiteral("Indiquez la nouvelle date d'origine de ces ventes"));
    if (dialog.exec() == QDialog::Accepted)
        applyOriginDate(dialog.EDate->date());
}

// Gives all selected imports the same date in one call, where the counter value takes exactly one
// import. An empty selection is ignored without a message. On an error the method returns before
// Refresh(), so the grid keeps the rows it had.
void TFImports::applySalesDate(const QDate &date)
{
    const QList<int> ids = selectedImports();
    if (ids.isEmpty())
        return;
    try {
        WaitCursor wait;
        changeSalesDate(m_connection, ids, date);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QStringLiteral("Erreur: %1").arg(errorText(e)), MessageKind::Error);
        return;
    }
    Refresh();
}

// Follows the same steps as applySalesDate() but changes the origin date; the wait cursor is gone
// before Refresh() reloads the list.
void TFImports::applyOriginDate(const QDate &date)
{
    const QList<int> ids = selectedImports();
    if (ids.isEmpty())
        return;
    try {
        WaitCursor wait;
        changeOriginDate(m_connection, ids, date);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QStringLiteral("Erreur: %1").arg(errorText(e)), MessageKind::Error);
        return;
    }
    Refresh();
}

} // namespace zelmo::salesimports
