/*
 * Runs a window that lists the rows of tasks, sends claimed e-mail tasks one at a time and lets
 * the attributes of a task be edited. A one-second timer or a double click leads to ClaimNextTask,
 * which passes an EMAIL task to startSend; the message goes out on a worker thread, and finishSend
 * then records the outcome on the window's thread. Sending covers that whole span and holds back
 * further claims and the closing of the window. The worker works on copies and hands back only
 * m_sendResult.
 */
#include "royaltystatements/ui/TFTaskScheduler.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/secrets/DatabaseSecrets.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "royaltystatements/mail/EmailTaskAttributes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelmo::royaltystatements
{

namespace
{

// Marks the attribute that the editor masks. The regular expression in TasksSql spells out the
// same name, so the two must change together.
const QString PasswordMember = QStringLiteral("smtp.password");

// The list never holds the password: the server masks it in the text it
// returns (the editor reads the stored attributes itself).
const QString TasksSql = QStringLiteral(
    R"(SELECT idtask, tasktype, created, creator, isactive, started, starter, timelasttry, finished, )"
    R"(errormessage, regexp_replace(attributes, '("smtp\.password"\s*:\s*")(?:[^"\\]|\\.)*"', )"
    R"('\1********"', 'g') AS attributes, attachment1filename, attachment2filename, attachment3filename )"
    R"(FROM tasks ORDER BY timelasttry NULLS FIRST, created, idtask)");

QString errorText(const std::exception &e)
{
    if (const auto *dbe = dynamic_cast<const db::DbError *>(&e))
        return dbe->message();
    return QString::fromUtf8(e.what());
}

} // namespace

TFTaskScheduler::TFTaskScheduler(db::Connection &connection, const QMap<QString, QString> &overloads,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TFTaskScheduler"));
    setWindowTitle(QStringLiteral("Task scheduler"));
    // Passwords are revealed with the key of the database the queue works on.
    m_queue = std::make_unique<TaskQueue>(connection, overloads,
                                          [this](const QString &stored) { return secrets().reveal(stored); });

    auto *toolBar = new QToolBar(this);
    BPlay = new QToolButton(toolBar);
    BPlay->setObjectName(QStringLiteral("BPlay"));
    BPlay->setCheckable(true);
    BPlay->setText(QStringLiteral("Envoyer"));
    toolBar->addWidget(BPlay);
    toolBar->addWidget(new QLabel(QStringLiteral("Delai (en secondes)"), toolBar));
    EDelay = new QSpinBox(toolBar);
    EDelay->setObjectName(QStringLiteral("EDelay"));
    EDelay->setRange(0, 86400);
    EDelay->setValue(5);
    toolBar->addWidget(EDelay);
    auto *spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    BViewVG = new QToolButton(toolBar);
    BViewVG->setObjectName(QStringLiteral("BViewVG"));
    BViewVG->setCheckable(true);
    BViewVG->setText(QStringLiteral("Voir la fiche"));
    toolBar->addWidget(BViewVG);

    qTasks = new Dataset(connection, this);
    qTasks->setSql(TasksSql);
    qTasks->setUpdateTable(QStringLiteral("tasks"), QStringLiteral("idtask"));

    auto *listPanel = new QWidget(this);
    auto *listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    vTasks = new ui::GridView(listPanel);
    vTasks->setObjectName(QStringLiteral("vTasks"));
    navigator = new ui::GridNavigator(listPanel);
    navigator->setObjectName(QStringLiteral("navigator"));
    navigator->setGrid(vTasks);
    navigator->setVisibleButtons({ui::GridNavigator::Delete, ui::GridNavigator::Refresh});
    navigator->setInfoVisible(true);
    listLayout->addWidget(vTasks, 1);
    listLayout->addWidget(navigator);

    lgEditor = new QWidget(this);
    lgEditor->setObjectName(QStringLiteral("lgEditor"));
    auto *editorLayout = new QVBoxLayout(lgEditor);
    editorError = new QLabel(lgEditor);
    editorError->setObjectName(QStringLiteral("editorError"));
    editorError->setWordWrap(true);
    editorError->setStyleSheet(QStringLiteral("color: #b00000"));
    editorError->hide();
    auto *scroll = new QScrollArea(lgEditor);
    scroll->setWidgetResizable(true);
    auto *rows = new QWidget(scroll);
    rows->setObjectName(QStringLiteral("vgTask"));
    m_editorRowsLayout = new QVBoxLayout(rows);
    // The stretch keeps the editor rows at the top. It must stay the last item, because fillEditor
    // inserts each row just before it.
    m_editorRowsLayout->addStretch(1);
    scroll->setWidget(rows);
    BSaveAttributes = new QPushButton(QStringLiteral("Enregistrer"), lgEditor);
    BSaveAttributes->setObjectName(QStringLiteral("BSaveAttributes"));
    editorLayout->addWidget(editorError);
    editorLayout->addWidget(scroll, 1);
    editorLayout->addWidget(BSaveAttributes);
    lgEditor->hide();

    auto *splitter = new QSplitter(this);
    splitter->addWidget(listPanel);
    splitter->addWidget(lgEditor);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The tick only sets how often the state is checked; the pause between two sends comes from
    // EDelay.
    Timer1->setInterval(1000);

    connect(BPlay, &QToolButton::toggled, this, &TFTaskScheduler::BPlayToggled);
    connect(Timer1, &QTimer::timeout, this, &TFTaskScheduler::Timer1Timer);
    // The editor is filled only while it is visible, here and on a change of row, so browsing the
    // list with the editor hidden reads no attributes.
    connect(BViewVG, &QToolButton::toggled, this, [this](bool shown) {
        lgEditor->setVisible(shown);
        if (shown)
            fillEditor();
    });
    connect(BSaveAttributes, &QPushButton::clicked, this, &TFTaskScheduler::BSaveAttributesClick);
    connect(vTasks, &ui::GridView::currentSourceRowChanged, this, [this] {
        if (BViewVG->isChecked())
            fillEditor();
    });
    // A double click claims whichever task the queue gives next, not necessarily the row clicked,
    // and does so even when "Envoyer" is up.
    connect(vTasks, &ui::GridView::cellDoubleClicked, this, [this] {
        if (!Sending)
            ClaimNextTask();
    });
    vTasks->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vTasks->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("re-schedule task"), this, &TFTaskScheduler::rescheduleFocusedTask);
        menu.exec(vTasks->view()->viewport()->mapToGlobal(pos));
    });

    // A failed load is shown, but the window is still built and the rest of the set-up goes on.
    try {
        qTasks->open();
    } catch (const std::exception &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Load, e), MessageKind::Error);
    }
    vTasks->setSource(qTasks);
    navigator->setDataset(qTasks);
    // Read-only matters most for attributes: the list holds the masked text, and writing that back
    // would replace the stored password with asterisks.
    for (const QString &field :
         {QStringLiteral("idtask"), QStringLiteral("tasktype"), QStringLiteral("created"),
          QStringLiteral("creator"), QStringLiteral("isactive"), QStringLiteral("started"),
          QStringLiteral("starter"), QStringLiteral("timelasttry"), QStringLiteral("finished"),
          QStringLiteral("errormessage"), QStringLiteral("attributes")})
        qTasks->setFieldReadOnly(field, true);
    vTasks->gridModel()->setCaption(QStringLiteral("isactive"), QStringLiteral("Active"));
}

