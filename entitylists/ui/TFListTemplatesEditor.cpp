/*
 * Edits the field lists ("templates") kept for one main table. The left grid holds the templates,
 * the right one the fields given by the callback, ticked when the current template contains them.
 * Choosing a template reloads the ticks from ltfields, and a tick made by the user is written
 * there at once, before the grid's row changes. Both paths share m_CanUpdateLTFields: it is off
 * while the code itself sets ticks, so that loading a template is not written back as if the user
 * had done it.
 */
#include "entitylists/ui/TFListTemplatesEditor.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/translation/LanguageController.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/ui/dialogs/TDMGlyphs.h"
#include "appcore/ui/main/TFMain.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/UserSettings.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace zelmo::entitylists
{

namespace
{

// These two form the settings key "ListTemplatesEditor/Geometry". It holds no table name, so one
// saved geometry serves the editors of all tables.
const QString kPlacementGroup = QStringLiteral("ListTemplatesEditor");
const QString kGeometry = QStringLiteral("Geometry");

// The field table: a change of "present" made through the grid goes to the
// editor first, which writes it or refuses it.
class FieldTable : public MemoryRowSource
{
public:
    using MemoryRowSource::MemoryRowSource;
    // Returns false to refuse the change; while it is unset, changes go straight through.
    std::function<bool(int row, bool present)> presentChanging;

    bool setValue(int row, int field, const Variant &value) override
    {
        // The hook runs before the value is stored, so a refused tick, or one the database failed
        // to save, leaves the row as it was.
        if (presentChanging && field == fieldIndex(QStringLiteral("present")) &&
            !presentChanging(row, value.toBool()))
            return false;
        return MemoryRowSource::setValue(row, field, value);
    }
};

FieldDef fieldDef(const char *name, Variant::Type type, bool readOnly)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.readOnly = readOnly;
    return f;
}

// Looked up at each call and not kept, so updateCaption() gets the new text after a change of
// language.
QString text(const char *name)
{
    return resourceString(QStringLiteral("ListTemplatesEditor"), QString::fromLatin1(name));
}

} // namespace

