/*
 * Turns a TqelRequete into the XML that the reader accepts and saves it to disk. The whole
 * document is built in memory as one string, with the query first, then parameters, then fields.
 * Attribute texts are escaped, while the statement goes into CDATA. Saving writes those bytes
 * through a temporary file, so the target changes only once everything is written.
 */
#include "appcore/core/TextRoutines.h"
#include "sqladmin/QueryModel.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

const QString kEol = QStringLiteral("\r\n");

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A default as the reader takes it back: numbers with a dot, the rest as text.
QString defaultText(const Variant &value)
{
    if (value.isEmptyOrNull())
        return QString();
    // Booleans take the same "1" or "0" form as the column flags.
    if (value.type() == Variant::Type::Boolean)
        return flag(value.toBool());
    return value.toString();
}

// "]]>" cannot stand inside one CDATA section: the section ends between the
// brackets and a new one opens, and the reader joins them back.
QString cdataBody(const QString &sql)
{
    QString body = sql;
    // "a[b[1]]>0" becomes one section ending in "a[b[1]]" and a second one holding ">0".
    body.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return body;
}

} // namespace

QByteArray TqelRequete::ToBytes() const
{
    const auto e = [](const QString &s) { return EscapeXmlText(s); };
    QString out;
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>") + kEol;
    out += QStringLiteral("<queries version=\"1\">") + kEol;
    // Each string here has a single placeholder and a single arg(), so a "%1" inside the text is
    // not substituted again.
    out += QStringLiteral("\t<query name=\"%1\"").arg(e(FName)) + kEol;
    out += QStringLiteral("\t\tdesc=\"%1\"").arg(e(FDescription)) + kEol;
    out += QStringLiteral("\t\tname_en=\"%1\"").arg(e(FName_EN)) + kEol;
    out += QStringLiteral("\t\tdesc_en=\"%1\"").arg(e(FDescription_EN)) + kEol;
    out += QStringLiteral("\t\tcategory=\"%1\"").arg(e(FCategory)) + kEol;
    out += QStringLiteral("\t\tcategory_en=\"%1\"").arg(e(FCategory_EN)) + kEol;
    out += QStringLiteral("\t>") + kEol;
    out += QStringLiteral("<![CDATA[") + kEol;
    // Not escaped: inside CDATA, "<" and "&" stand for themselves, and escaping would change the
    // SQL read back.
    out += cdataBody(FQuery) + kEol;
    out += QStringLiteral("]]>") + kEol;
    out += QStringLiteral("\t</query>") + kEol;
    for (const auto &p : FParams) {
        const QString def = defaultText(p->default_);
        // The three texts go into one arg() call, which replaces them in a single pass; chained
        // calls would also replace a "%2" found in a name.
        out += QStringLiteral("\t<param name=\"%1\" type=\"%2\" label=\"%3\"")
                   .arg(e(p->name), e(p->typ), e(p->libelle));
        // No attribute is written for a null or empty default, and the reader then leaves the
        // value null.
        if (!def.isEmpty())
            out += QStringLiteral(" default=\"%1\"").arg(e(def));
        out += QStringLiteral(" />") + kEol;
    }
    for (const auto &c : FColumns) {
        // Built piece by piece: a label may itself hold "%1".
        const auto attr = [](const char *name, const QString &value) {
            return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
        };
        out += QStringLiteral("\t<field") + attr("name", e(c->name)) + attr("type", e(c->typ)) +
               attr("format", e(c->format)) + attr("label", e(c->libelle)) + attr("total", flag(c->total)) +
               attr("count", flag(c->count)) + attr("groupe", flag(c->group)) +
               attr("iskey", flag(c->iskey)) + attr("allowModification", flag(c->allowModification)) +
               attr("isInvisible", flag(c->isInvisible)) + QStringLiteral(" />") + kEol;
    }
    out += QStringLiteral("</queries>") + kEol;
    // The byte order mark is added after conversion, as raw bytes ahead of the UTF-8 text.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

void TqelRequete::SaveToFile(const QString &AFilename) const
{
    const QString target = AFilename.isEmpty() ? FFileName : AFilename;
    // QSaveFile replaces the target only on commit(), so a failed write leaves the existing file
    // as it was.
    QSaveFile file(target);
    const QByteArray bytes = ToBytes();
    // The order is needed: open, write, then commit, and a short write stops before the commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Impossible d'écrire %1 : %2").arg(target, file.errorString()).toStdString());
}

} // namespace zelmo::sqladmin
