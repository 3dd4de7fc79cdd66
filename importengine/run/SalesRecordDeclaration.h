#pragma once

#include "importengine/model/TImporter.h"

#include <QString>

#include <array>
#include <vector>

namespace zelmo::importengine
{

// One declared field of the sales record: its name, its type, the column
// of `ventes` it fills (none for the definitions' scratch fields) and the
// length the engine cuts its texts to (0 = no limit).
struct SalesFieldSpec {
    const char *name;
    impFieldType type;
    const char *column;
    int maxLength;
};

// The bound and named fields, in the order they are declared; the scratch
// fields "str1".."str10", "int1".."int3" and "flt1".."flt10" follow them.
inline const std::vector<SalesFieldSpec> &salesFieldSpecs()
{
    static const std::vector<SalesFieldSpec> fields = {
        {"skipstr1", iftString, nullptr, 0},
        {"skipstr2", iftString, nullptr, 0},
        {"skipstr3", iftString, nullptr, 0},
        {"idrelease", iftInteger, "idsupport", 0},
        {"idtitle", iftInteger, "idtitre", 0},
        {"tors", iftString, "tors", 0},
        {"title", iftString, "title", 100},
        {"releasetitle", iftString, "releasetitle", 100},
        {"artists", iftString, "artists", 50},
        {"releaseartists", iftString, "releaseartists", 50},
        {"label", iftString, "label", 50},
        {"country", iftString, "country_text", 40},
        {"saledate", iftDate, "datevente", 0},
        {"source", iftString, "source", 0},
        {"units", iftInteger, "qte", 0},
        {"uprice", iftFloat, "ppd", 0},
        {"amount", iftFloat, "montant", 0},
        {"drm", iftFloat, "drm", 0},
        {"currency", iftString, "currency", 0},
        {"codeclient", iftString, "codeclient", 50},
        {"idcountry", iftInteger, "idpays", 0},
        {"iddealer", iftInteger, "iddistributeur", 0},
        {"isstream", iftBoolean, "isstream", 0},
        {"issync", iftBoolean, "issynchro", 0},
        {"isad", iftBoolean, "ispub", 0},
        {"isrc", iftString, "isrc", 0},
        {"upc", iftString, "upc", 0},
        {"tcode1", iftString, "tcode1", 0},
        {"rcode1", iftString, "rcode1", 0},
        {"rcode2", iftString, "rcode2", 0},
        {"rcode3", iftString, "rcode3", 0},
        {"iddealertype", iftInteger, "idtypedistributeur", 0},
        {"dateorigin", iftDate, "dateorigin", 0},
        {"ratepaid", iftFloat, "ratepaid", 0},
    };
    return fields;
}

// The record the sales import declares to the engine: the level "sales",
// its fields (bound ones carry a link and their column's name in
// fFieldName, scratch ones neither) and its sixteen variant globals. Definitions under
// tests/fixtures are written against it.
struct SalesRecordDeclaration {
    explicit SalesRecordDeclaration(TImporter &imp)
    {
        sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
        for (const SalesFieldSpec &f : salesFieldSpecs()) {
            TImpFieldDef *def = imp.AddFieldDef(sales, QString::fromUtf8(f.name), f.type,
                                                f.column ? &link : nullptr, f.maxLength);
            if (f.column)
                def->fFieldName = QString::fromUtf8(f.column);
        }
        for (int i = 1; i <= 10; ++i)
            imp.AddFieldDef(sales, QStringLiteral("str%1").arg(i), iftString, nullptr, 0);
        for (int i = 1; i <= 3; ++i)
            imp.AddFieldDef(sales, QStringLiteral("int%1").arg(i), iftInteger, nullptr, 0);
        for (int i = 1; i <= 10; ++i)
            imp.AddFieldDef(sales, QStringLiteral("flt%1").arg(i), iftFloat, nullptr, 0);
        int g = 0;
        for (int i = 1; i <= 3; ++i)
            imp.AddGlobalField(QStringLiteral("gstr%1").arg(i), iftString, &globals[g++]);
        for (int i = 1; i <= 3; ++i)
            imp.AddGlobalField(QStringLiteral("gint%1").arg(i), iftInteger, &globals[g++]);
        for (int i = 1; i <= 10; ++i)
            imp.AddGlobalField(QStringLiteral("gflt%1").arg(i), iftFloat, &globals[g++]);
    }

    TImpLevel *sales = nullptr;
    int link = 0; // stands for the host's dataset fields
    std::array<Variant, 16> globals;
};

} // namespace zelmo::importengine