TFListTemplatesEditor::TFListTemplatesEditor(QWidget *AOwner, db::Connection &pgCnx,
                                             const QString &AMainTable, const QString &AMainTableNiceName,
                                             const QString &AVirtualTableName,
                                             TSLTableCreatorCallback ASLTableCreatorCallback,
                                             int ACurrentTemplateId, bool ShowList)
    : QWidget(nullptr), m_connection(pgCnx), m_maintable(AMainTable), m_maintableNiceName(AMainTableNiceName),
      m_virtualtablename(AVirtualTableName), m_SLTableCreatorCallback(ASLTableCreatorCallback),
      m_ShowList(ShowList)
{
    setObjectName(QStringLiteral("FListTemplatesEditor"));
    // AOwner is not the Qt parent, as the base gets nullptr, so its end has to be followed by
    // hand. Having this as the context drops the connection if the editor goes first.
    if (AOwner)
        connect(AOwner, &QObject::destroyed, this, [this] { placementWidget()->close(); });

    m_qTemplates = new Dataset(m_connection, this);
    m_qTemplates->setSql(QStringLiteral("SELECT idlisttemplate,name,maintable,virtualtablename\n"
                                        "FROM listtemplates\n"
                                        "WHERE maintable=:maintable\n"
                                        "AND virtualtablename=:virtualtablename\n"
                                        "ORDER BY name"));
    m_qTemplates->setParam(QStringLiteral("maintable"), Variant(m_maintable));
    m_qTemplates->setParam(QStringLiteral("virtualtablename"), Variant(m_virtualtablename));
    m_qTemplates->setUpdateTable(QStringLiteral("listtemplates"), QStringLiteral("idlisttemplate"));
    // A new template gets both values by itself, and so meets the WHERE clause above when the list
    // is read again.
    m_qTemplates->setDefaultValue(QStringLiteral("maintable"), Variant(m_maintable));
    m_qTemplates->setDefaultValue(QStringLiteral("virtualtablename"), Variant(m_virtualtablename));

    // fillFields() appends its values in this same order. Only "present" can be edited.
    auto *fields = new FieldTable({fieldDef("idltfield", Variant::Type::Integer, true),
                                   fieldDef("fieldname", Variant::Type::Text, true),
                                   fieldDef("nicename", Variant::Type::Text, true),
                                   fieldDef("present", Variant::Type::Boolean, false),
                                   fieldDef("primarykey", Variant::Type::Boolean, true)},
                                  this);
    fields->presentChanging = [this](int row, bool present) { return setPresent(row, present); };
    m_vtFields = fields;

    // Left: the templates and their navigator; right: the fields.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_templatesPanel = new QWidget(m_splitter);
    auto *left = new QVBoxLayout(m_templatesPanel);
    left->setContentsMargins(0, 0, 0, 0);
    m_templatesTitle = new QLabel(QStringLiteral("Templates"), m_templatesPanel);
    m_tvTemplates = new ui::GridView(m_templatesPanel);
    m_tvTemplates->setObjectName(QStringLiteral("tvTemplates"));
    m_tvTemplates->setDragEnabled(false);
    auto *templateColumns = new ui::GridColumnSetup(m_tvTemplates);
    templateColumns->setColumns({{QStringLiteral("idlisttemplate"), QStringLiteral("N°"), 56},
                                 {QStringLiteral("name"), QStringLiteral("Name")}});
    m_qTemplates->setFieldReadOnly(QStringLiteral("idlisttemplate"), true);
    m_navigator = new ui::GridNavigator(m_templatesPanel);
    m_navigator->setVisibleButtons({ui::GridNavigator::Insert, ui::GridNavigator::Delete,
                                    ui::GridNavigator::Post, ui::GridNavigator::Cancel,
                                    ui::GridNavigator::Refresh});
    // Pairs each navigator button with the number of its glyph.
    const std::pair<int, int> images[] = {{ui::GridNavigator::Insert, 2},
                                          {ui::GridNavigator::Delete, 4},
                                          {ui::GridNavigator::Post, 0},
                                          {ui::GridNavigator::Cancel, 1},
                                          {ui::GridNavigator::Refresh, 5}};
    for (const auto &[button, image] : images)
        if (QToolButton *b = m_navigator->button(button))
            b->setIcon(glyph(image));
    m_navigator->setDataset(m_qTemplates);
    m_navigator->setGrid(m_tvTemplates);
    // Lets the editor take over Insert and Delete, which here involve more than the dataset's own
    // row.
    m_navigator->setHandler([this](int index, bool &done) { navigatorClick(index, done); });
    left->addWidget(m_templatesTitle);
    left->addWidget(m_tvTemplates, 1);
    left->addWidget(m_navigator);

    auto *fieldsPanel = new QWidget(m_splitter);
    auto *right = new QVBoxLayout(fieldsPanel);
    right->setContentsMargins(0, 0, 0, 0);
    m_fieldsTitle = new QLabel(QStringLiteral("Fields"), fieldsPanel);
    m_tvFields = new ui::GridView(fieldsPanel);
    m_tvFields->setObjectName(QStringLiteral("tvFields"));
    m_tvFields->setDragEnabled(false);
    right->addWidget(m_fieldsTitle);
    right->addWidget(m_tvFields, 1);
    m_splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_splitter);
    resize(700, 500);

    // Caption, then the catalogue's fields.
    updateCaption();
    fillFields();
    m_tvFields->setSource(m_vtFields);
    // Hidden but still needed: "fieldname" is what gets written to ltfields, and "primarykey"
    // decides which rows cannot be unticked.
    for (const char *hidden : {"idltfield", "fieldname", "primarykey"})
        m_tvFields->setColumnHidden(QString::fromLatin1(hidden), true);
    m_tvFields->gridModel()->setCaption(QStringLiteral("present"), QStringLiteral("Present"));
    m_tvFields->gridModel()->setCaption(QStringLiteral("nicename"), QStringLiteral("Field name"));
    m_tvFields->moveColumn(QStringLiteral("present"), 0);
    m_tvFields->setColumnWidth(QStringLiteral("present"), 56);
    m_tvFields->view()->header()->setSectionResizeMode(
        m_tvFields->gridModel()->columnOf(QStringLiteral("present")), QHeaderView::Fixed);
    m_tvFields->sortBy(QStringLiteral("nicename"), Qt::AscendingOrder);
    // The key field cannot be unticked: grey italic.
    m_tvFields->gridModel()->setStyleRule([this](int row, int) {
        // This is only the look; the refusal itself is in writePresent().
        return m_vtFields->value(row, QStringLiteral("primarykey")).toBool() ? ui::TextStyle::Disabled
                                                                             : ui::TextStyle::None;
    });

    // The templates grid only when asked for.
    m_templatesPanel->setVisible(m_ShowList);

    // The templates, on the one asked for (else the first).
    connect(m_qTemplates, &Dataset::currentRowChanged, this, [this](int) { templateSelected(); });
    // Removing a row can bring another template under the same row number, so the ticks are
    // reloaded on a removal or a reset too, not only when the current row changes.
    connect(m_qTemplates, &RowSource::sourceReset, this, [this] { templateSelected(); });
    connect(m_qTemplates, &RowSource::rowsRemoved, this, [this](int, int) { templateSelected(); });
    m_tvTemplates->setSource(m_qTemplates);
    // A failed load is shown and the editor still comes up; with no template open,
    // templateSelected() then ticks only the key field.
    try {
        m_qTemplates->open();
        // A negative row means the template asked for is not in the list, and the current row
        // stays where open() left it.
        const int row = m_qTemplates->rowOfKey(ACurrentTemplateId);
        if (row >= 0)
            m_qTemplates->setCurrentRow(row);
    } catch (const db::DbError &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Load, e), MessageKind::Error);
    }
    // The caption again, now with the template opened, and that template's
    // fields ticked; from here on a tick is saved.
    updateCaption();
    // Must be on before the next call, because templateSelected() returns at once while it is off.
    m_CanUpdateLTFields = true;
    templateSelected();

    connect(&LanguageController::instance(), &LanguageController::languageChanged, this,
            [this](const QString &) { languageChanged(); });
}

