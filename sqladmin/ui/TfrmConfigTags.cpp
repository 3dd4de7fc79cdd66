#include "sqladmin/ui/TfrmConfigTags.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/DraggedRows.h"
#include "appcore/ui/widgets/DropTarget.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "sqladmin/ConfigurationStore.h"
#include "sqladmin/ReferenceDeletes.h"

#include <QHBoxLayout>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

TfrmConfigTags::TfrmConfigTags(db::Connection &connection, QWidget *parent)
    : QWidget(parent), m_connection(connection), m_tags(new Dataset(connection, this)),
      m_links(new Dataset(connection, this))
{
    setObjectName(QStringLiteral("frmConfigTags"));
    m_tags->setSql(QStringLiteral("SELECT idtag, name FROM tags ORDER BY name"));
    m_tags->setUpdateTable(QStringLiteral("tags"), QStringLiteral("idtag"));
    m_links->setSql(QStringLiteral(
        "SELECT l.idtaglink, l.idtag, l.idtitre, l.idsupport, COALESCE(s.nom, t.nom)::varchar(200) AS "
        "assetname, "
        "CASE WHEN l.idsupport IS NULL THEN 'T' ELSE 'S' END AS assettype FROM taglinks l "
        "LEFT JOIN supports s ON s.idsupport = l.idsupport LEFT JOIN titres t ON t.idtitre = l.idtitre "
        "WHERE l.idtag = :idtag ORDER BY 6, 5"));
    guardReferenceDeletes(*m_tags, ReferenceTable::Tags);
    m_links->setUpdateTable(QStringLiteral("taglinks"), QStringLiteral("idtaglink"));
    m_links->setMaster(m_tags, QStringLiteral("idtag"), QStringLiteral("idtag"));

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
    if (!m_links->isOpen())
        m_links->open();
}

bool TfrmConfigTags::accepts(const ui::DraggedRows &rows)
{
    return rows.hasColumn(QStringLiteral("idtitre")) || rows.hasColumn(QStringLiteral("idsupport"));
}

void TfrmConfigTags::dropRows(const ui::DraggedRows &rows)
{
    if (!accepts(rows))
        return;
    if (m_tags->isEmpty()) {
        userInteraction().showMessage(QStringLiteral("Vous devriez d'abord créer un tag..."));
        return;
    }
    if (m_tags->state() == DatasetState::Insert || m_tags->currentKey() < 0) {
        userInteraction().showMessage(QStringLiteral("Vous devez d'abord enregistrer le tag"));
        return;
    }
    auto values = [&rows](const QString &column) {
        QVector<Variant> out;
        if (rows.hasColumn(column))
            for (int r = 0; r < rows.rows.size(); ++r)
                out << rows.value(r, column);
        return out;
    };
    int ran = 0;
    m_linksGrid.grid->view()->setUpdatesEnabled(false);
    try {
        ran = linkTagToRows(m_connection, m_tags->currentKey(), values(QStringLiteral("idtitre")),
                            values(QStringLiteral("idsupport")));
    } catch (const std::exception &e) {
        m_linksGrid.grid->view()->setUpdatesEnabled(true);
        m_links->openOrRefresh();
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return;
    }
    m_linksGrid.grid->view()->setUpdatesEnabled(true);
    if (ran > 0)
        m_links->openOrRefresh();
}

} // namespace zelmo::sqladmin
