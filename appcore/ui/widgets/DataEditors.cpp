/*
 * Keeps a card's editors and the dataset's current row in step, in both directions. Each bind
 * method connects the editor's change signal to write() and registers a function that shows the
 * field; reload() runs those functions whenever the dataset reports a change. Two flags keep the
 * directions apart: m_showing stops values being displayed from being written back, and m_writing
 * postpones reloads until a write has finished. Dates and numbers are written when the editor is
 * left, the other inputs as they change.
 */
#include "appcore/ui/widgets/DataEditors.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/TypedDate.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/DisplayFormat.h"
#include "appcore/data/QtValueConversion.h"
#include "appcore/db/DbError.h"
#include "appcore/ui/widgets/CtrlWheelGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>

#include <cmath>
#include <exception>

namespace zelmo::ui
{

namespace
{

constexpr double kSecondsPerDay = 86400.0;

// Clearing a text editor therefore stores Null, not an empty string.
Variant textValue(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}

} // namespace

DataEditors::DataEditors(Dataset *dataset, QObject *parent) : QObject(parent), m_dataset(dataset)
{
    connect(dataset, &Dataset::currentRowChanged, this, &DataEditors::reload);
    connect(dataset, &Dataset::stateChanged, this, &DataEditors::reload);
    connect(dataset, &RowSource::sourceReset, this, &DataEditors::reload);
    // Changes to rows other than the current one do not concern these editors.
    connect(dataset, &RowSource::rowChanged, this, [this](int row) {
        if (m_dataset && row == m_dataset->currentRow())
            reload();
    });
}

Dataset *DataEditors::dataset() const
{
    return m_dataset;
}

// Yields Null when there is no dataset, no open data, no current row or no such field, so the show
// functions need no checks of their own.
Variant DataEditors::current(const QString &field) const
{
    if (!m_dataset || !m_dataset->isOpen() || m_dataset->currentRow() < 0 || m_dataset->fieldIndex(field) < 0)
        return Variant::null();
    return m_dataset->fieldValue(field);
}

void DataEditors::write(const QString &field, const Variant &value)
{
    // Signals such as valueChanged and textChanged also fire when reload() fills an editor;
    // without this test, showing a row would modify it.
    if (m_showing || m_writing || !m_dataset)
        return;
    m_writing = true;
    m_reloadPending = false;
    bool failed = false;
    try {
        // With no current row there is nothing to edit, so the first value typed starts a new
        // record.
        if (!m_dataset->isEditing() && m_dataset->isOpen() && m_dataset->currentRow() < 0)
            m_dataset->insert();
        m_dataset->setFieldValue(field, value);
    } catch (const std::exception &e) {
        // m_writing is still set while the message is open, so a write attempted meanwhile is
        // dropped. The reload below then puts the row's value back, and `edited` is not emitted.
        failed = true;
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Save, e), MessageKind::Error);
    }
    m_writing = false;
    // The value now stands in the row: editors that already show it are
    // left as they are, cursor included.
    if (failed || m_reloadPending)
        reload();
    if (!failed)
        emit edited(field);
}

void DataEditors::add(QWidget *editor, const QString &field, std::function<void()> show)
{
    m_bindings.append({editor, field, std::move(show)});
    // The first display must not count as user input either.
    m_showing = true;
    m_bindings.last().show();
    m_showing = false;
}

void DataEditors::reload()
{
    if (m_writing) {
        m_reloadPending = true;
        return;
    }
    m_reloadPending = false;
    m_showing = true;
    for (const Binding &b : std::as_const(m_bindings)) {
        // An editor destroyed since it was bound leaves a null QPointer, and its show function,
        // which holds a raw pointer, must not run.
        if (b.editor)
            b.show();
    }
    m_showing = false;
}

