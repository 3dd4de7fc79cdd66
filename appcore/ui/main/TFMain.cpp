/*
 * Runs the main window: it builds the ribbon from the actions, connects them to their work, and
 * shows or hides entries by the user's rights and the start-up values. The constructor prepares
 * everything that needs no visible window; the first show event then restores the look, fits the
 * ribbon, runs an unattended backup if one was asked for and checks the constraints. Maintenance
 * and query actions pass through runOnDatabase, which demands a connection and turns exceptions
 * into messages. m_skin holds the look in force, and the gallery and the palette menu are filled
 * from it.
 */
#include "appcore/ui/main/TFMain.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/maintenance/ConstraintValidation.h"
#include "appcore/maintenance/MissingReleaseCodes.h"
#include "appcore/maintenance/OrphanCleanup.h"
#include "appcore/maintenance/TrackListingDedup.h"
#include "appcore/maintenance/TranslationsExport.h"
#include "appcore/secrets/DatabaseSecrets.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/services/CodeCaches.h"
#include "appcore/services/FieldLookups.h"
#include "appcore/services/SequenceRepair.h"
#include "appcore/services/Translations.h"
#include "appcore/services/VersionCompare.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/ConnectionStatus.h"
#include "appcore/ui/main/LanguageSwitch.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/main/MainActions.h"
#include "appcore/ui/main/MainLogo.h"
#include "appcore/ui/main/MdiArrangement.h"
#include "appcore/ui/main/NewestVersion.h"
#include "appcore/ui/main/QueryToolLaunch.h"
#include "appcore/ui/main/TaskQueueOverrides.h"
#include "appcore/ui/main/UnattendedBackup.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/Ribbon.h"
#include "appcore/ui/widgets/TextStyle.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <exception>

namespace zelmo
{

// Set at the end of the first window's constructor, so code called during construction still finds
// it null. A second window built meanwhile leaves it alone.
TFMain *FMain = nullptr;

TFMain::TFMain(TDM &dm, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), m_ribbon(new ui::Ribbon(this)), m_mdi(new ui::MdiArea(this))
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Zelmo"));
    setMenuWidget(m_ribbon);
    setCentralWidget(m_mdi);
    m_mdi->setBackgroundPicture(ui::mainLogo());
    // The order matters: the ribbon is built from the actions, and both connectActions and
    // FormCreate look actions up, the latter also writing to the ribbon's parts.
    m_actions = ui::createMainActions(this);
    m_parts = ui::buildMainRibbon(*m_ribbon, m_actions);
    // The shortcuts work wherever the focus is, menus closed.
    addActions(m_actions.values());
    connectActions();
    FormCreate();
    if (!FMain)
        FMain = this;
}

TFMain::~TFMain()
{
    // Only the window that holds the pointer clears it, so destroying a second window does not
    // take the first one's away.
    if (FMain == this)
        FMain = nullptr;
}

void TFMain::FormCreate()
{
    const StartupValues &v = m_dm.values();
    // The setting lives in the database, so without a connection the check counts as off and
    // newestVersion returns the program's own version.
    const bool checkAutoUpdate =
        m_dm.isConnected() && m_dm.globalTables().config(QStringLiteral("checkautoupdate")).toBool();
    m_newest = zelmo::newestVersion(checkAutoUpdate, v.AppVersion);
    m_parts.bsVersion->setText(v.AppVersion);
    m_parts.bsVersion->setToolTip(action(QStringLiteral("aCheckUpdate"))->toolTip());
    // An empty version is skipped before the comparison, so a fetch that brought nothing shows no
    // notice. The tooltip set above stays unless a newer version is found.
    if (!m_newest.isEmpty() && IsNewerVersion(m_newest, v.AppVersion, userInteraction())) {
        const QString text = QStringLiteral("Version ") + m_newest + QStringLiteral(" disponible");
        ui::applyTextStyle(m_parts.bsVersion, ui::TextStyle::NewVersion);
        m_parts.bsVersion->setToolTip(text);
        userInteraction().toast(QStringLiteral("Nouvelle version"), text);
    }
    showVersionAndConnection();
    // Rights can be read only from a connected database; applyRights runs in either case, using
    // the values m_rights started with when offline.
    if (m_dm.isConnected())
        m_rights = readUserRights(m_dm.helpers(), v.DbUser, v.IsSuperUser);
    applyRights();
    action(QStringLiteral("aBulkImport"))->setVisible(v.DeveloperMode);
}

