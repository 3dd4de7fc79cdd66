#pragma once

#include "importengine/model/TImporter.h"

#include <QString>

#include <array>

namespace zelmo::importengine
{

// The record the sales import declares to the engine: the level "sales",
// its fields (bound ones carry a link, scratch ones none) and its sixteen
// variant globals, as the sales import declares them. Definitions under
// tests/fixtures are written against it.
struct SalesRecordDeclaration {
    explicit SalesRecordDeclaration(TImporter &imp)
    {
        sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
        struct Field {
            const char *name;
            impFieldType type;
            bool bound;
            int maxLength;
        };
        static const Field fields[] = {
            {"skipstr1", iftString, false, 0},  {"skipstr2", iftString, false, 0},
            {"skipstr3", iftString, false, 0},  {"idrelease", iftInteger, true, 0},
            {"idtitle", iftInteger, true, 0},   {"tors", iftString, true, 0},
            {"title", iftString, true, 100},    {"releasetitle", iftString, true, 100},
            {"artists", iftString, true, 50},   {"releaseartists", iftString, true, 50},
            {"label", iftString, true, 50},     {"country", iftString, true, 40},
            {"saledate", iftDate, true, 0},     {"source", iftString, true, 0},
            {"units", iftInteger, true, 0},     {"uprice", iftFloat, true, 0},
            {"amount", iftFloat, true, 0},      {"drm", iftFloat, true, 0},
            {"currency", iftString, true, 0},   {"codeclient", iftString, true, 50},
            {"idcountry", iftInteger, true, 0}, {"iddealer", iftInteger, true, 0},
            {"isstream", iftBoolean, true, 0},  {"issync", iftBoolean, true, 0},
            {"isad", iftBoolean, true, 0},      {"isrc", iftString, true, 0},
            {"upc", iftString, true, 0},        {"tcode1", iftString, true, 0},
            {"rcode1", iftString, true, 0},     {"rcode2", iftString, true, 0},
            {"rcode3", iftString, true, 0},     {"iddealertype", iftInteger, true, 0},
            {"dateorigin", iftDate, true, 0},   {"ratepaid", iftFloat, true, 0},
        };
        for (const Field &f : fields)
            imp.AddFieldDef(sales, QString::fromUtf8(f.name), f.type, f.bound ? &link : nullptr, f.maxLength);
        for (int i = 1; i <= 10; ++i)
            imp.AddFieldDef(sales, QStringLiteral("str%1").arg(i), iftString, nullptr, 0);
        for (int i = 1; i <= 3; ++i)
            imp.AddFieldDef(sales, QStringLiteral("int%1").arg(i), iftInteger, nullptr, 0);
        for (int i = 1; i <= 10; ++i)
            imp.AddFieldDef(sales, QStringLiteral("flt%1").arg(i), iftFloat, nullptr, 0);
        int g = 0;
        for (int i = 1; i <= 3; ++i)
            imp.AddGlobalField(QStringLiteral("gstr%1").arg(i), iftString, &globals[g++], true);
        for (int i = 1; i <= 3; ++i)
            imp.AddGlobalField(QStringLiteral("gint%1").arg(i), iftInteger, &globals[g++], true);
        for (int i = 1; i <= 10; ++i)
            imp.AddGlobalField(QStringLiteral("gflt%1").arg(i), iftFloat, &globals[g++], true);
    }

    TImpLevel *sales = nullptr;
    int link = 0; // stands for the host's dataset fields
    std::array<Variant, 16> globals;
};

} // namespace zelmo::importengine
