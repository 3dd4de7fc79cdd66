// libFuzzer entry point: loads arbitrary bytes as an import definition into an
// importer declared as the sales import declares it, with the real script
// compiler. Definitions come from users' folders, so every input must end with
// a loaded importer or the loader's own errors.
#include "appcore/core/Variant.h"
#include "importengine/loader/DefinitionLoader.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/script/ImportScriptCompiler.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace zelmo::importengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = [] {
        installImportScriptCompiler();
        return true;
    }();
    (void)installed;

    TImporter imp;
    static int hostLink = 0;
    TImpLevel *head = imp.AddLevel(nullptr, QStringLiteral("head"));
    TImpLevel *sales = imp.AddLevel(head, QStringLiteral("sales"));
    imp.AddFieldDef(head, QStringLiteral("period"), iftString, &hostLink, 20);
    imp.AddFieldDef(sales, QStringLiteral("isrc"), iftString, &hostLink, 12);
    imp.AddFieldDef(sales, QStringLiteral("title"), iftString, &hostLink, 200);
    imp.AddFieldDef(sales, QStringLiteral("qty"), iftInteger, &hostLink, 0);
    imp.AddFieldDef(sales, QStringLiteral("amount"), iftFloat, &hostLink, 0);
    imp.AddFieldDef(sales, QStringLiteral("saledate"), iftDate, &hostLink, 0);
    imp.AddFieldDef(sales, QStringLiteral("free"), iftBoolean, &hostLink, 0);
    zelmo::Variant currency;
    imp.AddGlobalField(QStringLiteral("currency"), iftString, &currency);

    const QString xml = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        TImpDefinitionLoader(imp).LoadFromString(xml);
    } catch (const EImporterException &) {
    } catch (const EConvertError &) {
    }
    return 0;
}