TFTaskScheduler::~TFTaskScheduler()
{
    // The program may end during a send: the outcome is still written.
    if (m_worker) {
        // The worker writes to m_sendResult, a member of this object, so it must have ended before
        // the members are destroyed.
        m_worker->wait();
        finishSend(false);
    }
}

// Needs m_queue to be set. The reveal callback given to the queue comes through here as well, so
// it must not be invoked while the queue is still being constructed.
DatabaseSecrets &TFTaskScheduler::secrets()
{
    if (!m_secrets)
        m_secrets = std::make_unique<DatabaseSecrets>(m_queue->connection());
    return *m_secrets;
}

void TFTaskScheduler::closeEvent(QCloseEvent *event)
{
    if (Sending) {
        // Closed once the message has gone and its outcome is written.
        m_closeRequested = true;
        // With the timer stopped, no tick can claim another task between the end of this send and
        // the deferred close.
        Timer1->stop();
        event->ignore();
        return;
    }
    Timer1->stop();
    QWidget::closeEvent(event);
}

// Clearing LastSendTime lets the first tick claim at once instead of waiting out a delay left by
// an earlier send. This also runs when the code releases the button, since setChecked(false) emits
// toggled if the button was down.
void TFTaskScheduler::BPlayToggled(bool down)
{
    LastSendTime = QDateTime();
    BPlay->setText(down ? QStringLiteral("Stop") : QStringLiteral("Envoyer"));
    if (down)
        Timer1->start();
    else
        Timer1->stop();
}

void TFTaskScheduler::Timer1Timer()
{
    if (Sending)
        return;
    if (LastSendTime.isValid()) {
        // Whole seconds are compared with a strict "greater than". With a delay of 5, the wait
        // ends on the first tick at least 6 seconds after the send; that tick only clears the
        // time, and the next one, about a second later, makes the claim.
        if (LastSendTime.secsTo(QDateTime::currentDateTime()) > EDelay->value())
            LastSendTime = QDateTime();
        return;
    }
    ClaimNextTask();
}

