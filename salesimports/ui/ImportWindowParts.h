#pragma once

#include "salesimports/catalogue/CatalogueFeedback.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

namespace zelmo::salesimports
{

// A file box: the path, and a button that opens the file dialog in the
// folder of the path it holds (no file-type filter).
class FileBox : public QWidget
{
    Q_OBJECT
public:
    explicit FileBox(const QString &dialogTitle, QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);
    // What the box's button does.
    void chooseFile();

private:
    QString m_dialogTitle;
    QLineEdit *m_edit = nullptr;
};

// What an import run shows in its window: progress bar, progress text, log
// lines, and the window's pending events processed so that it stays usable.
class WindowFeedback : public CatalogueFeedback
{
public:
    WindowFeedback(QProgressBar *bar, QLabel *count, QPlainTextEdit *log = nullptr);
    void log(const QString &line) override;
    void setProgressMaximum(int maximum) override;
    void progress(int position, const QString &text) override;
    void pump() override;
    bool interrupted() const override { return m_interrupted; }
    void setInterrupted(bool interrupted) { m_interrupted = interrupted; }

private:
    QProgressBar *m_bar;
    QLabel *m_count;
    QPlainTextEdit *m_log;
    bool m_interrupted = false;
};

// Closing a window while its import runs would free what the run uses: the
// close waits for the end of the run. Returns true when the close may go on.
class RunGuard
{
public:
    bool running() const { return m_running; }
    void begin() { m_running = true; }
    // Returns whether a close was asked for during the run.
    bool end()
    {
        m_running = false;
        return m_closeAsked;
    }
    bool allowClose()
    {
        m_closeAsked = m_running;
        return !m_running;
    }

private:
    bool m_running = false;
    bool m_closeAsked = false;
};

// Closes the window, through its MDI frame when it has one.
void closeWindow(QWidget *window);

} // namespace zelmo::salesimports
