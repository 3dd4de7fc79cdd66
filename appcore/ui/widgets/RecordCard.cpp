/*
 * Base window for editing one record, which guards its pending changes on closing and remembers
 * its placement. Close parts are registered beforehand, each with callbacks that test, save or
 * discard its changes. A close event runs the questions over the modified parts; only if none
 * refuses are the discards run, the placement stored and the event accepted. The first show reads
 * that placement back.
 */
#include "appcore/ui/widgets/RecordCard.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/db/DbError.h"
#include "appcore/ui/widgets/UserSettings.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSettings>

#include <exception>

namespace zelmo::ui
{

namespace
{

const QString kGeometry = QStringLiteral("geometry");

} // namespace

RecordCard::RecordCard(const QString &formName, qint64 key, QWidget *parent)
    : QWidget(parent), m_formName(formName), m_key(key)
{
    setObjectName(formName);
    // An accepted close deletes the card, so pointers to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
}

RecordCard::~RecordCard() = default;

void RecordCard::setMainDataset(Dataset *dataset, QWidget *firstEditor)
{
    m_main = dataset;
    m_firstEditor = firstEditor;
}

Dataset *RecordCard::mainDataset() const
{
    return m_main;
}

void RecordCard::startNewRecord(const CardPresets &presets)
{
    if (m_main) {
        // The insert comes first because the presets are written into the new record, in the order
        // given.
        m_main->insert();
        for (const auto &preset : presets)
            m_main->setFieldValue(preset.first, preset.second);
    }
    focusFirstEditor();
}

void RecordCard::focusFirstEditor()
{
    if (m_firstEditor)
        m_firstEditor->setFocus(Qt::OtherFocusReason);
}

void RecordCard::addClosePart(ClosePart part)
{
    m_parts.append(std::move(part));
}

void RecordCard::addDataset(Dataset *dataset, const QString &question, std::function<void()> reveal,
                            bool bringToFront)
{
    // The callbacks may outlive the dataset. Once it is destroyed the pointer reads null: the part
    // counts as unmodified, and saving or discarding does nothing.
    QPointer<Dataset> ds(dataset);
    addClosePart({question, [ds] { return ds && ds->isEditing(); },
                  [ds] {
                      if (ds)
                          ds->post();
                  },
                  [ds] {
                      if (ds)
                          ds->cancel();
                  },
                  std::move(reveal), bringToFront});
}

void RecordCard::setCloseQuestions(CloseQuestions mode, const QString &oneForAllQuestion)
{
    m_mode = mode;
    m_oneForAll = oneForAllQuestion;
}

bool RecordCard::isModified() const
{
    for (const ClosePart &p : m_parts) {
        if (p.isModified && p.isModified())
            return true;
    }
    return false;
}

void RecordCard::reportSaveError(const QString &message)
{
    userInteraction().showMessage(message, MessageKind::Error);
}

bool RecordCard::saveOne(ClosePart &part)
{
    // A part without a save callback counts as saved and does not hold up the close.
    if (!part.save)
        return true;
    try {
        part.save();
        return true;
    } catch (const std::exception &e) {
        reportSaveError(db::failureMessage(db::FailedAction::Save, e));
    }
    return false;
}

bool RecordCard::confirmClose()
{
    bool refused = false;
    // Parts answered No lose their changes only when the window really closes.
    QList<ClosePart *> discarded;
    // Ends both modes. With three modified parts answered Yes, No and Cancel, the first is already
    // saved, the second keeps its edits and the window stays open. The list holds pointers into
    // m_parts, so no part may be added while the questions run.
    auto finish = [&] {
        if (refused)
            return false;
        for (ClosePart *p : discarded) {
            if (p->discard)
                p->discard();
        }
        return true;
    };
    if (m_mode == CloseQuestions::OneForAll) {
        QList<ClosePart *> modified;
        for (ClosePart &p : m_parts) {
            if (p.isModified && p.isModified())
                modified << &p;
        }
        if (modified.isEmpty())
            return true;
        switch (userInteraction().ask(m_oneForAll, Buttons::YesNoCancel)) {
        case Answer::Yes:
            // saveOne stands left of the || so that it runs for each modified part, even after an
            // earlier one failed.
            for (ClosePart *p : modified)
                refused = !saveOne(*p) || refused;
            break;
        case Answer::No:
            discarded = modified;
            break;
        default:
            refused = true;
        }
        return finish();
    }
    for (ClosePart &p : m_parts) {
        if (!p.isModified || !p.isModified())
            continue;
        // The card and the page holding the part come into view before the question, so the user
        // sees what it is about.
        if (p.bringToFront) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
                sub->mdiArea() ? sub->mdiArea()->setActiveSubWindow(sub) : sub->raise();
            else
                raise();
        }
        if (p.reveal)
            p.reveal();
        switch (userInteraction().ask(p.question, Buttons::YesNoCancel)) {
        case Answer::Yes:
            refused = !saveOne(p) || refused;
            break;
        case Answer::No:
            discarded << &p;
            break;
        default:
            refused = true;
        }
    }
    return finish();
}

QWidget *RecordCard::placementWidget() const
{
    // In an MDI area the sub-window carries the position; the card's own geometry is only relative
    // to that frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return const_cast<RecordCard *>(this);
}

void RecordCard::savePlacement(QSettings &settings) const
{
    const QWidget *w = placementWidget();
    settings.beginGroup(m_formName);
    settings.setValue(kGeometry, w->geometry());
    settings.endGroup();
}

bool RecordCard::restorePlacement(QSettings &settings)
{
    settings.beginGroup(m_formName);
    const QRect r = settings.value(kGeometry).toRect();
    settings.endGroup();
    // With nothing stored the value converts to a null rectangle, which is invalid, and the window
    // keeps the placement it has.
    if (!r.isValid())
        return false;
    placementWidget()->setGeometry(r);
    return true;
}

void RecordCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the card is hidden and shown; restoring only once keeps a
    // move the user made since. By the first show, a sub-window that holds the card is already its
    // parent.
    if (!m_placementRestored) {
        m_placementRestored = true;
        restorePlacement(*openUserSettings());
    }
}

void RecordCard::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open, and the stored placement stays as it was.
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    savePlacement(*openUserSettings());
    event->accept();
}

} // namespace zelmo::ui
