/*
 * Builds a page with a grid of tags on the left and a grid of their links on the right, and turns
 * rows dropped on the right grid into links. The constructor opens the tags, while the links stay
 * closed until OpenFrame(). A drop is first filtered by accepts(); dropRows() then asks TagsData
 * whether linking is possible and hands it the title and support ids.
 */
#include "sqladmin/ui/TfrmConfigTags.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/DraggedRows.h"
#include "appcore/ui/widgets/DropTarget.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "sqladmin/TagsData.h"

#include <QHBoxLayout>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

TfrmConfigTags::TfrmConfigTags(db::Connection &connection, QWidget *parent)
    : QWidget(parent), m_data(new TagsData(connection, this)), m_tags(m_data->tags()),
      m_links(m_data->links())
{
    setObjectName(QStringLiteral("frmConfigTags"));

    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    m_tagsGrid = addConfigGrid(this, left, m_tags,
                               {{QStringLiteral("idtag"), QStringLiteral("idTag"), true},
                                {QStringLiteral("name"), QStringLiteral("Name")}},
                               editButtons());
    auto *right = new QVBoxLayout;
    m_linksGrid = addConfigGrid(this, right, m_links,
                                {{QStringLiteral("idtaglink"), QStringLiteral("idtaglink"), true},
                                 {QStringLiteral("idtitre"), QStringLiteral("idTitre"), true},
                                 {QStringLiteral("idsupport"), QStringLiteral("idSupport"), true},
                                 {QStringLiteral("assetname"), QStringLiteral("Nom")},
                                 {QStringLiteral("assettype"), QStringLiteral("Type")}},
                                {ui::GridNavigator::Delete, ui::GridNavigator::Refresh});
    // Besides being read-only, this grid gets just the Delete and Refresh buttons, so on this page
    // links are added by dropping rows.
    m_linksGrid.grid->setReadOnly(true);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);
    ui::installDropHandler(
        m_linksGrid.grid, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropRows(rows); },
        [](const ui::DraggedRows &rows, const ui::DropContext &) { return accepts(rows); });
    m_tags->open();
}

void TfrmConfigTags::OpenFrame()
{
    // Calling this again is harmless: links that are already open are left as they are.
    if (!m_links->isOpen())
        m_links->open();
}

bool TfrmConfigTags::accepts(const ui::DraggedRows &rows)
{
    // One of the two id columns is enough, so a list of titles and a list of supports are both
    // welcome.
    return rows.hasColumn(QStringLiteral("idtitre")) || rows.hasColumn(QStringLiteral("idsupport"));
}

void TfrmConfigTags::dropRows(const ui::DraggedRows &rows)
{
    // dropRows() is public, so it repeats the test instead of relying on the drop handler.
    if (!accepts(rows))
        return;
    if (const QString refusal = m_data->linkRefusal(); !refusal.isEmpty()) {
        userInteraction().showMessage(refusal);
        return;
    }
    // Collects one column over all the dropped rows; a missing column gives an empty list, so
    // link() can be called the same way for either kind of row.
    auto values = [&rows](const QString &column) {
        QVector<Variant> out;
        if (rows.hasColumn(column))
            for (int r = 0; r < rows.rows.size(); ++r)
                out << rows.value(r, column);
        return out;
    };
    // Painting is held back while the links are written. It has to be switched on again on both
    // ways out, or the grid would stay frozen.
    m_linksGrid.grid->view()->setUpdatesEnabled(false);
    try {
        m_data->link(values(QStringLiteral("idtitre")), values(QStringLiteral("idsupport")));
    } catch (const std::exception &e) {
        m_linksGrid.grid->view()->setUpdatesEnabled(true);
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return;
    }
    m_linksGrid.grid->view()->setUpdatesEnabled(true);
}

} // namespace zelmo::sqladmin
