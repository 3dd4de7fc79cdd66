#pragma once

#include "salesimports/SalesMatchingLoops.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace zelmo::salesimports
{

// The identification dialogs of the manual matching ("Start manual match",
// "Start titles match"), as the matching window calls them: the dialog is
// created with `owner`, filled from the group ("Ligne" gets "%d / %d" with
// `number` and `count`), shown modally and freed, and its result returned:
//   "Ok" / "Ok + Documenter"  -> {Link, idsupport or idtitre of the focused row}
//   "Créer le support/titre"  -> {Create}
//   "Passer", or Ok while no row is focused -> {Skip}
//   "Annuler", Escape, or the window's close box -> {Abort}
// The release dialog focuses the release whose name shares the longest
// prefix (up to 39 characters) with the release title, the title dialog the
// title sharing up to 9 characters (focusRowForPrefix), centred in the list;
// its "Voir sur Soundcloud" button shows only for a code of type "SCLOUDID".
using IdentifySupportDialog =
    std::function<IdentifyAnswer(QWidget *owner, const ReleaseGroup &group, int number, int count)>;
using IdentifyTitreDialog =
    std::function<IdentifyAnswer(QWidget *owner, const TitleGroup &group, int number, int count)>;

// Set by whoever provides TFAskIdentifieSupport / TFAskIdentifieTitre; until
// then the manual buttons of the matching window stay disabled.
void registerIdentifySupportDialog(IdentifySupportDialog dialog);
void registerIdentifyTitreDialog(IdentifyTitreDialog dialog);
const IdentifySupportDialog &identifySupportDialog();
const IdentifyTitreDialog &identifyTitreDialog();

// The row an incremental search rests on when fed the first 1, 2, 3, ...
// characters of `text` (at most `maxChars`): each prefix moves to the first
// name that starts with it (case ignored) and a prefix no name has leaves
// the focus where it was. -1 when not even the first character is found.
int focusRowForPrefix(const QStringList &names, const QString &text, int maxChars);

// Whether the code field's "Voir sur Soundcloud" button is shown.
bool showSoundcloudButton(const QString &codeType);

} // namespace zelmo::salesimports
