// The report layer: bands laid out into pages, page numbers after layout,
// the outline, and the PDF read back with poppler-utils.
#include "royaltystatements/report/ReportLayout.h"
#include "royaltystatements/report/ReportPdfExport.h"

#include "tests/royaltystatements/support/PdfReadBack.h"
#include "tests/support/FailingSaveFile.h"
#include "tests/support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zelmo;
using namespace zelmo::royaltystatements::report;

namespace
{

// Builds one sample document and checks it twice, as pages in memory and as a PDF read back with
// outside tools; the later tests make the export fail and check that the file already at the
// target keeps its content. The tests share sampleDocument(), so changing its texts, band heights
// or order shifts expectations in several of them. Layout comes first, then the document
// properties, then writeReportPdf(), which takes the finished document and needs nothing more from
// ReportLayout.
ReportBand textBand(const QString &text, double height = 6, ReportFont font = {})
{
    ReportBand b;
    b.text(QRectF(0, 0, 120, height), text, font);
    return b;
}

// A short portrait page, then a landscape section where each contract has 40 lines and a kept
// group of 150 mm. At 29 lines a page, C1's last 11 lines take 66 mm of the second landscape page;
// 66 + 150 exceeds the 179 mm of content, so the group has to move on whole.
ReportDocument sampleDocument()
{
    ReportLayout layout;
    // The foot keeps its placeholders while bands are placed, because the total is known only
    // after the last page break.
    const auto foot = [] {
        ReportBand b;
        b.text(QRectF(0, 0, 60, 5), QStringLiteral("Page [PAGE] / [PAGES]"),
               ReportFont{ReportFace::Sans, 8, false, true});
        return b;
    };
    layout.beginSection(QPageLayout::Portrait, {}, foot);
    layout.addOutline(0, QStringLiteral("Settlement of account for Payée À"));
    layout.place(
        textBand(QStringLiteral("Arrêté de compte — Payée À"), 8, ReportFont{ReportFace::Sans, 12, true}));
    // Both sections use the same foot, so the numbering runs on across the change of orientation;
    // only this section has a head.
    layout.beginSection(
        QPageLayout::Landscape, [] { return textBand(QStringLiteral("Royalty statement - head")); }, foot);
    for (int c = 1; c <= 2; ++c) {
        layout.addOutline(1, QStringLiteral("Contract C%1").arg(c));
        for (int i = 0; i < 40; ++i)
            layout.place(
                textBand(QStringLiteral("Contract C%1 line %2").arg(c).arg(i, 2, 10, QLatin1Char('0'))));
        // A level 2 entry hangs under the level 1 entry added last, so it must follow its
        // contract's entry.
        layout.addOutline(2, QStringLiteral("Project P%1").arg(c));
        layout.placeTogether({textBand(QStringLiteral("Kept A%1").arg(c), 50),
                              textBand(QStringLiteral("Kept B%1").arg(c), 50),
                              textBand(QStringLiteral("Kept C%1").arg(c), 50)});
    }
    ReportDocument doc = layout.finish();
    // These three end up in the PDF's properties, where the read-back test looks for them.
    doc.title = QStringLiteral("Royalty statement");
    doc.subject = QStringLiteral("Q1 2024");
    doc.author = QStringLiteral("Label One");
    return doc;
}

// Gives the zero-based index of the first page holding exactly this text, or -1 when no page has
// it.
int pageOf(const ReportDocument &doc, const QString &text)
{
    for (int p = 0; p < doc.pageCount(); ++p)
        if (doc.pageTexts(p).contains(text))
            return p;
    return -1;
}

} // namespace

TEST(ReportLayoutTest, BandsBreakIntoPagesWithHeadsFeetAndKeptGroups)
{
    const ReportDocument doc = sampleDocument();
    // Landscape content is 190 mm less 6 (head) and 5 (foot): 29 lines of 6 mm a page.
    ASSERT_GE(doc.pageCount(), 5);
    EXPECT_EQ(doc.pages[0].orientation, QPageLayout::Portrait);
    // Starts at 1 because page 0 is the portrait one, which has no head.
    for (int p = 1; p < doc.pageCount(); ++p) {
        EXPECT_EQ(doc.pages[size_t(p)].orientation, QPageLayout::Landscape);
        EXPECT_EQ(doc.pageTexts(p).first(), QStringLiteral("Royalty statement - head"));
    }
    // One arg() fills both %1 marks, so a document of 7 pages gives "Page 7 / 7".
    const QString last = QStringLiteral("Page %1 / %1").arg(doc.pageCount());
    EXPECT_TRUE(doc.pageTexts(doc.pageCount() - 1).contains(last));
    EXPECT_TRUE(doc.pageTexts(0).contains(QStringLiteral("Page 1 / %1").arg(doc.pageCount())));
    // The three kept bands share a page.
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(pageOf(doc, QStringLiteral("Kept A%1").arg(c)),
                  pageOf(doc, QStringLiteral("Kept C%1").arg(c)));
    }
    // Nothing runs into the foot.
    for (const ReportPage &page : doc.pages)
        for (const ReportItem &item : page.items)
            if (const auto *t = std::get_if<ReportText>(&item);
                t && !t->text.startsWith(QLatin1String("Page "))) {
                // The 5 is the height of the foot band in sampleDocument() and must change with
                // it. Foot texts are skipped above by their "Page " prefix, and 1e-6 absorbs
                // floating-point error in the summed heights.
                EXPECT_LE(t->rect.bottom(), page.sizeMm().height() - kPageMarginMm - 5 + 1e-6)
                    << t->text.toStdString();
            }

    // One level 0 entry holds both contracts, although it was added in the portrait section and
    // they were added in the landscape one.
    ASSERT_EQ(doc.outline.size(), 1);
    ASSERT_EQ(doc.outline[0].children.size(), 2);
    EXPECT_EQ(doc.outline[0].children[1].text, QStringLiteral("Contract C2"));
    EXPECT_EQ(doc.outline[0].children[1].children[0].text, QStringLiteral("Project P2"));
    // C2 comes after C1's 40 lines and group, so its entry cannot point to the start of the
    // document.
    EXPECT_GT(doc.outline[0].children[1].page, 1);
}

