#pragma once

#include "entitylists/SLField.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QSplitter;

namespace zelmo
{
class Dataset;
class MemoryRowSource;
namespace db
{
class Connection;
}
namespace ui
{
class GridView;
class GridNavigator;
} // namespace ui
} // namespace zelmo

namespace zelmo::entitylists
{

// The editor of the list templates of one main table: on the left the
// templates (create, rename, delete), on the right the fields of the
// table's catalogue, ticked when the selected template has them. Ticks are
// written at once, one statement each; the key field is always ticked. The
// list windows that use the templates see the changes at their next build.
class TFListTemplatesEditor : public QWidget
{
    Q_OBJECT
public:
    TFListTemplatesEditor(QWidget *AOwner, db::Connection &pgCnx, const QString &AMainTable,
                          const QString &AMainTableNiceName, const QString &AVirtualTableName,
                          TSLTableCreatorCallback ASLTableCreatorCallback, int ACurrentTemplateId,
                          bool ShowList);
    ~TFListTemplatesEditor() override;

    // Opens the editor as a child window of the main window (a top-level
    // window without one), shown; it frees itself when closed and closes
    // with `AOwner`.
    static TFListTemplatesEditor *Create(QWidget *AOwner, db::Connection &pgCnx, const QString &AMainTable,
                                         const QString &AMainTableNiceName, const QString &AVirtualTableName,
                                         TSLTableCreatorCallback ASLTableCreatorCallback,
                                         int ACurrentTemplateId, bool ShowList);

    // Components and state, for tests.
    Dataset &qTemplates() const { return *m_qTemplates; }
    MemoryRowSource &vtFields() const { return *m_vtFields; }
    ui::GridView *tvTemplates() const { return m_tvTemplates; }
    ui::GridView *tvFields() const { return m_tvFields; }
    ui::GridNavigator *navigator() const { return m_navigator; }
    QSplitter *splitter() const { return m_splitter; }
    bool CanUpdateLTFields() const { return m_CanUpdateLTFields; }
    const QString &primarykey() const { return m_primarykey; }
    // The field table's row of a catalogue field; -1 when none.
    int fieldRow(const QString &fieldname) const;

    // What the navigator's buttons do (also for callers that press them).
    void navigatorClick(int index, bool &done);
    // A change of a field's "Present" as the grid makes it.
    bool setPresent(int row, bool present);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fillFields();
    void updateCaption();
    void templateSelected();
    void languageChanged();
    bool writePresent(int row, bool present);
    void insertTemplate();
    void deleteTemplate();
    QWidget *placementWidget() const;

    db::Connection &m_connection;
    QString m_maintable;
    QString m_maintableNiceName;
    QString m_virtualtablename;
    QString m_primarykey;
    TSLTableCreatorCallback m_SLTableCreatorCallback;
    bool m_ShowList;
    bool m_CanUpdateLTFields = false;
    bool m_placementRestored = false;

    Dataset *m_qTemplates;
    MemoryRowSource *m_vtFields;
    QLabel *m_templatesTitle;
    QLabel *m_fieldsTitle;
    ui::GridView *m_tvTemplates;
    ui::GridView *m_tvFields;
    ui::GridNavigator *m_navigator;
    QSplitter *m_splitter;
    QWidget *m_templatesPanel;
};

} // namespace zelmo::entitylists
