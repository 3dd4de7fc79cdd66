/*
 * Shared building blocks for record cards: grid tabs, named editors, caption translation and error
 * handling. Object names link these parts, since the names given to widgets at creation become the
 * keys under which translateCardTexts binds their captions. Commands run through runCardCommand,
 * which turns an exception into a message and a false result.
 */
#include "entitylists/ui/CardPages.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"

#include "appcore/translation/TranslatedTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::entitylists
{

GridPage addGridPage(QTabWidget *tabs, const QString &caption, const QString &gridName, bool withNavigator)
{
    GridPage p;
    p.page = new QWidget(tabs);
    p.layout = new QVBoxLayout(p.page);
    p.grid = new ui::GridView(p.page);
    p.grid->setObjectName(gridName);
    // The stretch of 1 gives the grid the spare height, so a navigator below it keeps its natural
    // size.
    p.layout->addWidget(p.grid, 1);
    if (withNavigator) {
        p.navigator = new ui::GridNavigator(p.page);
        // "vCanaux" is navigated by "navCanaux", "tvContrats" by "navContrats".
        int stem = 1;
        // The search starts at the second character, so a capital in first place is not taken for
        // the stem. A name with no later capital runs to its end and gives just "nav".
        while (stem < gridName.size() && !gridName.at(stem).isUpper())
            ++stem;
        p.navigator->setObjectName(QStringLiteral("nav") + gridName.mid(stem));
        p.layout->addWidget(p.navigator);
    }
    tabs->addTab(p.page, caption);
    return p;
}

QLineEdit *namedLineEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

void translateCardTexts(TranslatedTexts *texts, const QString &prefix, QWidget *root, QTabWidget *tabs,
                        const QStringList &tabNames)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        QString name = label->objectName();
        // A label without a name borrows its buddy's: one standing for an editor named "nom" is
        // bound as "Lnom". The buddy must therefore be set and named before this call.
        if (name.isEmpty() && label->buddy() && !label->buddy()->objectName().isEmpty())
            name = QLatin1Char('L') + label->buddy()->objectName();
        if (name.isEmpty() || label->text().isEmpty())
            continue;
        texts->bind(prefix + name, label->text(), [label](const QString &t) { label->setText(t); });
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // A tool button with a default action takes its text from that action, which the loop over
        // actions binds instead; binding both would give one caption two sources.
        auto *tool = qobject_cast<QToolButton *>(button);
        if (button->objectName().isEmpty() || button->text().isEmpty() || (tool && tool->defaultAction()))
            continue;
        texts->bind(prefix + button->objectName(), button->text(),
                    [button](const QString &t) { button->setText(t); });
    }
    for (QGroupBox *box : root->findChildren<QGroupBox *>()) {
        if (!box->objectName().isEmpty())
            texts->bind(prefix + box->objectName(), box->title(),
                        [box](const QString &t) { box->setTitle(t); });
    }
    for (QAction *action : root->findChildren<QAction *>()) {
        if (!action->objectName().isEmpty() && !action->text().isEmpty())
            texts->bind(prefix + action->objectName(), action->text(),
                        [action](const QString &t) { action->setText(t); });
    }
    // Tabs and names are paired by position up to the shorter of the two, and a null tabs skips
    // the loop. The callback keeps the index, so tabs must not be inserted or reordered
    // afterwards, or a text would land on the wrong tab.
    for (int i = 0; tabs && i < tabs->count() && i < tabNames.size(); ++i)
        texts->bind(prefix + tabNames.at(i), tabs->tabText(i),
                    [tabs, i](const QString &t) { tabs->setTabText(i, t); });
}

bool runCardCommand(const std::function<void()> &command)
{
    // Only exceptions derived from std::exception are caught; another type passes through to the
    // caller. The message is read as UTF-8 to keep its accents.
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    return false;
}

void openCardOf(const QString &keyColumn, const Variant &key)
{
    // The result is dropped because the user has already seen the error and there is nothing to
    // close here.
    runCardCommand([&] { OpenCardForField(keyColumn, key); });
}

} // namespace zelmo::entitylists
