/*
 * Turns key presses inside the window into commands: running, saving or clearing the query,
 * switching between design and results, and hiding the lower edit panel. eventFilter() sees the
 * keys first, swallows the press of a command key and hands the release to handleKey(). The stamp
 * and code of the last handled release are kept so that the same event, met again on a parent
 * widget, does nothing more.
 */
#include "sqladmin/ui/TFqelQueryEditor.h"

#include "appcore/core/UserInteraction.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/SqlEditor.h"

#include <QKeyEvent>
#include <QTabWidget>

// The window's keyboard commands, taken on key release wherever the focus is.

namespace zelmo::sqladmin
{

bool TFqelQueryEditor::handleKey(QKeyEvent *key)
{
    // These are the modifiers at release time, so Ctrl must still be down when the letter comes
    // up.
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    switch (key->key()) {
    case Qt::Key_E:
        if (mods != Qt::ControlModifier)
            return false;
        Execute();
        return true;
    case Qt::Key_S:
        if (!ctrl)
            return false;
        try {
            SaveQuery();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
        return true;
    case Qt::Key_N:
        if (!ctrl)
            return false;
        NewQuery();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!ctrl)
            return false;
        // From the results or the pivot this goes to the design tab; with that tab hidden nothing
        // moves, yet the key counts as handled.
        if (m_tabs->currentWidget() == m_design) {
            m_tabs->setCurrentWidget(m_results);
        } else if (m_tabs->isTabVisible(m_tabs->indexOf(m_design))) {
            m_tabs->setCurrentWidget(m_design);
            m_editor->setFocus();
        }
        return true;
    case Qt::Key_F12:
        m_editBottom->setVisible(!m_editBottom->isVisible());
        return true;
    default:
        return false;
    }
}

bool TFqelQueryEditor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyRelease && type != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // isAncestorOf() is false across window borders, so keys typed in a dialog opened from here
    // pass through.
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool consumedOnPress =
        (key->key() == Qt::Key_F12) ||
        ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         key->modifiers().testFlag(Qt::ControlModifier)) ||
        (key->modifiers().testFlag(Qt::ControlModifier) &&
         (key->key() == Qt::Key_E || key->key() == Qt::Key_S || key->key() == Qt::Key_N));
    if (type == QEvent::KeyPress)
        return consumedOnPress; // the command runs once, on release
    // A release travels up through the parents: the command runs once.
    if (key->timestamp() == m_lastKeyStamp && key->key() == m_lastKey && key->timestamp() != 0)
        return true;
    // A held key sends repeated releases; the command waits for the final one.
    if (key->isAutoRepeat())
        return consumedOnPress;
    if (!handleKey(key))
        return false;
    m_lastKeyStamp = key->timestamp();
    m_lastKey = key->key();
    return true;
}

} // namespace zelmo::sqladmin
