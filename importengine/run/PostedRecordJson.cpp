#include "importengine/run/PostedRecordJson.h"

#include "appcore/core/TextRoutines.h"
#include "importengine/model/TImpFieldDef.h"
#include "importengine/model/TImporter.h"
#include "importengine/readers/VariantToLogText.h"

#include <QLocale>

namespace zelmo::importengine
{

namespace
{

QString quoted(const QString &text)
{
    return QLatin1Char('"') + EscapeJsonString(text) + QLatin1Char('"');
}

QString jsonValue(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Boolean:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Variant::Type::Integer:
    case Variant::Type::Int64:
        return QString::number(v.toInt64());
    case Variant::Type::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case Variant::Type::Currency:
        return QString::fromStdString(v.toMoney().toString());
    case Variant::Type::Text:
        return quoted(v.toString());
    default:
        // Dates and anything else as their log text, quoted.
        return quoted(VariantToLogText(v));
    }
}

} // namespace

QString ZoneIdentifier(const TImporter &imp, const TImpZone &zone)
{
    return QStringLiteral("%1|%2|%3|%4").arg(imp.currFilenumber).arg(imp.status_tabname).arg(imp.SubSheetIndex).arg(zone.fname);
}

QString PostedRecordJson(const TImporter &imp, const TImpZone &zone)
{
    QString out = QStringLiteral("{\"_zone\":") + quoted(zone.fname) + QStringLiteral(",\"_zoneid\":") +
                  quoted(ZoneIdentifier(imp, zone)) + QStringLiteral(",\"_serial\":") +
                  QString::number(zone.fLevel ? zone.fLevel->Serial : 0) + QStringLiteral(",\"_line\":") +
                  QString::number(imp.currligne);
    for (const TImpZoneField *f : zone.fFields) {
        if (f->Value.isEmptyOrNull() || !f->fFieldDef)
            continue;
        out += QLatin1Char(',') + quoted(f->fFieldDef->fname) + QLatin1Char(':') + jsonValue(f->Value);
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace zelmo::importengine
