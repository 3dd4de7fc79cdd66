#pragma once

#include "appcore/ui/main/MainRibbonLayout.h"
#include "appcore/ui/main/SkinPalettes.h"
#include "appcore/ui/main/UserRights.h"

#include <QHash>
#include <QMainWindow>

class QAction;

namespace zelmo
{

class TDM;

namespace ui
{
class MdiArea;
class Ribbon;
} // namespace ui

// The program's main window: a ribbon over the MDI area that holds every
// list, card, wizard and tool window. It shows the version and the
// connection, hides what the user has no right to, keeps the skin, switches
// the language, runs the command line's unattended backup and offers to
// validate the database's unvalidated constraints when it is first shown.
class TFMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFMain(TDM &dm, QWidget *parent = nullptr);
    ~TFMain() override;

    // An action by its object name ("aListeTitres"), or nullptr.
    QAction *action(const QString &name) const { return m_actions.value(name); }
    ui::Ribbon *ribbon() const { return m_ribbon; }
    ui::MdiArea *mdiArea() const { return m_mdi; }
    const UserRights &rights() const { return m_rights; }
    const SkinState &skin() const { return m_skin; }
    // The newest version known at creation (AppVersion when not checked).
    const QString &newestVersion() const { return m_newest; }

    // What runs when the window is first shown (public for tests and for a
    // start that never shows it).
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void showVersionAndConnection();
    void fitRibbonToScreen();
    void applyRights();
    void connectActions();
    void connectMaintenanceActions();
    void connectQueryTools();
    void fillSkinGallery();
    void FillPaletteList();
    void UpdatePalettesMenu();
    void skinChosen(const QString &skin);
    void paletteChosen(const QString &palette);
    // Runs a database action: only when connected; a thrown error is shown.
    void runOnDatabase(const std::function<void()> &work);

    TDM &m_dm;
    ui::Ribbon *m_ribbon;
    ui::MdiArea *m_mdi;
    QHash<QString, QAction *> m_actions;
    ui::MainRibbonParts m_parts;
    UserRights m_rights;
    SkinState m_skin;
    QString m_newest;
    bool m_shown = false;
};

// The program's main window; nullptr until it is created.
extern TFMain *FMain;

} // namespace zelmo
