/*
 * Arranges existing actions into the ribbon's two tabs, the quick-access bar and the application
 * menu. Builder looks each action up by object name and makes the button or menu entry for it,
 * tying the button's visibility to the action. The menus come first, because some of them are
 * placed both in a group and in the application menu. Widgets and menus that have to be reached
 * later are handed back in MainRibbonParts.
 */
#include "appcore/ui/main/MainRibbonLayout.h"

#include "appcore/ui/widgets/Ribbon.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace zelmo::ui
{

namespace
{

// Ribbon buttons do not follow their action's visibility by themselves.
QToolButton *followVisibility(QToolButton *button, QAction *action)
{
    // Sets the starting state, since the signal below only reports later changes.
    button->setVisible(action->isVisible());
    // The button is the context object, so the connection ends with it and the lambda cannot run
    // on a deleted button. The signal fires for other property changes as well; setting the same
    // visibility again does no harm.
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setVisible(action->isVisible()); });
    return button;
}

// Short-lived helper that keeps references to the ribbon and the hash, so both must outlast it.
class Builder
{
public:
    Builder(Ribbon &ribbon, const QHash<QString, QAction *> &actions) : m_ribbon(ribbon), m_actions(actions)
    {
    }

    // An unknown name gives nullptr, which followVisibility would dereference; each name used
    // below must match a row of mainActionSpecs() to the letter.
    QAction *a(const char *name) const { return m_actions.value(QString::fromLatin1(name)); }

    // The ribbon owns the menu, whichever buttons or menus show it later.
    QMenu *menu(const QString &title, const char *objectName, std::initializer_list<const char *> names)
    {
        auto *m = new QMenu(title, &m_ribbon);
        m->setObjectName(QString::fromLatin1(objectName));
        for (const char *n : names)
            m->addAction(a(n));
        return m;
    }

    void large(RibbonGroup *g, const char *name) { followVisibility(g->addLargeAction(a(name)), a(name)); }
    void small(RibbonGroup *g, const char *name)
    {
        QToolButton *button = followVisibility(g->addSmallAction(a(name)), a(name));
        // Squeezed, a small button would show its icon and a few letters.
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    }
    void splitLarge(RibbonGroup *g, const char *name, const char *beside)
    {
        QToolButton *button = followVisibility(g->addLargeAction(a(name)), a(name));
        // The main action is repeated as the first entry, so the drop-down offers both commands:
        // for titles, "aListeTitres" and then "aEditCorrespTitres". MenuButtonPopup keeps a click
        // on the button itself for the main action and opens the menu from the arrow.
        auto *m = new QMenu(button);
        m->addAction(a(name));
        m->addAction(a(beside));
        button->setMenu(m);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    QToolButton *menuButton(RibbonGroup *g, QMenu *m, bool isLarge = false)
    {
        // A menu's visibility lives in its menuAction(), so hiding that action hides the ribbon
        // button too.
        return followVisibility(g->addMenu(m, isLarge), m->menuAction());
    }

    Ribbon &m_ribbon;
    const QHash<QString, QAction *> &m_actions;
};

} // namespace

