#pragma once

#include "appcore/data/RowSource.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

namespace zelmo
{

// Shows a key column through another source: the text of `textFields`
// (joined by " - ") of the row whose `keyField` equals the key. The key
// index is rebuilt whenever the lookup source changes.
class LookupList : public QObject
{
    Q_OBJECT
public:
    LookupList(RowSource *source, QString keyField, QStringList textFields, QObject *parent = nullptr);

    RowSource *source() const { return m_source; }
    const QString &keyField() const { return m_keyField; }
    // Empty text for Null or an unknown key.
    QString text(const Variant &key) const;
    // Row of the lookup source holding `key`, -1 when none.
    int rowOf(const Variant &key) const;

private:
    void rebuild() const;

    QPointer<RowSource> m_source;
    QString m_keyField;
    QStringList m_textFields;
    mutable bool m_built = false;
    mutable QHash<QString, int> m_rowByKey;
};

} // namespace zelmo
