#pragma once

#include "appcore/ui/widgets/DropTarget.h"
#include "entitylists/ui/CardContext.h"

#include <QWidget>

#include <functional>

namespace zelmo
{
class Dataset;
namespace ui
{
class GridNavigator;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::entitylists
{

class CampaignsData;

// The advertising campaigns and, for the current one, the releases and
// titles it promotes, linked by dropping rows of any grid carrying
// `idsupport` or `idtitre`.
class TFCampagnesPubs : public QWidget, public ui::DropTarget
{
    Q_OBJECT
public:
    explicit TFCampagnesPubs(const CardContext &context, QWidget *parent = nullptr);

    bool acceptsRows(const ui::DraggedRows &rows) const override;
    void dropRows(const ui::DraggedRows &rows) override;

    void vSupportsDragDrop(const ui::DraggedRows &rows);
    void vTitresDragDrop(const ui::DraggedRows &rows);

    // The campaigns and their links; tests reach the grids by their object
    // names.
    CampaignsData &data() const { return *m_data; }

private:
    ui::GridView *vCampagnes = nullptr;
    ui::GridView *vSupports = nullptr;
    ui::GridView *vTitres = nullptr;
    ui::GridNavigator *navCampagnes = nullptr;
    ui::GridNavigator *navSupports = nullptr;
    ui::GridNavigator *navTitres = nullptr;

    // Runs a link command with `grid` frozen; an error is shown.
    void linkOnGrid(ui::GridView *grid, const std::function<void()> &link);

    CardContext m_context;
    CampaignsData *m_data = nullptr;
};

} // namespace zelmo::entitylists
