#include "entitylists/ui/CardPages.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"

#include <QLineEdit>
#include <QTabWidget>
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
    p.layout->addWidget(p.grid, 1);
    if (withNavigator) {
        p.navigator = new ui::GridNavigator(p.page);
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

bool runCardCommand(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    return false;
}

} // namespace zelmo::entitylists
