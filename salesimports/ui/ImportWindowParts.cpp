/*
 * Supplies the pieces an import window is assembled from: a path box, a feedback object that
 * writes to the window's widgets, and a way to close the window. The feedback object keeps plain
 * pointers, so the widgets must live as long as it is used; a null one drops its part of the
 * output.
 */
#include "salesimports/ui/ImportWindowParts.h"

#include "appcore/core/UserInteraction.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>

namespace zelmo::salesimports
{

FileBox::FileBox(const QString &dialogTitle, QWidget *parent) : QWidget(parent), m_dialogTitle(dialogTitle)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(this);
    auto *button = new QToolButton(this);
    button->setText(QStringLiteral("..."));
    layout->addWidget(m_edit, 1);
    layout->addWidget(button);
    connect(button, &QToolButton::clicked, this, &FileBox::chooseFile);
}

QString FileBox::text() const
{
    return m_edit->text();
}

void FileBox::setText(const QString &text)
{
    m_edit->setText(text);
}

void FileBox::chooseFile()
{
    const QString current = m_edit->text();
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, m_dialogTitle, folder);
    // A cancelled dialog returns an empty string, and the path already in the box then stays.
    if (!chosen.isEmpty())
        m_edit->setText(chosen);
}

WindowFeedback::WindowFeedback(QProgressBar *bar, QLabel *count, QPlainTextEdit *log)
    : m_bar(bar), m_count(count), m_log(log)
{
    setInteraction(userInteraction());
}

void WindowFeedback::log(const QString &line)
{
    if (m_log)
        m_log->appendPlainText(line);
}

void WindowFeedback::setProgressMaximum(int maximum)
{
    if (!m_bar)
        return;
    // A negative maximum becomes 0, and Qt shows a range of 0 to 0 as a busy indicator.
    m_bar->setRange(0, qMax(maximum, 0));
    m_bar->setValue(0);
}

void WindowFeedback::progress(int position, const QString &text)
{
    // A negative position leaves the bar where it is and changes the text alone.
    if (m_bar && position >= 0)
        m_bar->setValue(position);
    if (m_count)
        m_count->setText(text);
}

void WindowFeedback::pump()
{
    // User events are handled inside this call, so a click or a close request can run window code
    // in the middle of an import.
    QCoreApplication::processEvents();
}

void closeWindow(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

} // namespace zelmo::salesimports
