/*
 * Exercises the list template editor on the titles catalogue: choosing, creating, renaming and
 * deleting templates, and ticking their fields. Two helpers give the two sides to compare:
 * ticked() reads the editor's in-memory field rows, and fieldsOf() reads what the database holds.
 * A tick is written at once, while a template's name waits for a post, either from the navigator
 * or on closing. open() replaces the editor pointer, so an earlier editor has to be deleted first.
 */
#include "appcore/data/Dataset.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/translation/LanguageController.h"
#include "appcore/translation/LanguageManager.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "catalogue_fixture.h"
#include "entitylists/slh_titres.h"
#include "entitylists/ui/TFListTemplatesEditor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSplitter>

using namespace zelmo;
using namespace zelmo::entitylists;
using test::CatalogueFixture;

namespace
{

class ListTemplatesEditorTest : public CatalogueFixture
{
protected:
    void TearDown() override
    {
        // Does nothing if the editor has already freed itself, because the QPointer is then null.
        // Otherwise the editor goes while its connection still exists.
        delete editor.data();
        // The language belongs to the whole process, so one test's switch to English would change
        // the texts that later tests expect.
        LanguageController::instance().setLanguage(QStringLiteral("fr"));
        CatalogueFixture::TearDown();
    }

    // By default no particular template is asked for. With `showList` false the pane listing the
    // templates is hidden.
    TFListTemplatesEditor &open(int currentTemplate = -1, bool showList = true)
    {
        editor = TFListTemplatesEditor::Create(nullptr, *conn, QStringLiteral("titres"),
                                               QStringLiteral("Titres"), QStringLiteral("titres"),
                                               slh_titres::BuildSLTable, currentTemplate, showList);
        return *editor;
    }

    // The fields of a template, sorted.
    QStringList fieldsOf(qint64 id)
    {
        db::Query q(*conn);
        q.setSql(
            QStringLiteral("SELECT fieldname FROM ltfields WHERE idlisttemplate=:id ORDER BY fieldname"));
        q.bind(QStringLiteral("id"), Variant(id));
        q.open();
        QStringList out;
        for (int r = 0; r < q.result().rowCount(); ++r)
            out << q.result().value(r, 0).toString();
        return out;
    }

    // Reads the check marks from memory, not from ltfields, and sorts them so that the result does
    // not depend on the order of the rows.
    QStringList ticked()
    {
        QStringList out;
        MemoryRowSource &f = editor->vtFields();
        for (int r = 0; r < f.rowCount(); ++r)
            if (f.value(r, QStringLiteral("present")).toBool())
                out << f.value(r, QStringLiteral("fieldname")).toString();
        out.sort();
        return out;
    }

    // What a click on a field's check box does.
    bool tick(const QString &field, bool on)
    {
        // Goes through the model with the check state role, as the view does for a click. The
        // result is false when the model refuses the change, as it does for the key.
        ui::GridModel *m = editor->tvFields()->gridModel();
        const QModelIndex cell = m->index(editor->fieldRow(field), m->columnOf(QStringLiteral("present")));
        return m->setData(cell, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    QString currentName() { return editor->qTemplates().fieldValue(QStringLiteral("name")).toString(); }

    // A QPointer, because the editor deletes itself when closed; the pointer then turns null and
    // does not dangle.
    QPointer<TFListTemplatesEditor> editor;
};

} // namespace

TEST_F(ListTemplatesEditorTest, OpensOnTheAskedTemplateElseTheFirstWithFieldsSortedByLongText)
{
    // Holds one exact name, one that differs in case and one that the catalogue does not know.
    const int mine =
        addTemplate(QStringLiteral("mine"), {"idtitre", "NOM", "inconnu"}, QStringLiteral("titres"));
    addTemplate(QStringLiteral("autre table"), {"idvente"}, QStringLiteral("ventes"));
    open(mine);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("List templates for Titres"));
    EXPECT_EQ(editor->qTemplates().rowCount(), 2); // "default" and "mine", the titles' only
    EXPECT_EQ(currentName(), QStringLiteral("mine"));
    EXPECT_EQ(editor->primarykey(), QStringLiteral("idtitre"));
    EXPECT_TRUE(editor->CanUpdateLTFields());
    // A name differing only in case is ticked; unknown names stay stored.
    EXPECT_EQ(ticked(), QStringList({"idtitre", "nom"}));
    // Opening must not rewrite the template, so the odd spelling and the unknown name are still
    // there. 'NOM' comes first because the database sorts capitals before small letters here.
    EXPECT_EQ(fieldsOf(mine), QStringList({"NOM", "idtitre", "inconnu"}));
    // Twenty catalogue fields, by long text.
    ui::GridView *grid = editor->tvFields();
    ASSERT_EQ(grid->visibleRowCount(), 20);
    QStringList shown;
    // Follows the order on screen: the grid gives the source row behind each visible line, and the
    // text is read from that row.
    for (int row : grid->visibleSourceRows())
        shown << editor->vtFields().value(row, QStringLiteral("nicename")).toString();
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(shown, sorted);
    EXPECT_TRUE(shown.contains(QStringLiteral("Nb de contrats")));
    // The next open() overwrites the pointer, and TearDown() would free only the newer editor.
    delete editor.data();

