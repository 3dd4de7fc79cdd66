#pragma once

#include "royaltystatements/mail/TaskQueue.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QThread;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace zelmo
{
class Dataset;
class DatabaseSecrets;
namespace db
{
class Connection;
}
namespace ui
{
class GridNavigator;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::royaltystatements
{

// "Task scheduler": the queue of `tasks`. While "Envoyer" is down it claims
// one task at a time, sends it (the SMTP conversation runs on a worker
// thread, the window stays usable), records the outcome and waits the delay
// before the next claim. The list, its attribute editor and the
// re-scheduling of a task live here too. A new window opens each time the
// main window's action runs; it frees itself and its overrides on close.
class TFTaskScheduler : public QWidget
{
    Q_OBJECT
public:
    TFTaskScheduler(db::Connection &connection, const QMap<QString, QString> &overloads,
                    QWidget *parent = nullptr);
    ~TFTaskScheduler() override;

    TaskQueue &queue() { return *m_queue; }
    int activeTask() const { return ActiveTask; }
    bool isSending() const { return Sending; }

    // The tasks' rows behind the list. The tool bar, the list and the editor
    // are reached by their object names.
    Dataset *tasks() const { return qTasks; }

    void Timer1Timer();
    void ClaimNextTask();
    void rescheduleFocusedTask();
    void fillEditor();
    void BSaveAttributesClick();
    // The editor's text fields in member order (the password row is a
    // QLineEdit, the others QPlainTextEdit).
    QList<QWidget *> editorFields() const;

    // Shown instead of the password in the list and the editor.
    static QString passwordMask() { return QStringLiteral("********"); }

signals:
    // After each outcome has been written (or failed to be).
    void sendFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QToolButton *BPlay = nullptr;
    QSpinBox *EDelay = nullptr;
    QToolButton *BViewVG = nullptr;
    ui::GridView *vTasks = nullptr;
    ui::GridNavigator *navigator = nullptr;
    Dataset *qTasks = nullptr;
    QWidget *lgEditor = nullptr;
    QLabel *editorError = nullptr;
    QPushButton *BSaveAttributes = nullptr;
    QTimer *Timer1 = nullptr;

    struct EditorRow {
        QString name;
        QString stored;
        QWidget *field = nullptr;
        bool password = false;
    };

    void BPlayToggled(bool down);
    void startSend(const ClaimedTask &task);
    void finishSend(bool windowAlive);
    void stopOnError(const QString &message);
    void refreshList();
    int focusedTask() const;
    void clearEditor();
    // The database's password key, read on the queue's session when first needed.
    DatabaseSecrets &secrets();

    std::unique_ptr<TaskQueue> m_queue;
    std::unique_ptr<DatabaseSecrets> m_secrets;
    int ActiveTask = -1;
    QDateTime LastSendTime; // invalid: no delay pending
    bool Sending = false;
    bool m_closeRequested = false;
    ClaimedTask m_claim;
    QThread *m_worker = nullptr;
    QString m_sendResult;
    std::vector<EditorRow> m_editorRows;
    int m_editorTask = -1;
    QVBoxLayout *m_editorRowsLayout = nullptr;
};

} // namespace zelmo::royaltystatements