void DataEditors::bindText(QLineEdit *editor, const QString &field, bool upper, const QString &pattern)
{
    if (!pattern.isEmpty()) {
        // While typing the value may be shorter than the pattern asks.
        QString typing = pattern;
        // Turns an exact count into an upper limit: "[0-9A-Z]{12}" becomes "[0-9A-Z]{0,12}".
        // Counts already written as a range are left alone.
        typing.replace(QRegularExpression(QStringLiteral("\\{(\\d+)\\}")), QStringLiteral("{0,\\1}"));
        QRegularExpression re(typing);
        if (upper)
            re.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        editor->setValidator(new QRegularExpressionValidator(re, editor));
        // The unrelaxed pattern is kept for checkPatterns() and stays case-sensitive. There is one
        // per field, so binding a field again with a pattern replaces it.
        m_patterns.insert(field, QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
    }
    // textEdited fires for user edits only, so the setText below does not call this handler again.
    connect(editor, &QLineEdit::textEdited, this, [this, editor, field, upper](const QString &text) {
        QString value = text;
        if (upper && value != value.toUpper()) {
            // setText moves the cursor to the end, which would disturb typing in the middle of a
            // text.
            const int at = editor->cursorPosition();
            value = value.toUpper();
            editor->setText(value);
            editor->setCursorPosition(at);
        }
        write(field, textValue(value));
    });
    add(editor, field, [this, editor, field] {
        const QString text = current(field).toString();
        if (editor->text() != text)
            editor->setText(text);
    });
}

void DataEditors::checkPatterns() const
{
    if (!m_dataset)
        return;
    for (auto it = m_patterns.cbegin(); it != m_patterns.cend(); ++it) {
        const QString value = current(it.key()).toString();
        // Empty values pass, so a pattern does not make its field mandatory.
        if (value.isEmpty() || !m_dataset->isFieldModified(it.key()) || it.value().match(value).hasMatch())
            continue;
        throw db::DbError(db::DbError::Kind::Usage,
                          QStringLiteral("%1 incorrect : « %2 »").arg(it.key().toUpper(), value));
    }
}

void DataEditors::bindCheck(QCheckBox *editor, const QString &field)
{
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's action writes.
    connect(editor, &QCheckBox::clicked, this,
            [this, field](bool checked) { write(field, Variant(checked)); });
    add(editor, field, [this, editor, field] {
        const Variant v = current(field);
        editor->setChecked(!v.isEmptyOrNull() && v.toBool());
    });
}

void DataEditors::bindLookup(QComboBox *editor, const QString &field, RowSource *rows,
                             const QString &keyField, const QString &textField, int visibleRows)
{
    editor->setMaxVisibleItems(visibleRows);
    requireCtrlForWheel(editor);
    // Rebuilds the list with a blank entry first, whose invalid QVariant stands for Null. Without
    // the key column only that entry is added; without the text column the entries have keys but
    // blank texts.
    auto fill = [editor, rows, keyField, textField] {
        editor->clear();
        editor->addItem(QString(), QVariant());
        const int k = rows->fieldIndex(keyField);
        const int t = rows->fieldIndex(textField);
        for (int r = 0; r < rows->rowCount() && k >= 0; ++r)
            editor->addItem(t >= 0 ? rows->value(r, t).toString() : QString(), toQVariant(rows->value(r, k)));
    };
    fill();
    // Clearing the list loses the selection, so the current key is looked up again once it is
    // refilled.
    connect(rows, &RowSource::sourceReset, this, [this, fill] {
        m_showing = true;
        fill();
        m_showing = false;
        reload();
    });
    connect(editor, &QComboBox::activated, this, [this, editor, field](int index) {
        const QVariant key = editor->itemData(index);
        // Keys are written as 64-bit integers, so the lookup's key column must be numeric.
        write(field, key.isValid() ? Variant(key.toLongLong()) : Variant::null());
    });
    add(editor, field, [this, editor, field] {
        const Variant v = current(field);
        // Null selects entry 0, the blank one; findData gives -1 for an unknown key.
        const int at = v.isEmptyOrNull() ? 0 : editor->findData(QVariant(v.toInt64()));
        if (at < 0) {
            // A key the lookup does not hold (yet): shown as a number.
            editor->setCurrentIndex(-1);
            editor->setEditText(v.toString());
        } else {
            editor->setCurrentIndex(at);
        }
    });
}

void DataEditors::bindSpin(QSpinBox *editor, const QString &field)
{
    // The minimum stands for Null, shown as an empty box.
    editor->setSpecialValueText(QStringLiteral(" "));
    connect(editor, &QSpinBox::valueChanged, this, [this, editor, field](int value) {
        // The minimum must lie below every real value of the field: with a minimum of 0, choosing
        // 0 writes Null.
        write(field, value == editor->minimum() ? Variant::null() : Variant(value));
    });
    add(editor, field, [this, editor, field] {
        const Variant v = current(field);
        editor->setValue(v.isEmptyOrNull() ? editor->minimum() : v.toInt());
    });
}

void DataEditors::bindMemo(QPlainTextEdit *editor, const QString &field)
{
    connect(editor, &QPlainTextEdit::textChanged, this,
            [this, editor, field] { write(field, textValue(editor->toPlainText())); });
    add(editor, field, [this, editor, field] {
        const QString text = current(field).toString();
        // Replacing an identical text would reset the cursor and the undo history.
        if (editor->toPlainText() != text)
            editor->setPlainText(text);
    });
}

void DataEditors::bindTimeOfDay(QTimeEdit *editor, const QString &field)
{
    editor->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    connect(editor, &QTimeEdit::timeChanged, this, [this, field](QTime time) {
        // 06:00:00 is 21600000 ms, or 21600 s, and is written as 0.25.
        write(field, Variant(time.msecsSinceStartOfDay() / 1000.0 / kSecondsPerDay));
    });
    add(editor, field, [this, editor, field] {
        const Variant v = current(field);
        const double day = v.isEmptyOrNull() ? 0.0 : v.toDouble();
        // Drops whole days, so 2.25 shows 06:00:00; floor also keeps the fraction positive for
        // negative values.
        const double fraction = day - std::floor(day);
        editor->setTime(
            QTime(0, 0).addSecs(int(std::lround(fraction * kSecondsPerDay)) % int(kSecondsPerDay)));
    });
}

void DataEditors::bindNumber(QLineEdit *editor, const QString &field, const QString &mask)
{
    const DisplayFormat format(mask);
    connect(editor, &QLineEdit::editingFinished, this, [this, editor, field, format] {
        // setText clears the modified flag, so merely passing through the editor writes nothing
        // and cannot round the stored value to the mask.
        if (!editor->isModified())
            return;
        // Cleared before anything else, so that a second editingFinished, for instance when a
        // message takes the focus, finds nothing to do.
        editor->setModified(false);
        QString typed = editor->text();
        // Blanks and the mask's signs go; anything else must read as a number.
        typed.remove(QRegularExpression(QStringLiteral("[\\s%\u20ac]")));
        // "1 234,50 €" becomes "1234.50" and is written as 1234.5. A percent sign is only removed,
        // so "12,5 %" gives 12.5.
        typed.replace(u',', u'.');
        if (typed.isEmpty()) {
            write(field, Variant::null());
            return;
        }
        bool ok = false;
        const double value = typed.toDouble(&ok);
        if (!ok) {
            userInteraction().showMessage(QStringLiteral("Nombre incorrect : « %1 »").arg(editor->text()),
                                          MessageKind::Error);
            reload();
            return;
        }
        write(field, Variant(value));
        // Shows the value again through the mask, since the typed text may be formatted
        // differently.
        reload();
    });
    add(editor, field, [this, editor, field, format] {
        const QString text = format.format(current(field));
        if (editor->text() != text)
            editor->setText(text);
    });
}

void DataEditors::bindDate(QLineEdit *editor, const QString &field)
{
    const QString pattern = QStringLiteral("dd/MM/yyyy");
    editor->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    connect(editor, &QLineEdit::editingFinished, this, [this, editor, field, pattern] {
        // As in bindNumber, only a text the user changed is parsed, and the flag is cleared before
        // a message can appear.
        if (!editor->isModified())
            return;
        editor->setModified(false);
        const QString typed = editor->text().trimmed();
        if (typed.isEmpty()) {
            write(field, Variant::null());
            return;
        }
        // Typed with or without its slashes ("31/03/2024", "31032024").
        const std::optional<QDate> date = parseTypedDate(typed);
        if (!date) {
            userInteraction().showMessage(QStringLiteral("Date incorrecte : « %1 »").arg(typed),
                                          MessageKind::Error);
            reload();
            return;
        }
        write(field, Variant::fromDate(datetime::fromDate(*date)));
        // A date typed as "31032024" now reads "31/03/2024".
        editor->setText(date->toString(pattern));
    });
    add(editor, field, [this, editor, field, pattern] {
        const Variant v = current(field);
        const QString text =
            v.isEmptyOrNull() ? QString() : datetime::toDate(v.toDateTime()).toString(pattern);
        if (editor->text() != text)
            editor->setText(text);
    });
}

void DataEditors::bindLabel(QLabel *label, const QString &field)
{
    // No signal is connected, so a label never writes; having no cursor to preserve, it is set
    // without comparing.
    add(label, field, [this, label, field] { label->setText(current(field).toString()); });
}

} // namespace zelmo::ui