void TFMain::showVersionAndConnection()
{
    const StartupValues &v = m_dm.values();
    db::Connection &connection = m_dm.PgConnection1();
    m_parts.bsPostgres->setText(m_dm.isConnected() ? connection.serverVersionText()
                                                   : QStringLiteral("Non connecté"));
    m_parts.bsPostgres->setToolTip(QStringLiteral("%1@%2").arg(v.DbUser, v.DbServer));
    const bool tls = connection.usesTls();
    m_parts.bsDB->setProperty("tls", tls);
    // The padlock says that the live session is encrypted.
    m_parts.bsDB->setText((tls ? QStringLiteral("\U0001F512 ") : QString()) + v.DbName.toUpper());
    m_parts.bsDB->setToolTip(tls ? QStringLiteral("Base de données active (connexion chiffrée TLS)")
                                 : QStringLiteral("Base de données active"));
}

// Every entry is set both ways, shown or hidden, so calling this again after m_rights has changed
// is enough to bring the ribbon up to date.
void TFMain::applyRights()
{
    action(QStringLiteral("aConsoleSQL"))->setVisible(m_rights.candosql);
    // The query catalogue runs whatever statement is typed into it.
    action(QStringLiteral("bSQLEditor"))->setVisible(m_rights.candosql);
    // "Danger" holds the restore and the emptying: a user with either right
    // reaches it, each entry showing by its own right.
    m_parts.danger->menuAction()->setVisible(m_rights.candosql || m_rights.candobackups ||
                                             m_rights.canemptydb);
    action(QStringLiteral("aBackup"))->setVisible(m_rights.candobackups);
    action(QStringLiteral("aRestoreDB"))->setVisible(m_rights.candobackups);
    action(QStringLiteral("aViderFichiers"))->setVisible(m_rights.canemptydb);
}

void TFMain::showEvent(QShowEvent *event)
{
    // Qt sends a show event each time the window reappears, for example after being hidden; the
    // start-up work belongs to the first one only.
    QMainWindow::showEvent(event);
    if (!m_shown)
        FormShow();
}

