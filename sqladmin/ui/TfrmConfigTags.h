#pragma once

#include "sqladmin/ui/ConfigPageParts.h"

#include <QWidget>

namespace zelmo
{
class Dataset;
namespace db
{
class Connection;
}
namespace ui
{
struct DraggedRows;
}
} // namespace zelmo

namespace zelmo::sqladmin
{

class TagsData;

// "Tags": the tags on the left, the titles and releases linked to the
// focused tag on the right; rows of titles or releases dropped on the links
// are linked to the tag.
class TfrmConfigTags : public QWidget
{
    Q_OBJECT
public:
    TfrmConfigTags(db::Connection &connection, QWidget *parent = nullptr);

    // Opens the tag links (the tags open with the window).
    void OpenFrame();
    Dataset *qTags() const { return m_tags; }
    Dataset *qTagLinks() const { return m_links; }
    ConfigGrid linksGrid() const { return m_linksGrid; }

    static bool accepts(const ui::DraggedRows &rows);
    void dropRows(const ui::DraggedRows &rows);

private:
    TagsData *m_data;
    Dataset *m_tags;
    Dataset *m_links;
    ConfigGrid m_tagsGrid;
    ConfigGrid m_linksGrid;
};

} // namespace zelmo::sqladmin
