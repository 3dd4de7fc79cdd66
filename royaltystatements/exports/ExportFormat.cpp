/*
 * Lists the export definitions (*.fed, in XML) of a folder and reads one of them into an
 * ExportFormat. LoadExportFormats pairs display names with file names, and ParseExportFormat takes
 * such a file name with its folder. Both use loadDocument, which throws when a file cannot be read
 * or parsed: the listing reports this and goes on with the next file, while the parse lets the
 * exception reach its caller. Required parts that the parse finds missing are shown to the user
 * and turn its result to false.
 */
#include "royaltystatements/exports/ExportFormat.h"

#include "appcore/core/LenientNumbers.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/core/XmlEncoding.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <algorithm>
#include <stdexcept>

namespace zelmo::royaltystatements
{

namespace
{

struct KnownField {
    const char *name;
    char type;
};

// The position here is the slot's index in ExportFormat::fields. Names must be in lower case,
// because the parser lowers a field's name before looking it up.
constexpr KnownField kKnownFields[kExportFieldCount] = {
    {"brutad", 'f'},
    {"qte", 'i'},
    {"nomsupport", 's'},
    {"datevente", 'd'},
    {"idtmpven", 'i'},
    {"idcontrat", 'i'},
    {"baseprix", 'i'},
    {"brut", 'f'},
    {"coeff", 'f'},
    {"equivalence", 'f'},
    {"montant", 'f'},
    {"pays", 's'},
    {"prix", 'f'},
    {"prixu", 'f'},
    {"prorata", 's'},
    {"proratad", 'f'},
    {"proratan", 'f'},
    {"provenance", 's'},
    {"qteaj", 'i'},
    {"refsupport", 's'},
    {"retours", 'f'},
    {"supportcourt", 'b'},
    {"taux", 'f'},
    {"typesupport", 's'},
    {"pubindicator", 'b'},
    {"isstream", 'b'},
    {"typedistrib", 's'},
    {"issynchro", 'b'},
    {"titles", 's'},
    {"debug", 's'},
    {"nombenef", 's'},
    {"nomcontrat", 's'},
    {"libbaseprix", 's'},
    {"nomprojet", 's'},
    {"labelprojet", 's'},
    {"interpreteprojet", 's'},
    {"montantnet", 'f'},
    {"labelsupport", 's'},
    {"interpretesupport", 's'},
    {"labeltitre", 's'},
    {"interpretetitre", 's'},
    {"nomtitre", 's'},
    {"isrctitre", 's'},
    {"upcsupport", 's'},
    {"tors_artist", 's'},
    {"drm", 'f'},
    {"nomdistributeur", 's'},
};

// Header and format texts are kept to 30 characters.
QString cut30(const char *utf8)
{
    // Cut after decoding, so the limit counts UTF-16 units and an accented letter is not split in
    // the middle of its bytes.
    return QString::fromUtf8(utf8).left(30);
}

bool has(const pugi::xml_node &node, const char *attribute)
{
    // In pugixml an attribute is empty when it does not exist; header="" therefore counts as
    // present and can set an empty text.
    return !node.attribute(attribute).empty();
}

QString text(const pugi::xml_node &node, const char *attribute)
{
    return QString::fromUtf8(node.attribute(attribute).value());
}

QChar delimiterOf(const QString &delim)
{
    // An empty value falls back to a semicolon and "tab" must be in lower case. "$" with two
    // digits is a decimal character code: "$09" is a tab, "$59" a semicolon. "$00" is not accepted
    // as a code and ends up as "$" itself, and for other texts the first character counts.
    if (delim.isEmpty())
        return QLatin1Char(';');
    if (delim == QLatin1String("tab"))
        return QLatin1Char('\t');
    if (delim.size() == 3 && delim[0] == QLatin1Char('$') && delim[1].isDigit() && delim[2].isDigit()) {
        const int code = delim.mid(1).toInt();
        if (code > 0)
            return QChar(code);
    }
    return delim[0];
}

void loadDocument(const QString &path, pugi::xml_document &doc)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(f.errorString().toStdString());
    bool converted = false;
    const QByteArray bytes = DefinitionBytesForParsing(f.readAll(), &converted);
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!parsed)
        throw std::runtime_error(invalidXmlMessage(parsed.description(), parsed.offset).toStdString());
}

void missing(UserInteraction &interaction, const QString &message, bool &ok)
{
    // Reports and clears ok without stopping, so one parse can show several omissions.
    interaction.showMessage(message, MessageKind::Error);
    ok = false;
}

} // namespace

ExportFormat::ExportFormat()
{
    // Gives each slot its identity; the parser later fills in the layout of the slots that the
    // definition mentions.
    for (int i = 0; i < kExportFieldCount; ++i) {
        fields[i].name = kKnownFields[i].name;
        fields[i].type = kKnownFields[i].type;
    }
}

