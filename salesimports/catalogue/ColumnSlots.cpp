/*
 * Matches header texts to the columns a reader needs. Slots are added first, then each header is
 * offered with its position, and only then do complete() and missingMessage() give a meaningful
 * answer.
 */
#include "salesimports/catalogue/ColumnSlots.h"

namespace zelmo::salesimports
{

int ColumnSlots::add(const QString &name, bool required, const QString &pattern)
{
    m_slots.push_back({name, required, QRegularExpression(pattern), -1});
    // The index returned is the caller's handle for column(); slots are only ever appended, so it
    // stays valid.
    return int(m_slots.size()) - 1;
}

void ColumnSlots::offer(const QString &header, int column)
{
    if (header.isEmpty())
        return;
    for (Slot &slot : m_slots) {
        // The pattern may match anywhere in the header unless it is anchored, so a broad pattern
        // added early takes headers meant for a later slot.
        if (slot.pattern.match(header).hasMatch()) {
            slot.column = column;
            return;
        }
    }
}

bool ColumnSlots::complete() const
{
    for (const Slot &slot : m_slots) {
        if (slot.required && slot.column < 0)
            return false;
    }
    return true;
}

QString ColumnSlots::missingMessage(const QString &separator) const
{
    QStringList names;
    for (const Slot &slot : m_slots) {
        if (slot.column < 0)
            names << slot.name;
    }
    return QStringLiteral("Ce fichier n'est pas au bon format, colonnes non trouvées : ") +
           names.join(separator) + QStringLiteral("\ncontactez le support technique");
}

} // namespace zelmo::salesimports