TFListTemplatesEditor::~TFListTemplatesEditor() = default;

TFListTemplatesEditor *TFListTemplatesEditor::Create(QWidget *AOwner, db::Connection &pgCnx,
                                                     const QString &AMainTable,
                                                     const QString &AMainTableNiceName,
                                                     const QString &AVirtualTableName,
                                                     TSLTableCreatorCallback ASLTableCreatorCallback,
                                                     int ACurrentTemplateId, bool ShowList)
{
    auto *editor = new TFListTemplatesEditor(AOwner, pgCnx, AMainTable, AMainTableNiceName, AVirtualTableName,
                                             ASLTableCreatorCallback, ACurrentTemplateId, ShowList);
    if (FMain && FMain->mdiArea()) {
        QMdiSubWindow *sub = FMain->mdiArea()->addWindow(editor);
        sub->show();
        FMain->mdiArea()->setActiveSubWindow(sub);
    } else {
        // Outside the main window's area the editor has no parent to delete it, so it deletes
        // itself when closed. The pointer returned to the caller must not be used after that.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
    }
    return editor;
}

// Compares the exact name, case included, and gives -1 when no row has it.
int TFListTemplatesEditor::fieldRow(const QString &fieldname) const
{
    for (int r = 0; r < m_vtFields->rowCount(); ++r)
        if (m_vtFields->value(r, QStringLiteral("fieldname")).toString() == fieldname)
            return r;
    return -1;
}

void TFListTemplatesEditor::fillFields()
{
    const TSLTablePtr catalogue = m_SLTableCreatorCallback();
    QVector<QVector<Variant>> rows;
    for (const auto &[name, field] : *catalogue) {
        // idltfield stays null and nothing is ticked yet: the ticks come from templateSelected().
        rows.append({Variant(), Variant(field.fieldname), Variant(field.descr_long), Variant(false),
                     Variant(field.primarykey)});
        // Kept for insertTemplate(), which stores this field in each new template.
        if (field.primarykey)
            m_primarykey = field.fieldname;
    }
    m_vtFields->setRows(std::move(rows));
}

void TFListTemplatesEditor::updateCaption()
{
    QString caption = text("Msg_FormCaption").replace(QStringLiteral("%s"), m_maintableNiceName);
    // The template's name is added only when the list is hidden, as nothing else would show which
    // one is open: for a template named "Export" the caption ends in " - Export".
    if (!m_ShowList && m_qTemplates->isOpen() && m_qTemplates->currentRow() >= 0)
        caption += QStringLiteral(" - ") + m_qTemplates->fieldValue(QStringLiteral("name")).toString();
    setWindowTitle(caption);
}

