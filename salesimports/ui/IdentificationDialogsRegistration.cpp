/*
 * Turns two entity list dialogs into the callbacks that the manual matching calls. For each group
 * a dialog is built on the stack, given the group's line, opened on its list, focused on the
 * nearest name and run modally. The dialog's result code and key then become an IdentifyAnswer,
 * which tells the caller whether to link, create, skip or stop. The callbacks hold references to
 * the connection and the code caches, not copies.
 */
#include "salesimports/ui/IdentificationDialogsRegistration.h"

#include "appcore/data/RowSource.h"
#include "appcore/services/CodeCaches.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/TFAskIdentifieSupport.h"
#include "entitylists/ui/TFAskIdentifieTitre.h"
#include "salesimports/ui/MatchIdentification.h"

#include <QTreeView>

namespace zelmo::salesimports
{

namespace
{

QString lineNumber(int number, int count)
{
    return QStringLiteral("%1 / %2").arg(number).arg(count);
}

// Rests the focus where the incremental search would with `text`, and
// scrolls the list so that the focused row stands in the middle.
void focusByPrefix(entitylists::IdentifyDialog &dialog, const QString &text, int maxChars)
{
    ui::GridView *grid = dialog.grid();
    const RowSource *rows = grid->source();
    const int nom = rows ? rows->fieldIndex(QStringLiteral("nom")) : -1;
    // A grid with no source, or a source with no "nom" field, keeps the focus it has.
    if (nom < 0)
        return;
    // Names are gathered in display order, so that the first match is the topmost one on screen
    // and rows that are not visible cannot take the focus.
    const QList<int> visible = grid->visibleSourceRows();
    QStringList names;
    names.reserve(visible.size());
    for (int row : visible)
        names << rows->value(row, nom).toString();
    const int row = focusRowForPrefix(names, text, maxChars);
    if (row < 0)
        return;
    // The match is a position among the visible rows and must be mapped back to a source row: with
    // visible rows 4, 7, 9, position 1 focuses source row 7.
    grid->focusSourceRow(visible[row]);
    grid->view()->scrollTo(grid->view()->currentIndex(), QAbstractItemView::PositionAtCenter);
}

// The key counts for Ok alone: Ok with 42 gives {Link, 42}, and Ok with -1, meaning no row, gives
// Skip. Key 0 still links, as the test is for negative values.
IdentifyAnswer answerOf(int result, qint64 chosen)
{
    using Dialog = entitylists::IdentifyDialog;
    switch (result) {
    case Dialog::Ok:
        return chosen >= 0 ? IdentifyAnswer{IdentifyResult::Link, int(chosen)}
                           : IdentifyAnswer{IdentifyResult::Skip};
    case Dialog::Yes:
        return {IdentifyResult::Create};
    case Dialog::Ignore:
        return {IdentifyResult::Skip};
    default: // "Annuler", Escape and the close box
        return {IdentifyResult::Abort};
    }
}

IdentifyAnswer identifyRelease(db::Connection &connection, CodeCaches &codes, QWidget *owner,
                               const ReleaseGroup &group, int number, int count)
{
    entitylists::TFAskIdentifieSupport dialog(connection, codes, owner);
    // The loop registers the group's codes itself, under the distributor's
    // signature and the import, so that they serve later imports and undo.
    dialog.RegistersCodes = false;
    dialog.showLine(lineNumber(number, count),
                    {group.releasetitle, group.releaseartists, group.upc, group.rcode1type, group.rcode1},
                    group.label);
    // The dialog ignores "Ok" while no row is focused; here it means "Passer".
    dialog.okWithoutRowSkips();
    // The list is opened before the focus is placed, because focusByPrefix searches the rows the
    // grid shows at that moment.
    dialog.openList();
    focusByPrefix(dialog, group.releasetitle, 39);
    const int result = dialog.exec();
    // Resultat is read after Ok alone; the other results pass -1, which answerOf does not look at.
    return answerOf(result, result == entitylists::IdentifyDialog::Ok ? dialog.Resultat : -1);
}

IdentifyAnswer identifyTitle(db::Connection &connection, QWidget *owner, const TitleGroup &group, int number,
                             int count)
{
    entitylists::TFAskIdentifieTitre dialog(connection, owner);
    dialog.showLine(lineNumber(number, count),
                    {group.title, group.artists, group.releasetitle, group.label, group.isrc, group.upc,
                     group.tcode1type, group.tcode1},
                    showSoundcloudButton(group.tcode1type));
    dialog.openList();
    focusByPrefix(dialog, group.title, 9);
    const int result = dialog.exec();
    // The key is read once exec() has returned, while the dialog still exists on the stack. It may
    // be passed for any result, since answerOf uses it for Ok alone.
    return answerOf(result, dialog.focusedKey());
}

} // namespace

void registerIdentificationDialogs(db::Connection &connection, CodeCaches &codes)
{
    registerIdentifySupportDialog(
        [&connection, &codes](QWidget *owner, const ReleaseGroup &group, int number, int count) {
            return identifyRelease(connection, codes, owner, group, number, count);
        });
    registerIdentifyTitreDialog(
        [&connection](QWidget *owner, const TitleGroup &group, int number, int count) {
            return identifyTitle(connection, owner, group, number, count);
        });
}

// When the data module has no CodeCaches service, neither dialog is registered, not even the title
// dialog, which does without the caches.
void registerIdentificationDialogs(TDM &dm)
{
    if (CodeCaches *codes = dm.service<CodeCaches>())
        registerIdentificationDialogs(dm.PgConnection1(), *codes);
}

} // namespace zelmo::salesimports
