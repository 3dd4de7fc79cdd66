#pragma once

#include "appcore/core/Variant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace zelmo
{

// Opens the record card of one key. The subsystem that owns a card
// registers its opener at start-up, so the application core opens cards
// without linking the windows.
using CardOpener = std::function<void(int key)>;

// Key columns that open a card: idtitre, idsupport, idcontrat, idad,
// idbeneficiaire, idvente, idprojet.
const QStringList &cardKeyColumns();

// Registers (or replaces; an empty function removes) the opener of a key
// column of cardKeyColumns(), named in lower case.
void registerCardOpener(const QString &keyColumn, CardOpener opener);

// A value that names no record key.
class CardKeyError : public std::invalid_argument
{
public:
    explicit CardKeyError(const QString &message) : std::invalid_argument(message.toStdString()) {}
};

// The double-click routine of result grids: for a key column (case
// ignored) and a value that is not Null (nor Empty), opens that record's card. Any other
// column does nothing. A value that is not an integer throws CardKeyError;
// the card's own errors reach the caller.
void OpenCardForField(const QString &fieldName, const Variant &value);

// Values a new record starts with (a foreign key the caller presets).
using CardPresets = QList<QPair<QString, Variant>>;
// Opens the card of a new record: the card of key -1 with its main record
// in insert mode, the presets set and the focus in its first editor.
using NewCardOpener = std::function<void(const CardPresets &presets)>;

// Registers (or replaces; an empty function removes) the new-record opener
// of a key column of cardKeyColumns().
void registerNewCardOpener(const QString &keyColumn, NewCardOpener opener);

// Opens a new record's card for that key column (case ignored); false when
// no card is registered for it. The card's own errors reach the caller.
bool OpenNewCard(const QString &keyColumn, const CardPresets &presets = {});

} // namespace zelmo
