// The four definitions of tests/fixtures/definitions/ loaded as the program
// loads them, with the script language installed: every script they hold
// is compiled while the definition loads, under its label.
#include "importengine/model/TImpHelper.h"
#include "importengine/model/TImpZoneField.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/SalesRecordDeclaration.h"
#include "importengine/script/ImportScriptCompiler.h"
#include "tests/importengine/script/QStringPrinter.h"
#include "tests/support/PgTestServer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zelmo;
using namespace zelmo::importengine;

namespace
{

// Label of every script the importer holds, in the order the loader reads
// them; a script kept without being compiled is reported as such.
QStringList compiledScriptLabels(const TImporter &imp)
{
    QStringList labels;
    auto add = [&labels](const TImpCompiledScript *s) {
        if (!s)
            return;
        const auto *compiled = dynamic_cast<const ImportCompiledScript *>(s);
        labels << ((compiled && compiled->compiled()) ? s->Label
                                                      : QStringLiteral("NOT COMPILED ") + s->Label);
    };
    add(imp.OnBOFProg);
    add(imp.OnEOFProg);
    for (const TImpZone *z : imp.Zones) {
        add(z->OnPostProg);
        add(z->OnOpenProg);
        for (const TImpZoneField *f : z->fFields) {
            for (const TImpHelper *h : f->fHelpers)
                add(h->OnHlpProg);
        }
    }
    return labels;
}

} // namespace

TEST(DefinitionScriptsCompile, FixtureDefinitionsCompileTheirScriptsAtLoad)
{
    installImportScriptCompiler();
    const struct {
        const char *file;
        QStringList labels;
    } cases[] = {
        {"delimited_cp1252.xml", {QStringLiteral("BOF"), QStringLiteral("la zone Ventes.OnPost")}},
        {"workbook_headers_line5.xml", {QStringLiteral("la zone Videos.OnPost")}},
        {"workbook_sheet_switch.xml",
         // The clone shares the script of the zone it copies.
         {QStringLiteral("la zone Synthese.OnPost"), QStringLiteral("la zone Synthese.OnPost")}},
        {"fixed_width.xml", {}},
    };
    for (const auto &c : cases) {
        auto imp = std::make_unique<TImporter>();
        SalesRecordDeclaration record(*imp);
        try {
            imp->LoadFilter(
                zelmo::test::fixturePath(QStringLiteral("definitions/") + QString::fromUtf8(c.file)));
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.file << ": " << e.what();
            continue;
        }
        EXPECT_EQ(compiledScriptLabels(*imp), c.labels) << c.file;
    }
}