// Stops the run before showing the message, so that no tick claims another task while the message
// is open.
void TFTaskScheduler::stopOnError(const QString &message)
{
    Timer1->stop();
    BPlay->setChecked(false);
    userInteraction().showMessage(message, MessageKind::Error);
}

// Claims at most one task. When the queue gives none, the run ends, unless "Envoyer" is down and
// some task is waiting for its retry, in which case the timer goes on ticking. The check on
// Sending keeps to a single send, as m_claim, m_worker and m_sendResult hold the state of one
// only.
void TFTaskScheduler::ClaimNextTask()
{
    if (Sending)
        return;
    std::optional<ClaimedTask> task;
    try {
        task = m_queue->ClaimNextTask();
    } catch (const std::exception &e) {
        stopOnError(db::failureMessage(db::FailedAction::Other, e));
        return;
    }
    if (!task) {
        // A failed task waiting for its retry time keeps the queue going.
        bool waiting = false;
        try {
            waiting = BPlay->isChecked() && m_queue->hasWaitingTasks();
        } catch (const std::exception &e) {
            stopOnError(db::failureMessage(db::FailedAction::Other, e));
            return;
        }
        if (!waiting) {
            Timer1->stop();
            BPlay->setChecked(false);
        }
        return;
    }
    ActiveTask = task->idtask;
    refreshList();
    if (task->tasktype == QLatin1String("EMAIL"))
        startSend(*task);
}

// Prepares the message on the window's thread and sends it on another. An exception during
// preparation is put into email.error and still goes through the worker, so it ends in finishSend
// like any other result.
void TFTaskScheduler::startSend(const ClaimedTask &task)
{
    Sending = true;
    m_claim = task;
    PreparedEmail email;
    try {
        email = m_queue->prepareEmail(task.idtask);
    } catch (const std::exception &e) {
        email.error = errorText(e);
    }
    // Read here and captured by value, so that the worker's code does not reach into m_queue.
    const int timeOut = m_queue->smtpTimeOut;
    m_worker =
        QThread::create([this, email, timeOut] { m_sendResult = TaskQueue::sendPrepared(email, timeOut); });
    // With this window as the context object, finishSend runs on the window's thread, through its
    // event loop. Connecting before the start means that the end of a very short send cannot be
    // missed.
    connect(m_worker, &QThread::finished, this, [this] { finishSend(true); });
    m_worker->start();
}

// Called from the worker's finished signal and from the destructor. A null m_worker means that no
// send is left to conclude.
void TFTaskScheduler::finishSend(bool windowAlive)
{
    if (!m_worker)
        return;
    // The finished signal comes while the thread may still be winding down. Waiting ensures it has
    // ended before it is deleted and before m_sendResult is read.
    m_worker->wait();
    m_worker->deleteLater();
    m_worker = nullptr;
    QString failure;
    try {
        m_queue->recordOutcome(m_claim, m_sendResult);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    // The delay counts from the end of the send, not from the claim, and applies even when
    // recording the outcome failed.
    LastSendTime = QDateTime::currentDateTime();
    Sending = false;
    // On the destructor's path the window is going away, so nothing is shown, emitted or closed
    // from here on.
    if (!windowAlive)
        return;
    if (!failure.isEmpty())
        stopOnError(failure);
    refreshList();
    emit sendFinished();
    // Carries out the close that closeEvent put off. Sending is already false, so closeEvent lets
    // it through this time. Inside an MDI area it is the enclosing sub-window that gets closed.
    if (m_closeRequested) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    }
}

// Restores the focus by task id and not by row number, because the list is ordered by timelasttry
// and a row can move after an attempt. If the task is no longer listed, no focus is restored.
void TFTaskScheduler::refreshList()
{
    try {
        const int keep = focusedTask();
        qTasks->refresh();
        if (keep >= 0) {
            const int row = qTasks->rowOfKey(keep);
            if (row >= 0)
                vTasks->focusSourceRow(row);
        }
    } catch (const std::exception &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Load, e), MessageKind::Error);
    }
}

// Returns the idtask of the focused row, or -1 when no row is focused or the index lies outside
// the data set. Column 0 is its place in TasksSql, so reordering that select list would break
// this.
int TFTaskScheduler::focusedTask() const
{
    const int row = vTasks->focusedSourceRow();
    if (row < 0 || row >= qTasks->rowCount())
        return -1;
    return qTasks->value(row, 0).toInt();
}