void TFMain::FormShow()
{
    if (m_shown)
        return;
    // The flag is raised before the work, since a message box opened below runs its own event loop
    // and could let another show event in.
    m_shown = true;
    const StartupValues &v = m_dm.values();
    m_ribbon->setCurrentTab(0);
    setWindowTitle(mainWindowCaption(v));
    fitRibbonToScreen();

    // A null pointer makes restoreSkin fall back on the user's own settings. If the server fails
    // instead, the error is shown and start-up goes on with the look as it is.
    QueryHelpers *helpers = m_dm.isConnected() ? &m_dm.helpers() : nullptr;
    try {
        restoreSkin(m_skin, helpers, v.WorkstationKey);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    // This order is needed: the gallery creates the palette button and the menu's entries follow
    // the restored skin, and UpdatePalettesMenu then shows or hides that button.
    fillSkinGallery();
    FillPaletteList();
    UpdatePalettesMenu();

    const bool unattended = !m_dm.BackupName.isEmpty();
    if (unattended) {
        // The backup is finished before this returns; only the closing is put off to the event
        // loop. The exit code tells the caller of the program the outcome: 0 when the backup was
        // written, 1 when not.
        const bool written = runUnattendedBackup(m_dm.BackupName);
        // Closing ends the program once the showing is over.
        QTimer::singleShot(0, this, [this, written] {
            close();
            QCoreApplication::exit(written ? 0 : 1);
        });
    }

    m_parts.tarmoMenu->menuAction()->setVisible(v.DeveloperMode);
    m_parts.bTest->defaultAction()->setVisible(v.DeveloperMode);

    applyInterfaceLanguage(storedInterfaceLanguage());

    if (m_dm.isConnected())
        CheckUnvalidatedConstraints(m_dm.helpers(), m_dm.helpers().schema(), unattended);
}

void TFMain::fitRibbonToScreen()
{
    const QScreen *display = screen();
    if (!display)
        return;
    // On a narrow screen (1366 pixels) the buttons would be cut to a few
    // letters: a slightly smaller font keeps every caption whole.
    const int available = display->availableGeometry().width();
    QFont font = m_ribbon->font();
    // Each turn takes half a point off until the ribbon fits or the font is down to 7 points: from
    // 9, at most four turns, 8.5, 8, 7.5 and 7. A font sized in pixels reports -1 points, so it is
    // left alone.
    while (m_ribbon->minimumSizeHint().width() > available && font.pointSizeF() > 7.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        m_ribbon->setFont(font);
    }
}

// Runs the work at once, not later, so callers may capture their locals by reference. Exceptions
// have to stop here because Qt does not support letting them escape from a slot. Without a
// connection the work is not started.
void TFMain::runOnDatabase(const std::function<void()> &work)
{
    if (!m_dm.requireConnection())
        return;
    try {
        work();
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFMain::connectActions()
{
    for (const ui::MainActionSpec &entry : ui::mainActionSpecs()) {
        const QString name = QString::fromLatin1(entry.name);
        // The handler is looked up twice. An action with none at this moment is never connected,
        // so handlers must be registered before the window is built; the second lookup, at the
        // click, picks up one that has been replaced since.
        if (entry.kind != ui::MainActionKind::Window || !ui::mainActionHandler(name))
            continue;
        connect(action(name), &QAction::triggered, this, [this, name] {
            if (const ui::MainActionHandler *handler = ui::mainActionHandler(name)) {
                try {
                    (*handler)(*m_mdi, this);
                } catch (const std::exception &e) {
                    userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
                }
            }
        });
    }

    connect(action(QStringLiteral("aQuitter")), &QAction::triggered, this, &QWidget::close);
    connect(action(QStringLiteral("aLang_FR")), &QAction::triggered, this,
            [] { switchInterfaceLanguage(QStringLiteral("fr")); });
    connect(action(QStringLiteral("aLang_EN")), &QAction::triggered, this,
            [] { switchInterfaceLanguage(QStringLiteral("en")); });

    QAction *tabbed = action(QStringLiteral("aToggleTabbedMDI"));
    connect(tabbed, &QAction::triggered, this, [this, tabbed] {
        // Triggering a checkable action flips its tick by itself, so the tick is set again from
        // the state the area really has.
        m_mdi->setTabbed(!m_mdi->isTabbed());
        tabbed->setChecked(m_mdi->isTabbed());
    });
    connect(action(QStringLiteral("aTileVertical")), &QAction::triggered, this,
            [this] { ui::tileVertically(*m_mdi); });
    connect(action(QStringLiteral("aTileHorizontal")), &QAction::triggered, this,
            [this] { ui::tileHorizontally(*m_mdi); });
    connect(action(QStringLiteral("aCascade")), &QAction::triggered, m_mdi, &QMdiArea::cascadeSubWindows);
    connect(action(QStringLiteral("aArrange")), &QAction::triggered, m_mdi, &QMdiArea::tileSubWindows);

    QAction *taskQueue = action(QStringLiteral("aTaskScheduler"));
    // The opener is tested once, while the window is being built; one registered later leaves this
    // action unconnected.
    if (taskQueueOpener()) {
        taskQueue->setEnabled(true);
        taskQueue->setToolTip(QString());
        connect(taskQueue, &QAction::triggered, this, [this] {
            runOnDatabase([this] {
                // The stored password is protected by the configuration window
                // that writes it; what it stores in the clear comes back as is.
                DatabaseSecrets secrets(m_dm.PgConnection1());
                const auto overrides =
                    taskQueueSmtpOverrides(m_dm.helpers(), [&secrets](const QString &stored) {
                        const std::optional<QString> clear = secrets.reveal(stored);
                        // A password that cannot be read stops the launch with an exception, so
                        // that neither an empty text nor the stored one is passed on as if it were
                        // the password.
                        if (!clear)
                            throw std::runtime_error(
                                "Le mot de passe SMTP de remplacement ne peut pas être déchiffré : "
                                "saisissez-le à nouveau dans la configuration");
                        return *clear;
                    });
                taskQueueOpener()(*m_mdi, m_dm.PgConnection1(), overrides);
            });
        });
    }
    connectMaintenanceActions();
    connectQueryTools();
}

void TFMain::connectMaintenanceActions()
{
    // Connects a named action to work that needs the database. The work is copied into the
    // connection, because this helper and its arguments are gone by the time of the click.
    auto onDatabase = [this](const QString &name, std::function<void()> work) {
        connect(action(name), &QAction::triggered, this, [this, work] { runOnDatabase(work); });
    };
    onDatabase(QStringLiteral("aFixSequences"), [this] { fixsequences(m_dm.helpers()); });
    onDatabase(QStringLiteral("aCleanupCodes"), [this] {
        // Without the code cache service the click does nothing and shows no message.
        if (CodeCaches *codes = m_dm.service<CodeCaches>())
            codes->CleanupDuplicateCodes();
    });
    onDatabase(QStringLiteral("aCleanup"), [this] { CleanupOrphans(m_dm.helpers()); });
    onDatabase(QStringLiteral("aDedoublonneTitreSupport"),
               [this] { DedoublonneTitreSupport(m_dm.helpers()); });
    onDatabase(QStringLiteral("bAddMissingEANUPC"), [this] { AddMissingUpcCodes(m_dm.helpers()); });
    onDatabase(QStringLiteral("bAddMissingRefs"), [this] { AddMissingRefCodes(m_dm.helpers()); });
    onDatabase(QStringLiteral("aCreateTranslations"), [this] {
        // The program folder is not writable on an installed system; start-up
        // also reads the user's file.
        const QString path = userTranslationsCsvPath();
        const TranslationsExportResult result = ExportTranslationsCsv(m_dm.PgConnection1(), path);
        // Skipped texts do not make the export fail: the warning lists them, and the toast with
        // the file's path follows all the same.
        if (!result.skipped.isEmpty())
            userInteraction().showMessage(
                QStringLiteral("Traductions non exportées (leur texte contient un saut de ligne) :\r\n") +
                    result.skipped.join(QStringLiteral("\r\n")),
                MessageKind::Warning);
        userInteraction().toast(QStringLiteral("Create translations"), path, ToastLength::ShortAlert);
    });
}

void TFMain::connectQueryTools()
{
    // The context is filled at the click, not here, so the console gets the interface language of
    // that moment. The lambda captures only the window, so the connections below can keep copies
    // after this function returns.
    auto context = [this](const QString &singleQuery) {
        QueryToolContext c;
        c.connection = &m_dm.PgConnection1();
        c.doubleClick = &OpenCardForField;
        c.lookupSql = &LookupSqlForField;
        c.singleQuery = singleQuery;
        c.queriesFolder = m_dm.values().ProgramDir + QStringLiteral("Requetes");
        c.inEnglish = interfaceLanguage() == QLatin1String("en");
        return c;
    };
    // One table serves the three console actions: aConsoleSQL opens with no query, while
    // aCheckTitleRatios opens "ZELMO_check_titleratios".
    const struct {
        const char *action;
        QString query;
    } consoles[] = {
        {"aConsoleSQL", QString()},
        {"aCheckTitleRatios", kOwnQueryPrefix + QStringLiteral("check_titleratios")},
        {"aCheckTotalSalesByRetailer", kOwnQueryPrefix + QStringLiteral("TotalVentesParDistributeur")}};
    for (const auto &console : consoles) {
        QAction *a = action(QString::fromLatin1(console.action));
        // As openers are looked for only here, one registered after the window is built does not
        // enable the action.
        if (!sqlConsoleOpener()) {
            a->setEnabled(false);
            a->setToolTip(ui::kNotYetAvailable);
            continue;
        }
        // The table is a local array, so the connection needs its own copy of the name.
        const QString query = console.query;
        connect(a, &QAction::triggered, this, [this, context, query] {
            runOnDatabase([&] { sqlConsoleOpener()(*m_mdi, context(query)); });
        });
    }
    QAction *editor = action(QStringLiteral("bSQLEditor"));
    if (!queryCatalogueOpener()) {
        editor->setEnabled(false);
        editor->setToolTip(ui::kNotYetAvailable);
        return;
    }
    connect(editor, &QAction::triggered, this, [this, context] {
        runOnDatabase([&] {
            QueryToolContext c = context(QString());
            c.lookups = queryCatalogueLookups();
            queryCatalogueOpener()(*m_mdi, c);
        });
    });
}

void TFMain::fillSkinGallery()
{
    ui::RibbonGroup *group = m_parts.skinGroup;
    // The gallery is filled once; the installed styles are not read again while the window lives.
    if (!group->actions().isEmpty())
        return;
    auto *choices = new QActionGroup(this);
    choices->setExclusive(true);
    for (const QString &skin : availableSkins()) {
        auto *a = new QAction(skin, choices);
        a->setObjectName(QStringLiteral("skin_") + skin);
        a->setCheckable(true);
        // If no skin was restored, m_skin holds an empty name and no entry is ticked.
        a->setChecked(skin == m_skin.skin());
        group->addSmallAction(a);
        connect(a, &QAction::triggered, this, [this, skin] { skinChosen(skin); });
    }
    // Added after the skins, so the palette button comes last in the group.
    m_parts.paletteButton = group->addMenu(m_parts.palettes);
}

void TFMain::FillPaletteList()
{
    // Clearing deletes the menu's old entries, so paletteChosen must not call this: it would
    // destroy the action whose signal is still running. skinChosen can, as its actions belong to
    // the gallery.
    m_parts.palettes->clear();
    auto *choices = new QActionGroup(m_parts.palettes);
    for (const QString &palette : palettesOfSkin(m_skin.skin())) {
        QAction *a = m_parts.palettes->addAction(palette);
        a->setCheckable(true);
        a->setChecked(palette == m_skin.palette());
        choices->addAction(a);
        connect(a, &QAction::triggered, this, [this, palette] { paletteChosen(palette); });
    }
}

void TFMain::UpdatePalettesMenu()
{
    // Fusion has four palettes and shows the button; a style with only its standard palette hides
    // it, since there is nothing to choose.
    if (m_parts.paletteButton)
        m_parts.paletteButton->setVisible(palettesOfSkin(m_skin.skin()).size() > 1);
}

void TFMain::skinChosen(const QString &skin)
{
    // No palette is passed, so a new skin starts with its first one: choosing Fusion again while
    // "Sombre" is in force goes back to "Standard".
    if (!m_skin.apply(skin))
        return;
    FillPaletteList();
    UpdatePalettesMenu();
    try {
        // The look is already changed at this point, so a failed save is reported but the choice
        // stays in force for this session.
        storeSkin(m_skin, m_dm.isConnected() ? &m_dm.helpers() : nullptr, m_dm.values().WorkstationKey);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFMain::paletteChosen(const QString &palette)
{
    // The menu needs no refilling after this: its exclusive group has already moved the tick to
    // the chosen entry.
    if (!m_skin.applyPalette(palette))
        return;
    try {
        storePalette(m_skin, m_dm.isConnected() ? &m_dm.helpers() : nullptr, m_dm.values().WorkstationKey);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

} // namespace zelmo
