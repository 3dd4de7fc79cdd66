#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

namespace zelmo::test
{

// Types `text` into a cell as a user does: its editor opens, the keys go
// into it, Return confirms. False when the cell opened no text editor.
inline bool typeIntoCell(QAbstractItemView *view, const QModelIndex &index, const QString &text)
{
    view->setCurrentIndex(index);
    view->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    return true;
}

// A French workstation (',' before decimals) for the guard's lifetime.
struct FrenchDefaultLocale {
    QLocale previous;
    FrenchDefaultLocale() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    ~FrenchDefaultLocale() { QLocale::setDefault(previous); }
    FrenchDefaultLocale(const FrenchDefaultLocale &) = delete;
    FrenchDefaultLocale &operator=(const FrenchDefaultLocale &) = delete;
};

} // namespace zelmo::test
