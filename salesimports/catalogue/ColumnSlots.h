#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace zelmo::salesimports
{

// The columns a reader needs, found by their header texts. Each slot holds
// the position of its column, or -1 while none was found.
class ColumnSlots
{
public:
    // Slots are tested in the order they are added.
    int add(const QString &name, bool required, const QString &pattern);

    // The header text is tested against each slot's pattern in turn; the
    // first that matches takes the column, replacing any earlier column of
    // that slot. An empty text assigns nothing.
    void offer(const QString &header, int column);

    int column(int slot) const { return m_slots[slot].column; }
    // Every required slot has its column.
    bool complete() const;
    // "Ce fichier n'est pas au bon format, colonnes non trouvées : " and the
    // names of every slot without a column (optional ones too), joined by
    // `separator`, then a line break and "contactez le support technique".
    QString missingMessage(const QString &separator) const;

private:
    struct Slot {
        QString name;
        bool required;
        QRegularExpression pattern;
        int column;
    };
    std::vector<Slot> m_slots;
};

// The message of a file whose structure a reader refuses; nothing is
// written when it is raised.
class FileRefused : public std::runtime_error
{
public:
    explicit FileRefused(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace zelmo::salesimports