    // An unknown template: the first by name, no message; without the list the
    // caption names the template.
    open(99999, false);
    // 'default' comes before 'mine' by name, so it is the fallback.
    EXPECT_EQ(currentName(), QStringLiteral("default"));
    // isVisibleTo() asks whether the pane would show along with its editor. isVisible() would be
    // false anyway for an editor that is not on screen, and would prove nothing.
    EXPECT_FALSE(editor->splitter()->widget(0)->isVisibleTo(editor));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("List templates for Titres - default"));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ListTemplatesEditorTest, ANewTemplateHoldsItsLockedKeyAndTicksWriteOneRowEach)
{
    // A second template of the same table, checked at the end to show that ticks reach only the
    // current one.
    const int other =
        addTemplate(QStringLiteral("other"), {"idtitre", "nbcontrats"}, QStringLiteral("titres"));
    open();
    editor->navigator()->click(ui::GridNavigator::Insert);
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    const qint64 id = editor->qTemplates().currentKey();
    ASSERT_GT(id, 0);
    // The new template is already posted, without a name, so it has an id that its field rows can
    // refer to.
    EXPECT_EQ(editor->qTemplates().state(), DatasetState::Browse);
    EXPECT_EQ(currentName(), QString());
    EXPECT_EQ(fieldsOf(id), QStringList({"idtitre"}));
    EXPECT_EQ(ticked(), QStringList({"idtitre"}));
    // The key is grey, italic and cannot be unticked.
    ui::GridModel *m = editor->tvFields()->gridModel();
    const int keyRow = editor->fieldRow(QStringLiteral("idtitre"));
    EXPECT_EQ(m->cellStyle(keyRow, m->columnOf(QStringLiteral("nicename"))), ui::TextStyle::Disabled);
    EXPECT_NE(m->cellStyle(editor->fieldRow(QStringLiteral("nom")), 0), ui::TextStyle::Disabled);
    // The refusal must hold in three places: the call returns false, the mark stays in memory and
    // the row stays in ltfields.
    EXPECT_FALSE(tick(QStringLiteral("idtitre"), false));
    EXPECT_EQ(ticked(), QStringList({"idtitre"}));
    EXPECT_EQ(fieldsOf(id), QStringList({"idtitre"}));

    EXPECT_TRUE(tick(QStringLiteral("nbcontrats"), true));
    EXPECT_EQ(fieldsOf(id), QStringList({"idtitre", "nbcontrats"}));
    // The stored fields go from idtitre and nbcontrats to all three, then to idtitre and nom once
    // nbcontrats is unticked.
    EXPECT_TRUE(tick(QStringLiteral("nom"), true));
    EXPECT_TRUE(tick(QStringLiteral("nbcontrats"), false));
    EXPECT_EQ(fieldsOf(id), QStringList({"idtitre", "nom"}));
    EXPECT_EQ(fieldsOf(other), QStringList({"idtitre", "nbcontrats"}));

    // The name typed is stored by the post.
    editor->qTemplates().setFieldValue(QStringLiteral("name"), Variant(QStringLiteral("Mes titres")));
    editor->navigator()->click(ui::GridNavigator::Post);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT name FROM listtemplates WHERE idlisttemplate=%1").arg(id)).toString(),
        QStringLiteral("Mes titres"));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ListTemplatesEditorTest, DeletingAsksAndTakesTheFieldsWithIt)
{
    const int doomed =
        addTemplate(QStringLiteral("doomed"), {"idtitre", "nom", "isrc"}, QStringLiteral("titres"));
    open(doomed);
    // The first answer declines, so the question is asked but all three fields must remain.
    ui.answers = {Answer::Cancel};
    editor->navigator()->click(ui::GridNavigator::Delete);
    EXPECT_EQ(ui.questions, QStringList({"Delete this list template ?"}));
    EXPECT_EQ(fieldsOf(doomed).size(), 3);
    ui.answers = {Answer::Yes};
    editor->navigator()->click(ui::GridNavigator::Delete);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM listtemplates WHERE idlisttemplate=%1").arg(doomed))
                  .toInt(),
              0);
    EXPECT_TRUE(fieldsOf(doomed).isEmpty());
    EXPECT_EQ(editor->qTemplates().rowCount(), 1);
    // The field pane has to follow to the template that is left, so its marks must match that
    // template's stored fields in number.
    EXPECT_EQ(ticked().size(), fieldsOf(editor->qTemplates().currentKey()).size());
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ListTemplatesEditorTest, ARefusedNameStaysInEditAndClosingPostsAPendingName)
{
    const int mine = addTemplate(QStringLiteral("mine"), {"idtitre"}, QStringLiteral("titres"));
    open(mine);
    // Sixty characters are more than the name column takes, so the refusal comes from the server.
    editor->qTemplates().setFieldValue(QStringLiteral("name"), Variant(QString(60, QLatin1Char('x'))));
    editor->navigator()->click(ui::GridNavigator::Post);
    ASSERT_EQ(ui.messages.size(), 1);
    // A French sentence says what failed; the server's own text follows it.
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Enregistrement impossible : value too long")))
        << ui.messages[0].toStdString();
    // The row stays in edit after the refusal, so the user can correct the name or cancel, which
    // brings the old one back.
    EXPECT_TRUE(editor->qTemplates().isEditing());
    editor->navigator()->click(ui::GridNavigator::Cancel);
    EXPECT_EQ(currentName(), QStringLiteral("mine"));

    editor->qTemplates().setFieldValue(QStringLiteral("name"), Variant(QStringLiteral("renamed")));
    editor->close();
    // Closing only schedules the deletion, and no event loop runs here, so the deferred delete has
    // to be delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull()); // freed when closed
    // The rename was never posted through the navigator, so finding it in the table shows that
    // closing did it.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT name FROM listtemplates WHERE idlisttemplate=%1").arg(mine)).toString(),
        QStringLiteral("renamed"));
}