ExportFieldSlot *ExportFormat::slot(const QString &name)
{
    // The comparison is case-sensitive. The pointer returned leads into this object's own array
    // and lasts no longer than the format does.
    for (ExportFieldSlot &s : fields)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

QList<ExportFormatItem> LoadExportFormats(const QString &folder, UserInteraction &interaction)
{
    QList<ExportFormatItem> items;
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.fed")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : files) {
        // The try block is inside the loop so that one unreadable definition does not hide the
        // others.
        try {
            QFile f(info.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(f.errorString().toStdString());
            QByteArray firstLine = f.readLine().trimmed();
            // A UTF-8 byte order mark would stand before "<?xml" and make the test below fail.
            if (firstLine.startsWith("\xEF\xBB\xBF"))
                firstLine.remove(0, 3);
            // A file that does not open with an XML declaration is passed over without a message.
            if (!firstLine.toLower().startsWith("<?xml"))
                continue;
            f.close();
            pugi::xml_document doc;
            loadDocument(info.absoluteFilePath(), doc);
            const QString name = text(doc.document_element().child("format"), "name").trimmed();
            // A definition without a name is left out of the list, also silently.
            if (!name.isEmpty())
                items.append({name, info.fileName()});
        } catch (const std::exception &e) {
            interaction.showMessage(QStringLiteral("Problème à la lecture de ") + info.fileName() +
                                        QStringLiteral(" (") + QString::fromUtf8(e.what()) +
                                        QStringLiteral(")"),
                                    MessageKind::Error);
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps names that compare equal, such as "Export" and "EXPORT", in the
    // file-name order of the directory listing.
    std::stable_sort(items.begin(), items.end(), [&](const ExportFormatItem &a, const ExportFormatItem &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return items;
}

bool ParseExportFormat(const QString &folder, const QString &file, ExportFormat &format,
                       UserInteraction &interaction)
{
    // Starts from defaults, so nothing of an earlier definition survives in a reused object.
    format = ExportFormat();
    pugi::xml_document doc;
    loadDocument(QDir(folder).filePath(file), doc);
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node f = root.child("format");
    // A document without <format> is accepted, and the defaults stay.
    if (!f)
        return true;
    bool ok = true;
    // Three letters are enough to tell the types apart: "XLSX" becomes "xls".
    format.type = text(f, "type").left(3).toLower();
    format.summary = StrToIntOrZero(text(f, "summary")) > 0;
    const bool csv = format.type == QLatin1String("csv");
    const bool xls = format.type == QLatin1String("xls");
    if (csv) {
        if (has(f, "delim"))
            format.delimiter = delimiterOf(text(f, "delim"));
        else
            missing(interaction, QStringLiteral("Il manque <format type\"csv\" delim=\"...\""), ok);
    }
    if (format.summary) {
        const pugi::xml_node summary = root.child("summary");
        if (!summary) {
            missing(interaction, QStringLiteral("Il manque <summary ...>"), ok);
        } else if (xls) {
            // For xls a tab name wins over a file name when both are given; csv below has no tabs
            // and requires the file name.
            if (has(summary, "tabname"))
                format.summaryTabName = text(summary, "tabname");
            else if (has(summary, "filename"))
                format.summaryFileName = text(summary, "filename");
            else
                missing(interaction,
                        QStringLiteral("Il manque <summary tabname=\"...\"> ou <summary filename=\"...\">"),
                        ok);
        } else if (csv) {
            if (has(summary, "filename"))
                format.summaryFileName = text(summary, "filename");
            else
                missing(interaction, QStringLiteral("Il manque <summary filename=\"...\">"), ok);
        }
    }
    const pugi::xml_node statement = root.child("statement");
    if (!statement) {
        // The fields are children of <statement>, so nothing is left to read without it.
        missing(interaction, QStringLiteral("Il manque <statement ...>"), ok);
        return ok;
    }
    if (has(statement, "filename"))
        format.statementFileName = text(statement, "filename");
    else
        missing(interaction, QStringLiteral("Il manque <statement filename=\"...\">"), ok);
    // Other types get a fixed tab name; for xls a missing tabname is no error and leaves the
    // default.
    if (!xls)
        format.statementTabName = QStringLiteral("Statement");
    else if (has(statement, "tabname"))
        format.statementTabName = text(statement, "tabname");
    for (const pugi::xml_node field : statement.children("field")) {
        if (!has(field, "name"))
            continue;
        const QString name = text(field, "name").toLower();
        ExportFieldSlot *s = format.slot(name);
        // Unknown field names are ignored without a message, unlike a known field that has no pos.
        if (!s)
            continue;
        if (!has(field, "pos")) {
            missing(interaction, QStringLiteral("Il manque <field name=\"%1\" pos=\"...\">").arg(name), ok);
            continue;
        }
        // A negative or unreadable position becomes 0.
        s->column = std::max(0, StrToIntOrZero(text(field, "pos")));
        if (has(field, "header"))
            s->header = cut30(field.attribute("header").value());
        if (has(field, "header_en"))
            s->headerEn = cut30(field.attribute("header_en").value());
        if (has(field, "dototal"))
            s->total = StrToIntOrZero(text(field, "dototal")) > 0;
        if (has(field, "format")) {
            s->numberFormat = cut30(field.attribute("format").value());
            // Looks at the shortened format, so a percent sign beyond the 30th character does not
            // count.
            s->percent = s->numberFormat.contains(QLatin1Char('%'));
        }
        if (has(field, "width"))
            s->width = StrToIntOrZero(text(field, "width"));
    }
    return ok;
}

} // namespace zelmo::royaltystatements
