// The list's columns share the grid's width: resizing the grid back and
// forth gives every column back its width, whatever the rounding.
#include "smart_list_fixture.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeView>

using namespace zelmo;
using test::SmartListFixture;

namespace
{

// Reads the header's section sizes in the order given by visibleColumns(). Two results compare
// position by position only while the same columns stay visible in the same order.
QList<int> visibleWidths(ui::GridView &grid)
{
    QList<int> out;
    for (int c : grid.visibleColumns())
        out << grid.view()->header()->sectionSize(c);
    return out;
}

// Allows one pixel of rounding per column, so 100 against 101 passes and 100 against 102 fails.
// The fatal size check comes first because the loop indexes both lists by the same i.
void expectWithinAPixel(const QList<int> &got, const QList<int> &first, const char *what)
{
    ASSERT_EQ(got.size(), first.size()) << what;
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_LE(std::abs(got[i] - first[i]), 1)
            << what << ": column " << i << " " << got[i] << " instead of " << first[i];
}

} // namespace

TEST_F(SmartListFixture, ColumnsComeBackToTheirWidthsAfterResizes)
{
    setup(addTemplate(QStringLiteral("Largeurs"),
                      {QStringLiteral("prenom"), QStringLiteral("nomprojet"), QStringLiteral("qte"),
                       QStringLiteral("montant"), QStringLiteral("jour"), QStringLiteral("sommeil"),
                       QStringLiteral("actif"), QStringLiteral("ordre")}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QCoreApplication::processEvents();
    QWidget *viewport = grid().view()->viewport();
    // The reference is taken only once the window is exposed and pending events are handled, so it
    // holds laid-out widths.
    const QList<int> first = visibleWidths(grid());
    ASSERT_GE(first.size(), 6);
    const int w = viewport->width();

    for (int i = 0; i < 10; ++i) {
        frame->resize(frame->width() - 16, frame->height());
        QCoreApplication::processEvents();
        // The viewport must lose exactly the 16 pixels taken from the frame; otherwise the widths
        // read after the loop would belong to another grid width than the reference.
        ASSERT_EQ(viewport->width(), w - 16);
        frame->resize(frame->width() + 16, frame->height());
        QCoreApplication::processEvents();
        ASSERT_EQ(viewport->width(), w);
    }
    expectWithinAPixel(visibleWidths(grid()), first, "ten times W-16 and back");

    // A column the user widens keeps its new share through the resizes.
    QHeaderView *header = grid().view()->header();
    const int second = grid().visibleColumns().at(1);
    header->resizeSection(second, header->sectionSize(second) + 40);
    frame->resize(frame->width() - 16, frame->height());
    QCoreApplication::processEvents();
    // This second reference is taken at the narrow width, so the loop below widens first and then
    // narrows, ending where it began.
    const QList<int> sized = visibleWidths(grid());
    for (int i = 0; i < 10; ++i) {
        frame->resize(frame->width() + 16, frame->height());
        QCoreApplication::processEvents();
        frame->resize(frame->width() - 16, frame->height());
        QCoreApplication::processEvents();
    }
    expectWithinAPixel(visibleWidths(grid()), sized, "after the user's own sizing");
    // A pixel of slack per column could add up over the row, so the sum is checked exactly: the
    // columns must still fill the viewport without gap or overflow.
    int total = 0;
    for (int width : visibleWidths(grid()))
        total += width;
    EXPECT_EQ(total, viewport->width());
}