// Works out the wanted ticks in a separate list first, then changes only the rows that differ.
void TFListTemplatesEditor::templateSelected()
{
    if (!m_CanUpdateLTFields)
        return;
    // While this is off, setPresent() accepts each tick without writing it, and a selection signal
    // arriving meanwhile is ignored.
    m_CanUpdateLTFields = false;
    m_tvFields->setUpdatesEnabled(false);
    const int present = m_vtFields->fieldIndex(QStringLiteral("present"));
    const int primarykey = m_vtFields->fieldIndex(QStringLiteral("primarykey"));
    // Key fields start ticked whatever the template holds. With the fields idtitre (key), nom and
    // isrc, and a template storing only "NOM", the result is idtitre and nom ticked, isrc not:
    // stored names are compared without regard to case.
    QVector<bool> ticked(m_vtFields->rowCount());
    for (int r = 0; r < m_vtFields->rowCount(); ++r)
        ticked[r] = m_vtFields->value(r, primarykey).toBool();
    // With -1 the query is skipped, leaving just the key fields ticked.
    const qint64 id = m_qTemplates->isOpen() ? m_qTemplates->currentKey() : -1;
    if (id >= 0) {
        try {
            db::Query q(m_connection);
            q.setSql(QStringLiteral("SELECT fieldname FROM ltfields WHERE idlisttemplate=:id"));
            q.bind(QStringLiteral("id"), Variant(id));
            q.open();
            // Names the catalogue does not know stay in the template, unshown.
            for (int i = 0; i < q.result().rowCount(); ++i) {
                const QString name = q.result().value(i, 0).toString();
                for (int r = 0; r < m_vtFields->rowCount(); ++r)
                    if (m_vtFields->value(r, QStringLiteral("fieldname"))
                            .toString()
                            .compare(name, Qt::CaseInsensitive) == 0) {
                        ticked[r] = true;
                        break;
                    }
            }
        } catch (const db::DbError &e) {
            // The method goes on after the message, so that the grid's updates and the saving of
            // ticks are switched back on below.
            userInteraction().showMessage(db::failureMessage(db::FailedAction::Load, e), MessageKind::Error);
        }
    }
    for (int r = 0; r < m_vtFields->rowCount(); ++r)
        if (m_vtFields->value(r, present).toBool() != ticked[r])
            m_vtFields->setValue(r, present, Variant(bool(ticked[r])));
    m_tvFields->setUpdatesEnabled(true);
    m_tvFields->view()->viewport()->update();
    m_CanUpdateLTFields = true;
    if (!m_ShowList)
        updateCaption();
}

// The answer goes back to FieldTable::setValue(): true lets the tick be stored in the row, false
// refuses it.
bool TFListTemplatesEditor::setPresent(int row, bool present)
{
    if (!m_CanUpdateLTFields)
        return true;
    return writePresent(row, present);
}

bool TFListTemplatesEditor::writePresent(int row, bool present)
{
    // A key field is refused in both directions, so the user cannot take it out of a template.
    if (row < 0 || row >= m_vtFields->rowCount() ||
        m_vtFields->value(row, QStringLiteral("primarykey")).toBool())
        return false;
    // Without a current template there is nothing to attach the field to, and the tick is refused.
    const qint64 id = m_qTemplates->isOpen() ? m_qTemplates->currentKey() : -1;
    if (id < 0)
        return false;
    try {
        db::Query q(m_connection);
        // A field belongs to a template by having a row in ltfields: unticking "isrc" in template
        // 7 deletes the row (7, isrc), ticking it again inserts it.
        q.setSql(
            present
                ? QStringLiteral("INSERT INTO ltfields (idlisttemplate,fieldname) VALUES (:idlt,:fieldname)")
                : QStringLiteral("DELETE FROM ltfields WHERE idlisttemplate=:idlt AND fieldname=:fieldname"));
        q.bind(QStringLiteral("idlt"), Variant(id));
        q.bind(QStringLiteral("fieldname"), m_vtFields->value(row, QStringLiteral("fieldname")));
        q.execute();
        return true;
    } catch (const db::DbError &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Save, e), MessageKind::Error);
        return false;
    }
}

void TFListTemplatesEditor::navigatorClick(int index, bool &done)
{
    // For the other buttons done is left untouched, and the navigator carries out its usual
    // action.
    if (index != ui::GridNavigator::Insert && index != ui::GridNavigator::Append &&
        index != ui::GridNavigator::Delete)
        return;
    // Set before the work starts, so that a failure or a "no" to the question is not followed by
    // the navigator's own insert or delete.
    done = true;
    try {
        if (index == ui::GridNavigator::Delete)
            deleteTemplate();
        else
            insertTemplate();
    } catch (const std::exception &e) {
        // Insert and delete let their exceptions through to here; the button only decides which
        // message is shown.
        const auto action =
            index == ui::GridNavigator::Delete ? db::FailedAction::Delete : db::FailedAction::Save;
        userInteraction().showMessage(db::failureMessage(action, e), MessageKind::Error);
    }
}

