#pragma once

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

namespace zelmo::test
{

// Types `text` into a date editor as a user coming from another field does:
// a click into its text (after which the focus is in it), the keys one by
// one to whatever has the focus, then Tab to leave it. The editor's window
// must be shown and active.
inline void typeIntoDate(QDateEdit *edit, const QString &text)
{
    if (edit->hasFocus())
        edit->clearFocus();
    QLineEdit *line = edit->findChild<QLineEdit *>();
    const QPoint inTheDay(line->width() / 8, line->height() / 2);
    QTest::mouseClick(line, Qt::LeftButton, {}, inTheDay);
    QTest::qWait(20);
    for (QChar ch : text) {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : edit, ch.toLatin1());
    }
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : edit, Qt::Key_Tab);
    QTest::qWait(10);
}

} // namespace zelmo::test
