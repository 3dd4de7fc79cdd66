#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace zelmo::ui
{

class MdiArea;
class RecordCard;

// Makes `create` the opener of a key column's record card (see
// OpenCardForField): each call opens a new window, built with the record's
// key and added to the area. The area must outlive the registration.
void registerCardWindow(const QString &keyColumn, MdiArea &area, std::function<QWidget *(int key)> create);

// The area record cards open in, asked at each opening (the main window's,
// which does not exist yet when the subsystems register their cards).
using CardArea = std::function<MdiArea *()>;

// Registers both openers of a key column's record card: the card of a key
// (OpenCardForField) and the card of a new record (OpenNewCard: made with
// -1, then startNewRecord with the presets). Every call makes a new window,
// an MDI child of the area, shown and activated; without an area the card
// shows as a window of its own. A key whose record does not exist opens
// nothing: "<noun> <key> introuvable" is shown instead (`noun` is what the
// card calls its record: "Titre", "Contrat", ...), since a blank card would
// save its edits as another record.
void registerRecordCardWindows(const QString &keyColumn, const QString &noun, CardArea area,
                               std::function<RecordCard *(int key)> create);

// The card of `key` made by `create`, or nothing when its main record does
// not exist (the card is then freed and the message above shown).
RecordCard *makeCardOfExistingRecord(const QString &noun, int key,
                                     const std::function<RecordCard *(int key)> &create);

// Shows a card made by the caller the way the openers above do.
void showRecordCard(RecordCard *card, MdiArea *area);

} // namespace zelmo::ui
