#pragma once

#include "appcore/ui/widgets/DropTarget.h"
#include "entitylists/ui/CardContext.h"

#include <QWidget>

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

    Dataset *fCP;
    Dataset *qPubsSupp;
    Dataset *qPubsTitles;
    ui::GridView *vCampagnes;
    ui::GridView *vSupports;
    ui::GridView *vTitres;
    ui::GridNavigator *navCampagnes;
    ui::GridNavigator *navSupports;
    ui::GridNavigator *navTitres;

private:
    // Links the dropped keys of `keyColumn` to the current campaign; returns
    // the links added.
    int linkToCampaign(const ui::DraggedRows &rows, const QString &keyColumn, const QString &table,
                       Dataset *links, ui::GridView *grid);

    CardContext m_context;
};

} // namespace zelmo::entitylists