TEST_F(ListTemplatesEditorTest, ALanguageSwitchRenamesTheFieldsAndWritesNothing)
{
    // English texts are read from a folder, which is taken here from the location of en.tsv.
    LanguageManager::instance().setDataFolder(
        QFileInfo(test::resourcePath(QStringLiteral("lang/en.tsv"))).absolutePath());
    const int mine = addTemplate(QStringLiteral("mine"), {"idtitre", "nbcontrats"}, QStringLiteral("titres"));
    open(mine);
    const int row = editor->fieldRow(QStringLiteral("nbcontrats"));
    EXPECT_EQ(editor->vtFields().value(row, QStringLiteral("nicename")).toString(),
              QStringLiteral("Nb de contrats"));
    // Counts the rows of all templates, not just this one. Relabelling touches the same in-memory
    // rows that hold the ticks, and it must not be taken for ticks by the user and written.
    const int before = scalar(QStringLiteral("SELECT count(*) FROM ltfields")).toInt();
    ASSERT_TRUE(LanguageController::instance().setLanguage(QStringLiteral("en")));
    // The same row number is used after the switch, so the field has to keep its place in memory
    // while its text changes.
    EXPECT_NE(editor->vtFields().value(row, QStringLiteral("nicename")).toString(),
              QStringLiteral("Nb de contrats"));
    EXPECT_EQ(ticked(), QStringList({"idtitre", "nbcontrats"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ltfields")).toInt(), before);
    EXPECT_EQ(fieldsOf(mine), QStringList({"idtitre", "nbcontrats"}));
    // Has to be true again once the switch is over, as it is after opening.
    EXPECT_TRUE(editor->CanUpdateLTFields());
    EXPECT_TRUE(ui.messages.isEmpty());
}
