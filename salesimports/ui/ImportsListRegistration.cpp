/*
 * Connects the list of imports and its related tools to the main window's actions, and supplies
 * the function that opens a matching window. Each action first requires a connection and does
 * nothing without one. The lists and the integrity check open as single instances in the MDI area,
 * while the two import tools run through exec() with the main window as parent. The action
 * handlers capture dm by reference, so it must outlive them.
 */
#include "salesimports/ui/ImportsListRegistration.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/services/SingleInstanceForm.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "salesimports/ui/MatchSalesOpener.h"
#include "salesimports/ui/TFCheckRI.h"
#include "salesimports/ui/TFImportProvisions.h"
#include "salesimports/ui/TFImports.h"
#include "salesimports/ui/TFMatchSales.h"
#include "salesimports/ui/TFRegles.h"
#include "salesimports/ui/TFTool_ImportRefFromUPC.h"

#include <QMdiSubWindow>

#include <exception>

namespace zelmo::salesimports
{

void registerImportsList(TDM &dm)
{
    // "Correspondances": a new matching window per call, in the area of the list of imports.
    setMatchSalesOpener([](QWidget *from, int idImport) {
        // The search starts at the calling widget itself and climbs its parents until it meets an
        // MDI area. It ends with null when there is none, or when no widget was given.
        ui::MdiArea *area = nullptr;
        for (QWidget *w = from; w && !area; w = w->parentWidget())
            area = qobject_cast<ui::MdiArea *>(w);
        // Created without a parent, since its place is settled just below: inside a frame of the
        // area found, or as a window of its own.
        auto *window = new TFMatchSales(nullptr, idImport);
        if (area) {
            QMdiSubWindow *sub = area->addWindow(window);
            sub->show();
            area->setActiveSubWindow(sub);
        } else {
            window->show();
        }
    });
    ui::registerMainAction(QStringLiteral("aListeImports"), [&dm](ui::MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        ui::OpenSingleInstanceForm(area, TFImports::staticMetaObject, false,
                                   [&dm] { return new TFImports(dm.PgConnection1()); });
    });
    ui::registerMainAction(QStringLiteral("aListeRules"), [&dm](ui::MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        ui::OpenSingleInstanceForm(area, TFRegles::staticMetaObject, false,
                                   [&dm] { return new TFRegles(dm.PgConnection1(), &dm.globalTables()); });
    });
    ui::registerMainAction(QStringLiteral("aCheckRI"), [&dm](ui::MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        // The window is built by the factory inside this call, so an exception from its
        // constructor comes out here. It is caught and shown as a message because it must not
        // travel on into Qt's event handling.
        try {
            ui::OpenSingleInstanceForm(area, TFCheckRI::staticMetaObject, false, [&dm] {
                return new TFCheckRI(dm.PgConnection1(), [](const QString &field, const Variant &value) {
                    OpenCardForField(field, value);
                });
            });
        } catch (const std::exception &e) {
            // A rule file that cannot be read: the window does not open.
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
    });
    ui::registerMainAction(QStringLiteral("aImportProvisions"), [&dm](ui::MdiArea &, QWidget *mainWindow) {
        if (!dm.requireConnection())
            return;
        // This window lives on the stack, so it is destroyed as soon as exec() returns.
        TFImportProvisions window(dm.PgConnection1(), mainWindow);
        window.exec();
    });
    ui::registerMainAction(QStringLiteral("bImportRefFromUPC"), [&dm](ui::MdiArea &, QWidget *mainWindow) {
        if (!dm.requireConnection())
            return;
        // Freed when it closes.
        auto *window = new TFTool_ImportRefFromUPC(dm.PgConnection1(), mainWindow);
        window->exec();
    });
}

} // namespace zelmo::salesimports