void TFListTemplatesEditor::insertTemplate()
{
    if (!m_qTemplates->isOpen())
        return;
    // Saves a name still being typed in another row. If that fails, the exception leaves before a
    // new template is started.
    if (m_qTemplates->isEditing())
        m_qTemplates->post();
    // Stored at once with an empty name, so that its key exists for its fields.
    m_qTemplates->insert();
    m_qTemplates->setFieldValue(QStringLiteral("name"), Variant(QStringLiteral("")));
    m_qTemplates->post();
    const qint64 id = m_qTemplates->currentKey();
    // The key field is stored directly, since writePresent() refuses key fields.
    db::Query q(m_connection);
    q.setSql(QStringLiteral("INSERT INTO ltfields (idlisttemplate,fieldname) VALUES (:idlt,:fieldname)"));
    q.bind(QStringLiteral("idlt"), Variant(id));
    q.bind(QStringLiteral("fieldname"), Variant(m_primarykey));
    q.execute();
    // Clears the ticks left from the template selected before, now that the new one is fully
    // stored.
    templateSelected();
    m_tvTemplates->focusSourceRow(m_qTemplates->currentRow());
}

void TFListTemplatesEditor::deleteTemplate()
{
    if (!m_qTemplates->isOpen() || m_qTemplates->currentRow() < 0)
        return;
    // Any answer but Yes leaves the template alone.
    if (userInteraction().ask(text("Ask_DeleteThisListTemplate"), Buttons::YesCancel) != Answer::Yes)
        return;
    // The template's fields go with it (the database cascades).
    m_qTemplates->remove();
    // The ticks now follow the template that has become current, or show only the key field if
    // none is left.
    templateSelected();
}

void TFListTemplatesEditor::languageChanged()
{
    updateCaption();
    if (m_vtFields->rowCount() == 0)
        return;
    // Asks the callback for the catalogue again, to get the descriptions in the new language.
    const TSLTablePtr catalogue = m_SLTableCreatorCallback();
    // Off while the rows are replaced, so that no tick is taken for a change by the user.
    m_CanUpdateLTFields = false;
    // The texts are read-only columns: the rows are replaced, ticks kept.
    const int nicename = m_vtFields->fieldIndex(QStringLiteral("nicename"));
    QVector<QVector<Variant>> rows;
    for (int r = 0; r < m_vtFields->rowCount(); ++r) {
        QVector<Variant> row;
        // Copies every column, ticks included; only the description is replaced afterwards.
        for (int f = 0; f < m_vtFields->fieldCount(); ++f)
            row.append(m_vtFields->value(r, f));
        const auto it =
            catalogue->find(row.at(m_vtFields->fieldIndex(QStringLiteral("fieldname"))).toString());
        // A field no longer in the catalogue keeps its row and its former text.
        if (it != catalogue->end())
            row[nicename] = Variant(it->second.descr_long);
        rows.append(std::move(row));
    }
    m_vtFields->setRows(std::move(rows));
    m_CanUpdateLTFields = true;
}

// The window whose position counts: the MDI frame when the editor sits in one, otherwise the
// editor itself. Saving, restoring and closing with the owner all go through it.
QWidget *TFListTemplatesEditor::placementWidget() const
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return const_cast<TFListTemplatesEditor *>(this);
}

void TFListTemplatesEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restores only on the first show, so hiding and showing the window again does not undo a move
    // made by the user.
    if (m_placementRestored)
        return;
    m_placementRestored = true;
    auto settings = ui::openUserSettings();
    const QRect r = settings->value(kPlacementGroup + QLatin1Char('/') + kGeometry).toRect();
    // With nothing saved the rectangle is invalid, and the window keeps its default place and
    // size.
    if (r.isValid())
        placementWidget()->setGeometry(r);
}

void TFListTemplatesEditor::closeEvent(QCloseEvent *event)
{
    // A template name still being edited is saved before the window goes.
    if (m_qTemplates->isEditing()) {
        try {
            m_qTemplates->post();
        } catch (const std::exception &e) {
            // The name is kept on screen until it is corrected or cancelled.
            userInteraction().showMessage(db::failureMessage(db::FailedAction::Save, e), MessageKind::Error);
            // Refuses the close, and leaves before the geometry is saved.
            event->ignore();
            return;
        }
    }
    auto settings = ui::openUserSettings();
    settings->setValue(kPlacementGroup + QLatin1Char('/') + kGeometry, placementWidget()->geometry());
    event->accept();
}

} // namespace zelmo::entitylists
