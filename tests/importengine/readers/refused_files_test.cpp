// Files that are no statement, or a damaged one: each is refused at once
// with a French message that names the file, and the sheet where there is one.
#include "importengine/readers/FileReadTextSource.h"
#include "importengine/readers/MemoryMapTextSource.h"
#include "importengine/readers/StreamTextSource.h"
#include "importengine/readers/TextSource.h"
#include "importengine/readers/Workbook.h"
#include "tests/importengine/readers/ReaderTestFiles.h"
#include "tests/support/PgTestServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace zelmo::readers;
using zelmo::test::fixturePath;
using zelmo::test::writeTestFile;
using zelmo::test::writeTestXlsx;

namespace
{

// Any exception other than SourceReadError passes through uncaught. When f returns normally, the
// result is "(no error)", which begins none of the expected messages, so a file accepted by
// mistake fails the comparison too.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SourceReadError &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no error)");
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(RefusedFiles, DamagedWorkbooksNameTheFileAndTheSheet)
{
    QTemporaryDir dir;
    // Intact bytes for the two "cut" cases. Half of a zip loses the central directory, which sits
    // at its end, while the xls keeps only its first 1024 bytes.
    const QByteArray xlsx = bytesOf(fixturePath(QStringLiteral("readers/openpyxl_types.xlsx")));
    const QByteArray xls = bytesOf(fixturePath(QStringLiteral("readers/libreoffice_types.xls")));
    struct Case {
        QString path;
        QString sheet; // null when the failure is the file's
        QString reason;
    };
    // Reasons that end in " : " or "(" are only the start of the message: what follows is left
    // open. In badworkbook.xlsx the length 11 is the 10 characters of "<workbook>" plus the NUL,
    // which a plain literal would lose.
    const std::vector<Case> cases = {
        {writeTestFile(dir, QStringLiteral("zeros.xlsx"), QByteArray(8192, '\0')),
         {},
         QStringLiteral(
             "le fichier ne contient que des octets nuls : il est endommagé (copie interrompue ?)")},
        {writeTestFile(dir, QStringLiteral("empty.xls"), {}), {}, QStringLiteral("le fichier est vide")},
        {writeTestFile(dir, QStringLiteral("notes.xlsx"), "Ventes du trimestre\n"),
         {},
         QStringLiteral("ce n'est pas un classeur (xls, xlsx, xltx ou ods)")},
        {fixturePath(QStringLiteral("readers/html_saved_as.xls")),
         {},
         QStringLiteral("c'est une page web (HTML) enregistrée sous un nom de classeur, pas un classeur")},
        {writeTestXlsx(dir, QStringLiteral("badsheet.xlsx"), QStringLiteral("Ventes"),
                       "<row><c><v>1</v></row>"),
         QStringLiteral("Ventes"),
         QStringLiteral(
             "XML invalide dans la partie xl/worksheets/sheet1.xml : mismatched tag (ligne 1, colonne "
             "61)")},
        {zelmo::test::writeTestZip(
             dir, QStringLiteral("nosheet.xlsx"),
             {{QStringLiteral("[Content_Types].xml"), "<Types/>"},
              {QStringLiteral("xl/workbook.xml"),
               "<workbook><sheets><sheet name=\"Ventes\" r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>"},
              {QStringLiteral("xl/_rels/workbook.xml.rels"),
               "<Relationships><Relationship Id=\"rId1\" "
               "Target=\"worksheets/sheet1.xml\"/></Relationships>"}}),
         QStringLiteral("Ventes"),
         QStringLiteral("la partie xl/worksheets/sheet1.xml manque : le classeur est incomplet")},
        {zelmo::test::writeTestZip(dir, QStringLiteral("badworkbook.xlsx"),
                                   {{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                    {QStringLiteral("xl/workbook.xml"), QByteArray("<workbook>\0", 11)}}),
         {},
         QStringLiteral("XML invalide dans la partie xl/workbook.xml : ")},
        {writeTestFile(dir, QStringLiteral("cut.xlsx"), xlsx.left(xlsx.size() / 2)),
         {},
         QStringLiteral("ce n'est pas une archive zip lisible (")},
        {writeTestFile(dir, QStringLiteral("cut.xls"), xls.left(1024)),
         {},
         QStringLiteral("classeur endommagé : ")},
    };
    for (const Case &c : cases) {
        // Asking for each sheet as well as opening the book lets a fault inside a sheet surface
        // whether it is found at opening or on the first use of the sheet.
        const QString message = messageOf([&] {
            auto book = openWorkbook(c.path);
            for (int i = 0; i < book->sheetCount(); ++i)
                book->sheet(i);
        });
        // A case that gives {} as its sheet has a null QString, and its message must not mention a
        // sheet. The two-argument arg() replaces both markers in one pass, so text put in for %1
        // is not searched for %2.
        const QString lead = c.sheet.isNull()
                                 ? QStringLiteral("Fichier « %1 » : ").arg(c.path)
                                 : QStringLiteral("Fichier « %1 », feuille « %2 » : ").arg(c.path, c.sheet);
        EXPECT_TRUE(message.startsWith(lead + c.reason)) << message.toStdString();
    }
}

// Opening a FIFO waits for a writer and a device never ends: both are
// refused before they are opened, by every reader of a statement.
TEST(RefusedFiles, PipesAndDevicesAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("ventes.xlsx"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The readers run in a child process, so one that blocks on the pipe cannot hang the whole
    // test run. A gtest failure recorded in the child would be lost with it, so the child only
    // counts mismatches and hands the count back as its exit status.
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10); // a reader that waits on the pipe is killed, and the test fails
        const TextEncoding utf8;
        // The braces in MemoryMapTextSource{fifo} matter: with parentheses the statement would
        // declare a new variable named fifo instead of opening the path.
        const std::vector<std::function<void()>> readers = {
            [&] { openWorkbook(fifo); },
            [&] { FileReadTextSource(fifo, utf8, false, LineRepair::None); },
            [&] { MemoryMapTextSource{fifo}; },
            [&] { StreamTextSource(fifo, utf8); },
        };
        // Each comparison adds 0 or 1, so the count runs from 0 to 5: four readers on the pipe and
        // one try on /dev/zero.
        int failures = 0;
        for (const auto &read : readers)
            failures +=
                messageOf(read) !=
                QStringLiteral("Le fichier « %1 » n'est pas lu : c'est un tube (FIFO), pas un fichier "
                               "ordinaire")
                    .arg(fifo);
        failures +=
            !messageOf([] {
                 openWorkbook(QStringLiteral("/dev/zero"));
             }).startsWith(QStringLiteral("Le fichier « /dev/zero » n'est pas lu : c'est un périphérique"));
        // _exit ends the child without unwinding. Returning instead would run the destructor of
        // dir, which deletes the directory the parent still uses, and would let the child carry on
        // as a second test runner.
        _exit(failures);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by the alarm did not exit normally, so WIFEXITED is false. The assertion has
    // to come first, because WEXITSTATUS means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << "a reader waited on the pipe";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
