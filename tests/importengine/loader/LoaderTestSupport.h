#pragma once

#include "importengine/loader/DefinitionLoader.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>

namespace zelmo::importengine::test
{

// An importer declared as the sales import declares it: the level "sales"
// with its record fields, a level "head" for statement headers, and two
// global fields.
struct SalesImporter {
    SalesImporter();
    std::unique_ptr<TImporter> importer;
    TImpLevel *sales = nullptr;
    TImpLevel *head = nullptr;
    Variant currency;
    Variant period;
    int hostLink = 0; // stands for the host's dataset field
};

// A definition with the given body; `filter` goes first.
QString definition(const QString &body, const QString &filter = QStringLiteral("<filter type=\"xls\"/>"));

// Loads `xml` into `imp` and gives the error text, or "" when it loaded.
QString loadError(TImporter &imp, const QString &xml);

inline SalesImporter::SalesImporter() : importer(std::make_unique<TImporter>())
{
    TImporter &imp = *importer;
    head = imp.AddLevel(nullptr, QStringLiteral("head"));
    sales = imp.AddLevel(head, QStringLiteral("sales"));
    imp.AddFieldDef(head, QStringLiteral("period"), iftString, &hostLink, 20);
    imp.AddFieldDef(sales, QStringLiteral("isrc"), iftString, &hostLink, 12);
    imp.AddFieldDef(sales, QStringLiteral("title"), iftString, &hostLink, 200);
    imp.AddFieldDef(sales, QStringLiteral("artist"), iftString, &hostLink, 200);
    imp.AddFieldDef(sales, QStringLiteral("country"), iftString, &hostLink, 100);
    imp.AddFieldDef(sales, QStringLiteral("qty"), iftInteger, &hostLink, 0);
    imp.AddFieldDef(sales, QStringLiteral("amount"), iftFloat, &hostLink, 0);
    imp.AddFieldDef(sales, QStringLiteral("saledate"), iftDate, &hostLink, 0);
    imp.AddFieldDef(sales, QStringLiteral("free"), iftBoolean, &hostLink, 0);
    imp.AddFieldDef(sales, QStringLiteral("scratch"), iftString, nullptr, 0); // not stored by the host
    imp.AddGlobalField(QStringLiteral("currency"), iftString, &currency);
    imp.AddGlobalField(QStringLiteral("period"), iftString, &period);
}

inline QString definition(const QString &body, const QString &filter)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<importdef>") + filter + body +
           QStringLiteral("</importdef>");
}

inline QString loadError(TImporter &imp, const QString &xml)
{
    try {
        TImpDefinitionLoader(imp).LoadFromString(xml);
    } catch (const EImporterException &e) {
        return e.message();
    } catch (const EConvertError &e) {
        return QStringLiteral("convert: ") + e.message();
    }
    return QString();
}

// Loads `xml` into `imp`, failing the test with the error when there is one.
inline void load(TImporter &imp, const QString &xml)
{
    const QString error = loadError(imp, xml);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

} // namespace zelmo::importengine::test