TEST(ReportLayoutTest, PdfReadsBackWithEmbeddedFontsOrientationsAndProperties)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
    const ReportDocument doc = sampleDocument();
    writeReportPdf(doc, pdf);

    EXPECT_EQ(test::pdfPageCount(pdf), doc.pageCount());
    // One letter a page: seven pages would read "PLLLLLL".
    EXPECT_EQ(test::pdfOrientations(pdf),
              QStringLiteral("P") + QString(doc.pageCount() - 1, QLatin1Char('L')));
    const QString info = test::pdfInfo(pdf);
    EXPECT_EQ(test::pdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Royalty statement"));
    EXPECT_EQ(test::pdfInfoField(info, QStringLiteral("Creator")), QStringLiteral("Zelmo"));
    EXPECT_EQ(test::pdfInfoField(info, QStringLiteral("PDF version")), QStringLiteral("1.6"));
    EXPECT_EQ(test::pdfInfoField(info, QStringLiteral("Encrypted")), QStringLiteral("no"));
    // Subject and author are looked for in the metadata stream, which pdfinfo prints only with
    // -meta.
    const QString meta = test::pdfInfo(pdf, {QStringLiteral("-meta")});
    EXPECT_TRUE(meta.contains(QLatin1String("Q1 2024"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QLatin1String("Label One"))) << meta.toStdString();

    const QString fonts = test::popplerOutput(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSansNarrow"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSans-Bold"))) << fonts.toStdString();
    EXPECT_TRUE(test::pdfFontsNotEmbedded(pdf).isEmpty()) << fonts.toStdString();

    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Arrêté de compte — Payée À"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Contract C2 line 39")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 / %1").arg(doc.pageCount())));
}

TEST(ReportLayoutTest, FailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kept.pdf"));
    {
        // The inner scope closes the file, which flushes its content to disk before the export
        // looks at the same path.
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old statement");
    }
    // A document that cannot be written, and (unless root, whom modes do not stop) a read-only folder.
    EXPECT_THROW(writeReportPdf(ReportDocument(), pdf), std::runtime_error);
    if (::geteuid() != 0) {
        // Without write permission on the folder, no file can be created in it or renamed over the
        // old one.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_THROW(writeReportPdf(sampleDocument(), pdf), std::runtime_error);
        // Write permission comes back so that the temporary folder can be emptied and removed at
        // the end.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old statement"));

    EXPECT_THROW(writeReportPdf(sampleDocument(), dir.filePath(QStringLiteral("missing/x.pdf"))),
                 std::runtime_error);
}

// A disk that fills up part way through the PDF, at its first byte, inside
// it or near its end: the export throws and the earlier file stays as it was.
TEST(ReportLayoutTest, AWriteFailingPartWayLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    writeReportPdf(sampleDocument(), whole);
    // A complete export gives the length against which the failing writes are placed.
    const qint64 size = QFileInfo(whole).size();
    ASSERT_GT(size, 1024);

    const QString pdf = dir.filePath(QStringLiteral("kept.pdf"));
    // The export takes its output file from the opener, which lets the helper choose where writing
    // breaks off.
    test::expectFailedSavesKeepTheFile(pdf, "old statement", size, [&](const SaveFileOpener &open) {
        writeReportPdf(sampleDocument(), pdf, open);
    });
    // With a limit 4096 bytes beyond the measured size the same kind of file lets the export
    // finish, so the failures above come from the limit and not from the substitute file.
    writeReportPdf(sampleDocument(), pdf, test::FailingSaveFile::opener(size + 4096));
    EXPECT_TRUE(test::pdfText(pdf).contains(QLatin1String("Contract C2 line 39")));
}
