#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/core/Variant.h"
#endif

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace zelmo
{
class Dataset;
class RowSource;
class Variant;
} // namespace zelmo

namespace zelmo::ui
{

// The editors of a card bound to the fields of its current record: each
// shows the current row's value and writes what the user types back with
// Dataset::setFieldValue (which puts the dataset into edit, or, on an empty
// dataset, into insert). Empty texts are written as Null. Editors follow the
// dataset when it moves, reopens, posts or cancels.
class DataEditors : public QObject
{
    Q_OBJECT
public:
    explicit DataEditors(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const;

    // A text; `upper` turns what is typed to upper case; `pattern` (a regular
    // expression such as "[0-9A-Z]{12}") limits what may be typed: letters
    // are accepted in either case when `upper` is set, and an unfinished
    // value is allowed while typing.
    void bindText(QLineEdit *editor, const QString &field, bool upper = false,
                  const QString &pattern = QString());
    // A Boolean; Null shows unchecked.
    void bindCheck(QCheckBox *editor, const QString &field);
    // A key chosen by name from `rows` (its `keyField`, shown by `textField`);
    // the first entry stands for no value. Changes on the wheel only with Ctrl.
    void bindLookup(QComboBox *editor, const QString &field, RowSource *rows, const QString &keyField,
                    const QString &textField, int visibleRows = 20);
    // An integer; Null shows empty (the editor's minimum is kept for it).
    void bindSpin(QSpinBox *editor, const QString &field);
    void bindMemo(QPlainTextEdit *editor, const QString &field);
    // A time of day held in a floating column as a fraction of a day.
    void bindTimeOfDay(QTimeEdit *editor, const QString &field);
    // A number shown with a DisplayFormat mask ("##0.00 %", "### ##0.00 €");
    // what is typed (a comma or a point for decimals, blanks, the mask's
    // signs) is written when the editor is left; an empty text writes Null.
    void bindNumber(QLineEdit *editor, const QString &field, const QString &mask);
    // A date typed as dd/mm/yyyy; an empty text writes Null.
    void bindDate(QLineEdit *editor, const QString &field);
    // Shown only.
    void bindLabel(QLabel *label, const QString &field);

    // Shows the current row again (also after the lookups were refilled).
    void reload();

    // Refuses (db::DbError of kind Usage) a changed text that does not match
    // the whole pattern its editor was bound with; call it before a post.
    // Values read from the database and left alone are not checked.
    void checkPatterns() const;

signals:
    // The user changed a field.
    void edited(const QString &field);

private:
    struct Binding {
        QPointer<QWidget> editor;
        QString field;
        std::function<void()> show;
    };
    void add(QWidget *editor, const QString &field, std::function<void()> show);
    // Writes a value the user gave; an error is shown and the editor reloaded.
    void write(const QString &field, const Variant &value);
    Variant current(const QString &field) const;

    QPointer<Dataset> m_dataset;
    QList<Binding> m_bindings;
    QHash<QString, QRegularExpression> m_patterns; // whole-value patterns by field
    bool m_showing = false;
    // While a typed value is written, the dataset's notices (edit, then the
    // new value) wait: showing the old value in between would move the
    // cursor of the editor being typed into.
    bool m_writing = false;
    bool m_reloadPending = false;
};

} // namespace zelmo::ui
