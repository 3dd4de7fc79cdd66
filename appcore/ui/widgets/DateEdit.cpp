#include "appcore/ui/widgets/DateEdit.h"

#include "appcore/core/TypedDate.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/ui/widgets/EmptyDateCalendar.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace zelmo::ui
{

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The date-time editor moves the cursor from section to section as it
    // moves, and puts its last date back whenever the text is no complete
    // date yet: the digits typed after a click were lost that way.
    disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int, int)), this, nullptr);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { showValidity(); });
}

void DateEdit::setEmptyAllowed(const QDate &emptyDate)
{
    m_emptyAllowed = true;
    setMinimumDate(emptyDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(emptyDate);
    openCalendarOnTodayWhenEmpty(this);
}

bool DateEdit::isEmpty() const
{
    return m_emptyAllowed && date() == minimumDate() && hasDateText();
}

QString DateEdit::shownText() const
{
    return lineEdit()->text();
}

bool DateEdit::hasDateText() const
{
    QString text = lineEdit()->text();
    if (!specialValueText().isEmpty() && text == specialValueText())
        return true;
    int pos = 0;
    return validate(text, pos) == QValidator::Acceptable;
}

QValidator::State DateEdit::validate(QString &input, int &) const
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return m_emptyAllowed ? QValidator::Acceptable : QValidator::Intermediate;
    if (const std::optional<QDate> d = parseTypedDate(text); d && *d >= minimumDate() && *d <= maximumDate())
        return QValidator::Acceptable;
    return canBecomeTypedDate(text) ? QValidator::Intermediate : QValidator::Invalid;
}

void DateEdit::fixup(QString &) const
{
    // A text that is no date stays as typed.
}

QDateTime DateEdit::dateTimeFromText(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty() && m_emptyAllowed)
        return minimumDate().startOfDay();
    if (const std::optional<QDate> d = parseTypedDate(t))
        return d->startOfDay();
    return dateTime();
}

void DateEdit::stepBy(int steps)
{
    // The arrows and the wheel step the date the text shows.
    if (!hasDateText())
        return;
    interpretText();
    QDateEdit::stepBy(steps);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool erase = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !hasDateText()) {
        // Kept as typed; the window's default button refuses it.
        event->ignore();
        return;
    }
    if (!typed && !erase) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    // Typed as into a plain text box: the date's sections do not steer the
    // keys, so "31/03/2024" and "31032024" both come out as typed.
    QLineEdit *edit = lineEdit();
    if (m_selectAllPending || (!specialValueText().isEmpty() && edit->text() == specialValueText()))
        edit->selectAll();
    m_selectAllPending = false;
    QCoreApplication::sendEvent(edit, event);
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    // The date-time editor writes its date back over the text when it gets
    // the focus: a text that is no date stays as typed.
    const QString kept = hasDateText() ? QString() : lineEdit()->text();
    QDateEdit::focusInEvent(event);
    if (!kept.isNull() && lineEdit()->text() != kept)
        lineEdit()->setText(kept);
    // The whole date is selected, so that a date typed replaces it; after a
    // click, once the click has put the cursor down.
    lineEdit()->selectAll();
    if (event->reason() == Qt::MouseFocusReason) {
        m_selectAllPending = true;
        QTimer::singleShot(0, this, [this] {
            if (m_selectAllPending && hasFocus() && !lineEdit()->hasSelectedText())
                lineEdit()->selectAll();
        });
    }
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    m_selectAllPending = false;
    if (hasDateText()) {
        QDateEdit::focusOutEvent(event);
        return;
    }
    // The spin box would put its last date back: the text stays as typed.
    QCoreApplication::sendEvent(lineEdit(), event);
    QWidget::focusOutEvent(event);
    emit editingFinished();
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the editor, as it leaves any other: the date is typed as
    // one text, not section by section.
    return QWidget::focusNextPrevChild(next);
}

void DateEdit::showValidity()
{
    QPalette p = lineEdit()->palette();
    const QColor text = hasDateText() ? palette().color(QPalette::Text) : QColor(Qt::red);
    if (p.color(QPalette::Text) != text) {
        p.setColor(QPalette::Text, text);
        lineEdit()->setPalette(p);
    }
}

bool checkTypedDate(DateEdit *edit)
{
    if (!edit || edit->hasDateText())
        return true;
    userInteraction().showMessage(QStringLiteral("Date incorrecte : « %1 »").arg(edit->shownText().trimmed()),
                                  MessageKind::Error);
    edit->setFocus(Qt::OtherFocusReason);
    return false;
}

} // namespace zelmo::ui