void TFTaskScheduler::rescheduleFocusedTask()
{
    const int row = vTasks->focusedSourceRow();
    const int id = focusedTask();
    if (id < 0)
        return;
    // Columns 5 and 6 are started and starter, by their place in TasksSql. The value dates from
    // the last refresh of the list, so the queue still has its own say in reschedule below.
    const Variant started = qTasks->value(row, 5);
    if (!started.isNull()) {
        // A task being sent elsewhere would go twice.
        const QString question =
            QStringLiteral("La tâche %1 est en cours d'envoi par %2 depuis le %3.\n"
                           "La replanifier peut envoyer le message deux fois. Continuer ?")
                .arg(id)
                .arg(qTasks->value(row, 6).toString(), started.toString());
        if (userInteraction().ask(question, Buttons::YesNo) != Answer::Yes)
            return;
    }
    try {
        if (!m_queue->reschedule(id)) {
            userInteraction().showMessage(
                QStringLiteral("La tâche %1 est en cours d'envoi ; replanifiez-la une fois l'envoi terminé.")
                    .arg(id),
                MessageKind::Warning);
            return;
        }
    } catch (const std::exception &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Save, e), MessageKind::Error);
        return;
    }
    refreshList();
}

void TFTaskScheduler::clearEditor()
{
    // Deleting the parent box removes the label along with the field. It must happen before the
    // rows are cleared, as the boxes are reached through the field pointers.
    for (EditorRow &r : m_editorRows)
        delete r.field->parentWidget();
    m_editorRows.clear();
    editorError->hide();
    m_editorTask = -1;
}

// Rebuilds the editor from the stored attributes and drops any unsaved typing. m_editorTask is set
// only once they have been read, so after an error it stays at -1 and saving does nothing.
void TFTaskScheduler::fillEditor()
{
    clearEditor();
    const int id = focusedTask();
    if (id < 0)
        return;
    std::vector<TaskAttribute> attributes;
    try {
        attributes = readTaskAttributes(m_queue->attributesOf(id));
    } catch (const MailError &e) {
        editorError->setText(e.message());
        editorError->show();
        return;
    } catch (const std::exception &e) {
        editorError->setText(db::failureMessage(db::FailedAction::Load, e));
        editorError->show();
        return;
    }
    m_editorTask = id;
    QWidget *rows = m_editorRowsLayout->parentWidget();
    for (const TaskAttribute &a : attributes) {
        auto *box = new QWidget(rows);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->addWidget(new QLabel(a.name, box));
        // The stored value is kept beside the field so that an untouched password can be written
        // back exactly as it was.
        EditorRow row{a.name, a.value, nullptr, a.name == PasswordMember};
        if (row.password) {
            auto *edit = new QLineEdit(box);
            edit->setEchoMode(QLineEdit::Password);
            edit->setText(passwordMask());
            row.field = edit;
        } else {
            auto *memo = new QPlainTextEdit(box);
            memo->setPlainText(a.value);
            memo->setMaximumHeight(a.name == QLatin1String("smtp.message") ? 160 : 60);
            row.field = memo;
        }
        boxLayout->addWidget(row.field);
        // count() - 1 is the index of the stretch. With two boxes present the count is 3, so the
        // third box goes in at index 2 and the stretch moves to 3.
        m_editorRowsLayout->insertWidget(m_editorRowsLayout->count() - 1, box);
        m_editorRows.push_back(row);
    }
}

QList<QWidget *> TFTaskScheduler::editorFields() const
{
    QList<QWidget *> out;
    for (const EditorRow &r : m_editorRows)
        out << r.field;
    return out;
}

// Saves to the task the editor was filled from, not to whichever row has the focus now.
void TFTaskScheduler::BSaveAttributesClick()
{
    if (m_editorTask < 0)
        return;
    try {
        std::vector<TaskAttribute> attributes;
        for (const EditorRow &r : m_editorRows) {
            if (r.password) {
                const QString typed = static_cast<QLineEdit *>(r.field)->text();
                // The mask stands for the stored value; anything typed is kept protected.
                attributes.push_back({r.name, typed == passwordMask() ? r.stored : secrets().protect(typed)});
            } else {
                attributes.push_back({r.name, static_cast<QPlainTextEdit *>(r.field)->toPlainText()});
            }
        }
        m_queue->saveAttributes(m_editorTask, writeTaskAttributes(attributes));
    } catch (const std::exception &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Save, e), MessageKind::Error);
        return;
    }
    // Reached only after a successful save; on failure the typed text stays in the editor for
    // another try. Refilling puts the mask back over a newly typed password.
    refreshList();
    fillEditor();
}

} // namespace zelmo::royaltystatements
