#pragma once

#include "appcore/ui/widgets/DropTarget.h"
#include "appcore/ui/widgets/RecordCard.h"
#include "entitylists/ui/CardCommands.h"
#include "entitylists/ui/CardContext.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace zelmo
{
class Dataset;
class ResultRowSource;
namespace ui
{
class GridNavigator;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::entitylists
{

class ProjectCardData;

// The record card of a project: its columns, the releases and titles
// attached to it (by dropping them on their grids; detaching only clears
// their project) and its quantities per contract and closing. Each save
// re-reads the shared projects list, so that open cards show the change.
class TFFicheProjet : public ui::RecordCard, public ui::DropTarget
{
    Q_OBJECT
public:
    TFFicheProjet(const CardContext &context, qint64 AIdProjet, QWidget *parent = nullptr);

    bool acceptsRows(const ui::DraggedRows &rows) const override;
    void dropRows(const ui::DraggedRows &rows) override;

    // Drops on "Supports rattachés" and "Titres rattachés".
    void dropReleases(const ui::DraggedRows &rows);
    void dropTitles(const ui::DraggedRows &rows);
    // Detaching: the grids' Delete buttons, and the Delete key (`byKeyboard`).
    void detachReleases(bool byKeyboard);
    void detachTitles();

    // The project's data; tests reach the widgets by their object names.
    ProjectCardData &data() const { return *m_data; }

    enum Tab { TabGeneral = 0, TabSupports = 1, TabTitres = 2, TabVentes = 3 };

private:
    QLineEdit *ENom;
    QCheckBox *CBGererPaliers;
    QLineEdit *ERef;
    QLineEdit *EInterprete;
    QLineEdit *ELabel;
    QComboBox *CBGenre;
    QPlainTextEdit *MNotes;
    QLineEdit *ETerritoires;
    QLineEdit *EAnneeOrigine;
    QLineEdit *EDuree;
    QTabWidget *lgOnglets;
    ui::GridView *tvSupports;
    ui::GridView *tvTitres;
    ui::GridView *tvVentes;
    ui::GridNavigator *navSupports;
    ui::GridNavigator *navTitres;
    ui::GridNavigator *navVentes;
    CardCommands m_commands;

    void buildDatasets();
    void buildForm();
    void buildGrids();
    void tabChosen(int index);
    void updateCaption();
    // The project's key, once saved; -1 before.
    qint64 savedKey();

    CardContext m_context;
    ProjectCardData *m_data = nullptr;
};

} // namespace zelmo::entitylists
