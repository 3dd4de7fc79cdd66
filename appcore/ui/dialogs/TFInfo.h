#pragma once

#include "appcore/startup/StartupProgress.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace zelmo
{

// The splash window of start-up (progress lines, version, database name)
// and, with its bar shown, the progress window of the blank-database restore.
class TFInfo : public QWidget, public StartupProgress
{
    Q_OBJECT
public:
    explicit TFInfo(QWidget *parent = nullptr);

    // Shows one progress line and lets the window repaint while the caller
    // keeps the main thread busy.
    void NewInfo(const QString &s) { UpdateInfo(s); }
    void UpdateInfo(const QString &s);
    void SetProgress(int position);
    // Loads the PNG picture ":/png/<name>" into the logo; throws
    // std::runtime_error (logo left empty) when there is none.
    void LoadLogoResource(const QString &name);

    QString LastInfo;

    QLabel *LProgName = nullptr;
    QLabel *LVersion = nullptr;
    QPlainTextEdit *m = nullptr;
    QLabel *ILogo = nullptr;
    QLabel *LDbName = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *pb = nullptr;
    QLabel *LCopyright = nullptr;

    // StartupProgress
    void newInfo(const QString &line) override { NewInfo(line); }
    void setVersionText(const QString &text) override;
    void setDbName(const QString &name) override;
    std::unique_ptr<RestoreProgress> openRestoreProgress(const QString &firstLine) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void repaintNow(QWidget *w);
};

} // namespace zelmo
