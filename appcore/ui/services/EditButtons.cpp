/*
 * Hangs icon buttons on the trailing side of a line edit. AddEditButton finds or makes the one
 * helper object kept as a child of the editor, lets it refuse a caption already present, and has
 * it create the action. Clicks on the editor's buttons all reach one stored handler, which tells
 * them apart by index.
 */
#include "appcore/ui/services/EditButtons.h"

#include <QAction>
#include <QLineEdit>

namespace zelmo::ui
{

namespace
{

// The buttons of one editor and their shared click handler.
class EditButtonSet : public QObject
{
public:
    explicit EditButtonSet(QLineEdit *editor) : QObject(editor), m_editor(editor)
    {
        setObjectName(QStringLiteral("zelmoEditButtons"));
    }

    static EditButtonSet *of(QLineEdit *editor)
    {
        // The set is found by its object name, which must stay equal to the one given in the
        // constructor.
        if (auto *set = editor->findChild<EditButtonSet *>(QStringLiteral("zelmoEditButtons"),
                                                           Qt::FindDirectChildrenOnly))
            return set;
        return new EditButtonSet(editor);
    }

    bool has(const QString &caption) const
    {
        for (const QAction *a : m_buttons)
            if (a->text() == caption)
                return true;
        return false;
    }

    void add(const QIcon &picture, const QString &caption)
    {
        auto *action = new QAction(picture, caption, m_editor);
        action->setToolTip(caption);
        // Read before the append, so the first button gets 0 and the second 1.
        const int index = int(m_buttons.size());
        // The handler is looked up at click time, so earlier buttons also call the latest one.
        connect(action, &QAction::triggered, this, [this, index] {
            if (handler)
                handler(m_editor, index);
        });
        m_editor->addAction(action, QLineEdit::TrailingPosition);
        m_buttons.append(action);
    }

    EditButtonHandler handler;

private:
    QLineEdit *m_editor;
    QList<QAction *> m_buttons;
};

} // namespace

void AddEditButton(QLineEdit *editor, const QIcon &picture, const QString &caption, EditButtonHandler handler)
{
    EditButtonSet *set = EditButtonSet::of(editor);
    // A repeated caption leaves the stored handler unchanged too.
    if (set->has(caption))
        return;
    set->add(picture, caption);
    set->handler = std::move(handler);
}

} // namespace zelmo::ui
