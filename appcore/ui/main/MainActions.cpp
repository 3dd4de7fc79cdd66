/*
 * Describes the main window's commands in one table and turns that table into QAction objects.
 * createMainActions walks the table once, creates an action per row and decides from its kind, and
 * for window commands from the handler registry, whether it starts enabled. The resulting hash is
 * keyed by object name, which is also how the ribbon layout finds the actions. Handlers must
 * therefore be registered before createMainActions runs, since the registry is not consulted again
 * afterwards.
 */
#include "appcore/ui/main/MainActions.h"

#include "appcore/ui/main/MainActionRegistry.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>

namespace zelmo::ui
{

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<MainActionSpec> &mainActionSpecs()
{
    using K = MainActionKind;
    using S = QStyle;
    // The first field is a key as well as an object name: registerMainAction and the ribbon layout
    // must use exactly the same spelling, including case, as in "AListeContrats" beside
    // "aListeBenef". Names must be unique, because the hash built from this table keeps one action
    // per name. An ampersand in a caption marks the letter used as keyboard mnemonic. The shortcut
    // field may be left out and is then empty; only "aQuitter" sets it. Icons are stored as style
    // identifiers and not as pictures, so the table itself needs no running application.
    static const QList<MainActionSpec> specs = {
        // "Base de données"
        {"aListeBenef", QStringLiteral("Bénéficiaires"), K::Window, S::SP_DirIcon},
        {"AListeContrats", QStringLiteral("Contrats"), K::Window, S::SP_FileDialogDetailedView},
        {"aListeAD", QStringLiteral("&Artistes"), K::Window, S::SP_DirHomeIcon},
        {"aListeTitres", QStringLiteral("Titres"), K::Window, S::SP_MediaVolume},
        {"aEditCorrespTitres", QStringLiteral("Éditer les correspondances de titres"), K::Window,
         S::SP_FileDialogContentsView},
        {"aListeSupports", QStringLiteral("Supports"), K::Window, S::SP_DriveCDIcon},
        {"aEditCorrespSupports", QStringLiteral("Éditer les correspondances de supports"), K::Window,
         S::SP_FileDialogContentsView},
        {"aListeProjets", QStringLiteral("Projets"), K::Window, S::SP_DirOpenIcon},
        {"aCampagnesPubs", QStringLiteral("Campagnes publicitaires"), K::Window, S::SP_MessageBoxInformation},
        {"aGestionCorrespondancesPays", QStringLiteral("Correspondances de pays"), K::Window,
         S::SP_DriveNetIcon},
        {"aListeRules", QStringLiteral("Règles"), K::Window, S::SP_FileDialogListView},
        {"aImportVentes", QStringLiteral("Import de ventes"), K::Window, S::SP_ArrowDown},
        {"aListeImports", QStringLiteral("Liste des imports"), K::Window, S::SP_FileDialogListView},
        {"aImportBenefSorvanel", QStringLiteral("Import de bénéficiaires"), K::Window, S::SP_ArrowDown},
        {"aImportTitres", QStringLiteral("Import de titres"), K::Window, S::SP_ArrowDown},
        {"aImportTitresBelieve", QStringLiteral("Import de titres - Believe+IDOL"), K::Window,
         S::SP_ArrowDown},
        {"aImportTitresSPPF", QStringLiteral("Import de titres - SPPF"), K::Window, S::SP_ArrowDown},
        {"aImportProvisions", QStringLiteral("Import de provisions pour retours"), K::Window,
         S::SP_ArrowDown},
        {"aImprimeComptes", QStringLiteral("Imprimer la liste des comptes"), K::Window, S::SP_FileIcon},
        {"aVerifContrats", QStringLiteral("Vérification des contrats"), K::Nothing, S::SP_FileIcon},
        {"aRechercheContrats", QStringLiteral("Recherche de contrats"), K::Nothing, S::SP_FileIcon},
        {"aCheckTitleRatios", QStringLiteral("Vérifier les ratios des titres"), K::Builtin,
         S::SP_DialogApplyButton},
        {"aCheckTotalSalesByRetailer", QStringLiteral("Total des ventes par distributeur"), K::Builtin,
         S::SP_DialogApplyButton},
        // "Période"
        {"aListeVentes", QStringLiteral("Liste des &ventes"), K::Window, S::SP_FileDialogDetailedView},
        {"aStatements", QStringLiteral("Décomptes (nouveaux)"), K::Window, S::SP_FileDialogInfoView},
        {"aVentesSPPF", QStringLiteral("Ventes SPPF"), K::Window, S::SP_FileDialogInfoView},
        // "Système"
        {"aConfiguration", QStringLiteral("&Configuration"), K::Window, S::SP_FileDialogDetailedView},
        {"aTaskScheduler", QStringLiteral("Task scheduler"), K::Window, S::SP_BrowserReload},
        {"aConsoleSQL", QStringLiteral("Console SQL"), K::Builtin, S::SP_ComputerIcon},
        {"bSQLEditor", QStringLiteral("SQL Editor"), K::Builtin, S::SP_FileDialogContentsView},
        {"aLang_FR", QStringLiteral("Basculer en français"), K::Builtin, S::SP_ArrowRight},
        {"aLang_EN", QStringLiteral("Switch to english"), K::Builtin, S::SP_ArrowRight},
        {"aBackup", QStringLiteral("Sauvegarde"), K::Window, S::SP_DialogSaveButton},
        {"aToggleTabbedMDI", QStringLiteral("Onglets"), K::Builtin, S::SP_TitleBarNormalButton},
        {"aTileVertical", QStringLiteral("Mosaïque &verticale"), K::Builtin,
         S::SP_ToolBarVerticalExtensionButton},
        {"aArrange", QStringLiteral("&Réorganiser"), K::Builtin, S::SP_TitleBarNormalButton},
        {"aCascade", QStringLiteral("&Cascade"), K::Builtin, S::SP_TitleBarNormalButton},
        {"aTileHorizontal", QStringLiteral("Mosaïque &horizontale"), K::Builtin,
         S::SP_ToolBarHorizontalExtensionButton},
        {"aViderFichiers", QStringLiteral("Vider les fichiers"), K::Nothing, S::SP_TrashIcon},
        {"aRestoreDB", QStringLiteral("Restaurer une sauvegarde"), K::Window, S::SP_DialogOpenButton},
        {"aCreateTranslations", QStringLiteral("Create translations"), K::Builtin, S::SP_FileIcon},
        {"aFixSequences", QStringLiteral("Réparer les séquences"), K::Builtin, S::SP_BrowserReload},
        {"aCleanupCodes", QStringLiteral("Dédoublonner le fichier des codes"), K::Builtin,
         S::SP_DialogResetButton},
        {"aCleanup", QStringLiteral("Nettoyer les fichiers"), K::Builtin, S::SP_DialogResetButton},
        {"aDedoublonneTitreSupport", QStringLiteral("Dédoublonner les titres dans les supports"), K::Builtin,
         S::SP_DialogResetButton},
        {"bAddMissingEANUPC", QStringLiteral("Ajouter les codes EAN/UPC manquants"), K::Builtin,
         S::SP_FileDialogNewFolder},
        {"bAddMissingRefs", QStringLiteral("Ajouter les codes référence manquants"), K::Builtin,
         S::SP_FileDialogNewFolder},
        {"aCheckRI", QStringLiteral("Vérifier les contraintes de base de données (CBD)"), K::Window,
         S::SP_MessageBoxWarning},
        {"aMantis", QStringLiteral("Créer un ticket Mantis"), K::Window, S::SP_MessageBoxQuestion},
        {"aBulkImport", QStringLiteral("Bulk import"), K::Window, S::SP_ArrowDown},
        {"aQuitter", QStringLiteral("&Quitter"), K::Builtin, S::SP_DialogCloseButton,
         QStringLiteral("Alt+X")},
        // "Infos"
        {"aCheckUpdate", QStringLiteral("Rechercher une mise à jour"), K::Window, S::SP_BrowserReload},
        // "Tools"
        {"bImportRefFromUPC", QStringLiteral("Importer réf depuis des UPC"), K::Window, S::SP_ArrowDown},
    };
    return specs;
}

// Needs an existing QApplication, because the icons come from its style.
QHash<QString, QAction *> createMainActions(QObject *owner)
{
    QHash<QString, QAction *> actions;
    for (const MainActionSpec &entry : mainActionSpecs()) {
        const QString name = QString::fromLatin1(entry.name);
        // The owner deletes the action as its QObject parent; the hash holds plain pointers and
        // must not be used once the owner is gone.
        auto *action = new QAction(QApplication::style()->standardIcon(entry.icon), entry.caption, owner);
        action->setObjectName(name);
        if (!entry.shortcut.isEmpty())
            action->setShortcut(QKeySequence(entry.shortcut));
        // Builtin rows are enabled without a look at the registry, so "aConsoleSQL" is available
        // at once. A Window row such as "aListeTitres" depends on a handler registered under that
        // name. A Nothing row such as "aVerifContrats" stays disabled even if somebody registers a
        // handler for it.
        const bool available = entry.kind == MainActionKind::Builtin ||
                               (entry.kind == MainActionKind::Window && mainActionHandler(name));
        action->setEnabled(available);
        // An available action keeps Qt's default tooltip, which is derived from its caption.
        if (!available)
            action->setToolTip(kNotYetAvailable);
        // A second row with the same name would replace this entry, while the first action would
        // live on under its owner without being reachable through the hash.
        actions.insert(name, action);
    }
    return actions;
}

} // namespace zelmo::ui