MainRibbonParts buildMainRibbon(Ribbon &ribbon, const QHash<QString, QAction *> &actions)
{
    Builder b(ribbon, actions);
    MainRibbonParts parts;

    // The finished menu has seven actions in three blocks of two, four and one; it is used again
    // in the application menu.
    QMenu *imports = b.menu(QStringLiteral("Imports"), "mImports", {"aImportVentes", "aListeImports"});
    imports->addSeparator();
    for (const char *n :
         {"aImportBenefSorvanel", "aImportTitres", "aImportTitresBelieve", "aImportTitresSPPF"})
        imports->addAction(b.a(n));
    imports->addSeparator();
    imports->addAction(b.a("aImportProvisions"));
    QMenu *reports = b.menu(QStringLiteral("Rapports"), "mRapports",
                            {"aImprimeComptes", "aVerifContrats", "aRechercheContrats"});
    QMenu *checks = b.menu(QStringLiteral("Vérifications"), "mVerifications",
                           {"aCheckTitleRatios", "aCheckTotalSalesByRetailer"});

    const int main = ribbon.addTab(QStringLiteral("Fonctions principales"));
    RibbonGroup *db = ribbon.addGroup(main, QStringLiteral("Base de données"));
    for (const char *n : {"aListeBenef", "AListeContrats", "aListeAD"})
        b.large(db, n);
    // The correspondences sit beside their list, in its drop-down, so the
    // ribbon stays readable on a 1366-pixel screen.
    b.splitLarge(db, "aListeTitres", "aEditCorrespTitres");
    b.splitLarge(db, "aListeSupports", "aEditCorrespSupports");
    b.large(db, "aListeProjets");
    for (const char *n : {"aCampagnesPubs", "aGestionCorrespondancesPays", "aListeRules"})
        b.small(db, n);
    b.menuButton(db, imports);
    b.menuButton(db, reports);
    b.menuButton(db, checks);

    RibbonGroup *period = ribbon.addGroup(main, QStringLiteral("Période"));
    b.small(period, "aListeVentes");
    b.small(period, "aStatements");
    b.small(period, "aVentesSPPF");

    RibbonGroup *system = ribbon.addGroup(main, QStringLiteral("Système"));
    for (const char *n : {"aConfiguration", "aTaskScheduler", "aConsoleSQL"})
        b.small(system, n);
    b.menuButton(system, b.menu(QStringLiteral("Langue"), "mLangue", {"aLang_FR", "aLang_EN"}));
    b.small(system, "aBackup");
    QAction *tabbed = b.a("aToggleTabbedMDI");
    // Set here because MainActionSpec has no field for a checkable action.
    tabbed->setCheckable(true);
    QToolButton *tabbedButton = followVisibility(system->addSmallAction(tabbed), tabbed);
    tabbedButton->setMenu(b.menu(QStringLiteral("Fenêtres"), "mFenetres",
                                 {"aTileVertical", "aArrange", "aCascade", "aTileHorizontal"}));
    tabbedButton->setPopupMode(QToolButton::MenuButtonPopup);

    // This menu is nested inside the Danger menu but also returned by itself, so its visibility
    // can be controlled apart from its parent's.
    parts.tarmoMenu = b.menu(QStringLiteral("Maintenance"), "bTarmoMenu", {"aCreateTranslations"});
    parts.danger = b.menu(QStringLiteral("Danger"), "mDanger", {"aViderFichiers", "aRestoreDB"});
    parts.danger->addMenu(parts.tarmoMenu);
    b.menuButton(system, parts.danger);
    QMenu *cleanups = b.menu(
        QStringLiteral("Nettoyages"), "mNettoyages",
        {"aCleanupCodes", "aCleanup", "aDedoublonneTitreSupport", "bAddMissingEANUPC", "bAddMissingRefs"});
    QMenu *utilities = b.menu(QStringLiteral("Utilitaires"), "mUtilitaires", {"aFixSequences"});
    utilities->addMenu(cleanups);
    for (const char *n : {"aCheckRI", "aMantis", "aBulkImport"})
        utilities->addAction(b.a(n));
    b.menuButton(system, utilities);
    // This action is made here and has no row in mainActionSpecs(). It starts hidden, and its
    // button with it; making the action visible brings the button back.
    auto *test = new QAction(QStringLiteral("Test"), &ribbon);
    test->setObjectName(QStringLiteral("BTest"));
    test->setVisible(false);
    parts.bTest = followVisibility(system->addLargeAction(test), test);
    b.large(system, "aQuitter");

    RibbonGroup *infos = ribbon.addGroup(main, QStringLiteral("Infos"));
    QAction *update = b.a("aCheckUpdate");
    // Shows the version, not the action's caption: bound by hand.
    parts.bsVersion = new QToolButton(infos);
    parts.bsVersion->setObjectName(QStringLiteral("bsVersion"));
    parts.bsVersion->setAutoRaise(true);
    parts.bsVersion->setIcon(update->icon());
    parts.bsVersion->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Icon and enabled state are copied once, so the button shows whether "aCheckUpdate" was
    // available when the ribbon was built.
    parts.bsVersion->setEnabled(update->isEnabled());
    QObject::connect(parts.bsVersion, &QToolButton::clicked, update, &QAction::trigger);
    infos->addSmallWidget(parts.bsVersion);
    // Both labels start without text and are filled through the returned parts.
    parts.bsPostgres = new QLabel(infos);
    parts.bsPostgres->setObjectName(QStringLiteral("bsPostgres"));
    infos->addSmallWidget(parts.bsPostgres);
    parts.bsDB = new QLabel(infos);
    parts.bsDB->setObjectName(QStringLiteral("bsDB"));
    parts.bsDB->setToolTip(QStringLiteral("Base de données active"));
    infos->addSmallWidget(parts.bsDB);

    const int more = ribbon.addTab(QStringLiteral("Fonctions supplémentaires"));
    parts.skinGroup = ribbon.addGroup(more, QStringLiteral("Skin"));
    // Created and returned without being placed in a group here.
    parts.palettes = new QMenu(QStringLiteral("Palettes"), &ribbon);
    parts.palettes->setObjectName(QStringLiteral("bPalettes"));
    RibbonGroup *tools = ribbon.addGroup(more, QStringLiteral("Tools"));
    b.large(tools, "bImportRefFromUPC");

    // These are the same QAction objects as in the tabs, so enabling or disabling one shows
    // everywhere. "bSQLEditor" has no button in the tabs and is placed only here.
    for (const char *n :
         {"aListeBenef", "AListeContrats", "aListeSupports", "aListeTitres", "aListeVentes", "bSQLEditor"})
        ribbon.addQuickAccessAction(b.a(n));
    QMenu *app = ribbon.applicationMenu();
    for (const char *n :
         {"aListeBenef", "AListeContrats", "aListeAD", "aListeSupports", "aListeProjets", "aCampagnesPubs"})
        app->addAction(b.a(n));
    app->addMenu(imports);
    app->addMenu(reports);
    for (const char *n : {"aStatements", "aVentesSPPF", "aConfiguration", "aConsoleSQL", "aBackup"})
        app->addAction(b.a(n));
    return parts;
}

} // namespace zelmo::ui
