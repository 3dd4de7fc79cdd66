/*
 * Parses an import definition and fills an importer from it, section by section. Both public text
 * entries end in `LoadParsed`, which refuses a failed parse and hands the document to `Load`; that
 * method fixes the order of the sections. Names are resolved while reading, so a declaration has
 * to be loaded before whatever refers to it, and the last two steps walk the finished zones to
 * derive flags and tables. Objects pass into lists of the importer, while plain pointers link them
 * to each other. A fault throws and nothing is rolled back.
 */
#include "importengine/loader/DefinitionLoader.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/core/XmlEncoding.h"
#include "importengine/loader/XmlAttributes.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/NameComparison.h"
#include "importengine/model/TImporter.h"
#include "importengine/model/ValueParsing.h"
#include "importengine/readers/TextEncoding.h"

#include <QFile>
#include <QRegularExpression>

namespace zelmo::importengine
{

namespace
{

// Reads a lookup entry's value by the table's value type. Unlike a default
// value, an entry keeps the text "null" and an integer entry must be one.
Variant lookupValue(impFieldType type, const QString &text)
{
    // Returned before any conversion, so a string table keeps its values exactly as written.
    if (type == iftString)
        return Variant(text);
    if (type == iftInteger)
        return Variant(IntegerFromText(text));
    return TypedValueFromText(type, text);
}

// "string", "integer", "boolean", "float" or "date"; false for anything else.
bool typeFromKeyword(const QString &keyword, impFieldType *type)
{
    // The comparison is exact, so a caller that wants to accept "String" must lower the text
    // first: `LoadOptions` does, `LoadLookups` does not.
    static const struct {
        const char *name;
        impFieldType type;
    } types[] = {{"string", iftString},
                 {"integer", iftInteger},
                 {"boolean", iftBoolean},
                 {"float", iftFloat},
                 {"date", iftDate}};
    for (const auto &t : types) {
        if (keyword == QLatin1String(t.name)) {
            *type = t.type;
            return true;
        }
    }
    // `*type` is left untouched here; the callers throw on false and so do not use it.
    return false;
}

// Backslash-t, -r and -n become tab, carriage return and line feed.
QString unescapeControls(QString text)
{
    // Works on the two-character sequences as they appear, with no escape for the backslash
    // itself: two backslashes followed by "t" become one backslash and a tab.
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    text.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

// Case does not matter, and a name other than "xlsrw" or "auto" falls back to eeCx without an
// error.
impEngine workbookEngine(const QString &value)
{
    const QString v = value.toLower();
    if (v == QLatin1String("xlsrw"))
        return eeXlsRW;
    if (v == QLatin1String("auto"))
        return eeAuto;
    return eeCx;
}

// The encoding an engine's name asks for; a name no encoding answers to is
// refused, since reading the file as UTF-8 instead would garble its texts.
QString encodingFromText(const QString &text)
{
    const QString e = text.toUpper();
    // An engine written without an encoding arrives here as an empty text, so plain "fileread"
    // means UTF8.
    if (e.isEmpty() || e == QLatin1String("UTF8") || e == QLatin1String("UTF-8"))
        return QStringLiteral("UTF8");
    // The upper-case form is what gets stored: "cp1252" becomes "CP1252". A code page must also be
    // known to the text reader, so the "CP" prefix alone is not enough.
    if (e == QLatin1String("UNICODE") || e == QLatin1String("ANSI") || e == QLatin1String("ASCII") ||
        (e.startsWith(QLatin1String("CP")) && readers::TextEncoding::codePageKnown(e)))
        return e;
    throw EImporterException(QStringLiteral("Encodage inconnu : \"%1\"").arg(text));
}

} // namespace

void TImpDefinitionLoader::LoadFile(const QString &fileName)
{
    QFile file(fileName);
    // The fault is both shown and thrown: the notifier informs the user, the exception stops the
    // load.
    if (!file.open(QIODevice::ReadOnly)) {
        const QString text =
            QStringLiteral("Erreur à la lecture de %1 : %2").arg(fileName, file.errorString());
        m_importer.notifier().showMessage(text, MessageKind::Error);
        throw EImporterException(text);
    }
    bool converted = false;
    // `converted` reports whether the bytes were changed on the way. If so, the parser is told
    // they are UTF-8; otherwise it detects the encoding itself.
    const QByteArray bytes = DefinitionBytesForParsing(file.readAll(), &converted);
    // The document lives only until this method returns, so the load must copy what it keeps and
    // must not store nodes.
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default,
                             converted ? pugi::encoding_utf8 : pugi::encoding_auto);
    LoadParsed(document, result, fileName);
}

void TImpDefinitionLoader::LoadFromString(const QString &xml)
{
    // The text is already decoded, so the bytes are UTF-8 by construction and the parser is told
    // so instead of detecting it.
    const QByteArray bytes = xml.toUtf8();
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(
        bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
    LoadParsed(document, result, QStringLiteral("<texte>"));
}

void TImpDefinitionLoader::LoadParsed(const pugi::xml_document &document,
                                      const pugi::xml_parse_result &result, const QString &source)
{
    // A parse can stop partway and still leave nodes behind, so the result is tested as well as
    // the root element. The position in the message is the parser's offset into the buffer.
    if (!result || !document.document_element()) {
        const QString why = result ? QStringLiteral("document vide")
                                   : QStringLiteral("%1 (position %2)")
                                         .arg(xmlReaderText(result.description()))
                                         .arg(static_cast<qint64>(result.offset));
        const QString text = QStringLiteral("Erreur à la lecture de %1 : %2").arg(source, why);
        m_importer.notifier().showMessage(text, MessageKind::Error);
        throw EImporterException(text);
    }
    Load(document);
}

void TImpDefinitionLoader::Load(const pugi::xml_document &document)
{
    // The order fixes which declarations may refer to which: zones see every
    // lookup and sub-zone, and `reconcile` sees the definition's engine.
    const pugi::xml_node root = document.document_element();
    LoadLookups(root);
    LoadSubZones(root);
    LoadOptions(root);
    LoadTransformers(root);
    // Only the first `filter` element is read. Without one the importer keeps its file settings
    // and no error is raised.
    if (const pugi::xml_node filter = root.child("filter"))
        LoadFilterSettings(filter);
    // The count runs on across several `zones` elements: with two zones in the first and one in
    // the second, the positions are 0, 1 and 2.
    int position = 0;
    for (pugi::xml_node zones : root.children("zones")) {
        for (pugi::xml_node zone : zones.children("zone"))
            LoadZone(zone, position++);
    }
    // These last steps need the finished zones: the storable flags and the table columns are both
    // worked out from the fields that `LoadZone` has added.
    LoadFileScripts(root);
    MarkStorableZones();
    CreateZoneTables();
}

void TImpDefinitionLoader::LoadLookups(const pugi::xml_node &root)
{
    for (pugi::xml_node lookups : root.children("lookups")) {
        for (pugi::xml_node node : lookups.children("lookup")) {
            if (!xml::has(node, "name"))
                throw EImporterException(QStringLiteral("Chaque lookup doit avoir un \"name\""));
            const QString name = xml::text(node, "name");
            if (!xml::has(node, "valuetype"))
                throw EImporterException(
                    QStringLiteral("Le lookup \"%1\" n'a pas de \"valuetype\"").arg(name));
            const QString valueType = xml::text(node, "valuetype");
            impFieldType type = iftString;
            if (!typeFromKeyword(valueType, &type))
                throw EImporterException(
                    QStringLiteral("valuetype \"%1\" inconnue pour le lookup %2").arg(valueType, name));
            auto table = std::make_unique<TImpLookupTable>(name, type);
            // Taken before the move, since the unique_ptr is empty afterwards. The table itself
            // does not change address, so the entries can still be filled in through `t`.
            TImpLookupTable *t = table.get();
            m_importer.LookupTables.Add(std::move(table));
            // The table is already in the importer at this point, so a faulty entry leaves it
            // there partly filled.
            for (pugi::xml_node entry : node.children("entry")) {
                if (!xml::has(entry, "key") || !xml::has(entry, "value"))
                    throw EImporterException(
                        QStringLiteral("Lookup %1 : une entrée n'a pas de \"key\"").arg(name));
                // The value is converted while loading, so a text that does not fit the table's
                // type can show up here and not in the middle of a run.
                t->SetValue(xml::text(entry, "key"), lookupValue(type, xml::text(entry, "value")));
            }
        }
    }
}

void TImpDefinitionLoader::LoadSubZones(const pugi::xml_node &root)
{
    for (pugi::xml_node subzones : root.children("subzones")) {
        for (pugi::xml_node node : subzones.children("subzone")) {
            if (!xml::has(node, "name"))
                throw EImporterException(QStringLiteral("Chaque subzone doit avoir un \"name\""));
            const QString name = xml::text(node, "name");
            if (!xml::has(node, "col"))
                throw EImporterException(QStringLiteral("La subzone %1 doit avoir un \"col\"").arg(name));
            if (!xml::has(node, "regex"))
                throw EImporterException(QStringLiteral("La subzone %1 doit avoir une \"regex\"").arg(name));
            // Presence is what is asked for: the definition has to say yes or no, and leaving the
            // attribute out is not taken as a no.
            if (!xml::has(node, "skipline"))
                throw EImporterException(
                    QStringLiteral("Vous devez préciser \"skipline=1 ou 0\" pou la subzone %1").arg(name));
            auto sub = std::make_unique<TImpSubZone>();
            sub->fname = name;
            sub->fCol = xml::integer(node, "col");
            sub->fRegex = xml::text(node, "regex");
            sub->fSkipLine = xml::flag(node, "skipline");
            // Added only once its four attributes are read, so the list does not receive a
            // half-filled sub-zone.
            m_importer.SubZones.Add(std::move(sub));
        }
    }
}

void TImpDefinitionLoader::LoadOptions(const pugi::xml_node &root)
{
    for (pugi::xml_node node : root.children("option")) {
        if (!xml::has(node, "name"))
            throw EImporterException(QStringLiteral("Chaque option doit avoir un \"name\""));
        // Stored in lower case, so a lookup by name has to use lower case too. The type keyword is
        // lowered as well, which makes "Integer" acceptable.
        const QString name = xml::text(node, "name").toLower();
        if (!xml::has(node, "type"))
            throw EImporterException(QStringLiteral("Chaque option doit avoir un \"type\""));
        const QString typeText = xml::text(node, "type").toLower();
        impFieldType type = iftString;
        if (!typeFromKeyword(typeText, &type))
            throw EImporterException(
                QStringLiteral("type \"%1\" inconnue pour l'option %2").arg(typeText, name));
        auto option = std::make_unique<TImpOption>();
        option->fname = name;
        option->ftype = type;
        option->required = xml::flag(node, "required");
        option->checkregex = xml::text(node, "checkregex");
        // An empty `defaultvalue` still counts as given and is converted by the option's type.
        // Without the attribute, `defaultvalue` and `value` both stay as constructed.
        if (xml::has(node, "defaultvalue")) {
            option->defaultvalue = TypedValueFromText(type, xml::text(node, "defaultvalue"));
            // The run reads `value`: it starts at the default until the host
            // sets it.
            option->value = option->defaultvalue;
        }
        option->desc = xml::text(node, "description");
        option->desc_en = xml::text(node, "description_en");
        option->hint = xml::text(node, "hint");
        option->hint_en = xml::text(node, "hint_en");
        m_importer.Options.Add(std::move(option));
    }
}

void TImpDefinitionLoader::LoadTransformers(const pugi::xml_node &root)
{
    for (pugi::xml_node node : root.children("transformer")) {
        if (!xml::has(node, "section"))
            throw EImporterException(QStringLiteral("Chaque transformer doit avoir une \"section\""));
        // Upper-cased so that the spellings below match in any case: "h+b", "Both" and "HB" all
        // give istHeadersOrBody.
        const QString section = xml::text(node, "section").toUpper();
        auto t = std::make_unique<TImpTransformer>();
        if (section == QLatin1String("HEADER") || section == QLatin1String("H"))
            t->ASection = istHeaders;
        else if (section == QLatin1String("BODY") || section == QLatin1String("B"))
            t->ASection = istBody;
        else if (section == QLatin1String("HEADER+BODY") || section == QLatin1String("H+B") ||
                 section == QLatin1String("BOTH") || section == QLatin1String("HB"))
            t->ASection = istHeadersOrBody;
        else
            throw EImporterException(
                QStringLiteral("La section d'un transformer doit être HEADER, BODY ou HEADER+BODY"));
        if (!xml::has(node, "find"))
            throw EImporterException(QStringLiteral("Le transformer doit avoir un \"find\""));
        // Taken as written: unlike the replacement texts, the search text does not go through
        // `unescapeControls`.
        t->AFind = xml::text(node, "find");
        // The first attribute found decides, in the order `action`, `replace`, `replaceall`; a
        // later one is ignored without an error. With both "replace" and "replaceall" given, only
        // `AReplace` is set.
        if (xml::has(node, "action")) {
            const QString action = asciiLower(xml::text(node, "action"));
            if (action != QLatin1String("skipline"))
                throw EImporterException(QStringLiteral("Transformer : Action inconnue : %1").arg(action));
            t->Action = itaSkipLine;
        } else if (xml::has(node, "replace")) {
            t->AReplace = unescapeControls(xml::text(node, "replace"));
        } else if (xml::has(node, "replaceall")) {
            t->AReplaceAll = unescapeControls(xml::text(node, "replaceall"));
        } else {
            throw EImporterException(QStringLiteral(
                "Le transformer doit avoir un \"replace\" ou un \"replaceall\" ou une \"action\""));
        }
        m_importer.Transformers.Add(std::move(t));
    }
}

// Sets the file type and engine first, because the checks on `reconcile` and `removenulls` further
// down read the engine chosen here.
void TImpDefinitionLoader::LoadFilterSettings(const pugi::xml_node &filter)
{
    TImporter &imp = m_importer;
    if (!xml::has(filter, "type"))
        throw EImporterException(QStringLiteral("Type de fichier non défini : <filter type=\"???\">"));
    const QString type = xml::text(filter, "type").toLower();
    if (type == QLatin1String("xls")) {
        imp.FileType = ftExcel;
        imp.Engine = xml::has(filter, "engine") ? workbookEngine(xml::text(filter, "engine")) : eeCx;
    } else if (type == QLatin1String("csv") || type == QLatin1String("fix")) {
        // Both text formats share the engine syntax below; the delimiter and string separator are
        // read for CSV only.
        imp.FileType = type == QLatin1String("csv") ? ftCSV : ftFix;
        if (xml::has(filter, "engine")) {
            // "fileread" or "stream", each optionally followed by "." and an
            // encoding; "memorymap" alone. Anything else leaves the engine.
            const QString engine = xml::text(filter, "engine").toLower();
            // "fileread.cp1252" splits into the kind "fileread" and the encoding "cp1252". A third
            // part, if written, is ignored.
            const QStringList parts = engine.split(QLatin1Char('.'));
            const QString kind = parts.first();
            const QString encoding = parts.size() > 1 ? parts.at(1) : QString();
            if (kind == QLatin1String("fileread")) {
                imp.Engine = eeFileRead;
                imp.Encoding = encodingFromText(encoding);
            } else if (kind == QLatin1String("stream")) {
                imp.Engine = eeStreamReader;
                imp.Encoding = encodingFromText(encoding);
            } else if (engine == QLatin1String("memorymap")) {
                // Compares the whole text and not just the first part, so "memorymap.utf8" does
                // not match and the engine stays as it was.
                imp.Engine = eeMemoryMap;
            }
        } else if (imp.FileType == ftFix) {
            // Only a fixed-width import gets an engine when none is named; a CSV import keeps the
            // one the importer already has.
            imp.Engine = eeMemoryMap;
        }
        if (imp.FileType == ftCSV) {
            imp.xlsEngine =
                xml::has(filter, "xlsengine") ? workbookEngine(xml::text(filter, "xlsengine")) : eeCx;
            if (!xml::has(filter, "delim"))
                throw EImporterException(QStringLiteral("Pas de délimiteur indiqué pour un import CSV"));
            const QString delim = xml::text(filter, "delim");
            // A dollar sign and exactly two decimal digits give a character code: "$09" is code 9,
            // the tab. "$00" fails the test for at least 1 and drops through to the last branch,
            // where the delimiter becomes "$".
            static const QRegularExpression code(QStringLiteral("^\\$(\\d\\d)$"));
            const QRegularExpressionMatch m = code.match(delim);
            // Must be refused before the branches below, as the last one takes the first character
            // of the text.
            if (delim.isEmpty())
                throw EImporterException(QStringLiteral("Délimiteur vide pour un import CSV"));
            if (m.hasMatch() && m.captured(1).toInt() >= 1)
                imp.csvDelim = QChar(static_cast<ushort>(m.captured(1).toInt()));
            else if (delim == QLatin1String("tab") || delim == QLatin1String("\\t"))
                imp.csvDelim = QLatin1Char('\t');
            else if (delim.startsWith(QLatin1String("auto"))) {
                // A null character stands for a delimiter still to be chosen among the candidates.
                // `mid(5)` skips "auto" and the one character after it: "auto:;," leaves ";,", and
                // "auto" alone leaves no candidates.
                imp.csvDelim = QChar();
                imp.PossibleDelim = delim.mid(5);
            } else
                imp.csvDelim = delim.at(0);
            if (!xml::has(filter, "strsep"))
                imp.strsep = QLatin1Char('"');
            else {
                // Missing and empty differ: without the attribute the separator is the double
                // quote, while an empty one gives character 255.
                const QString strsep = xml::text(filter, "strsep");
                imp.strsep = strsep.isEmpty() ? QChar(static_cast<ushort>(255)) : strsep.at(0);
            }
        }
    } else {
        throw EImporterException(QStringLiteral("Type de fichier inconnu : %1").arg(type));
    }

    if (xml::has(filter, "maxheader"))
        imp.MaxHeader = xml::integer(filter, "maxheader");
    if (xml::has(filter, "reconcile")) {
        // The attribute's presence triggers this check, so even a `reconcile` that is switched off
        // is refused with another engine.
        if (imp.Engine != eeFileRead)
            throw EImporterException(
                QStringLiteral("reconcile ne fonctionne qu'avec le moteur \"fileread\""));
        imp.ReconcileLines = xml::flag(filter, "reconcile");
    }
    if (xml::has(filter, "removenulls")) {
        if (imp.Engine != eeFileRead)
            throw EImporterException(
                QStringLiteral("removenulls ne fonctionne qu'avec le moteur \"fileread\""));
        imp.RemoveNulls = xml::flag(filter, "removenulls");
        // Logged whenever the attribute is present, whatever its value.
        imp.Log(QStringLiteral("  WARNING: removenulls might not work as expected"));
    }
    if (xml::has(filter, "unquote"))
        imp.Unquote = xml::flag(filter, "unquote");
    if (xml::has(filter, "firstmatchingzoneonly"))
        imp.FirstMatchingZoneOnly = xml::flag(filter, "firstmatchingzoneonly");
}

void TImpDefinitionLoader::LoadFileScripts(const pugi::xml_node &root)
{
    // Every script is compiled, so each must compile; the last one wins.
    for (pugi::xml_node zones : root.children("zones")) {
        // Read from each `zones` element and not from the zones themselves. Assigning in document
        // order is what lets the last script win.
        for (pugi::xml_node node : zones.children("on_eof"))
            m_importer.OnEOFProg = m_importer.CompileScript(QStringLiteral("EOF"), xml::elementText(node));
    }
    for (pugi::xml_node zones : root.children("zones")) {
        for (pugi::xml_node node : zones.children("on_bof"))
            m_importer.OnBOFProg = m_importer.CompileScript(QStringLiteral("BOF"), xml::elementText(node));
    }
}

void TImpDefinitionLoader::MarkStorableZones()
{
    for (TImpZone *zone : m_importer.Zones) {
        for (TImpZoneField *f : zone->fFields) {
            // A field may have no field definition, hence the null test; such a field does not
            // make its zone storable. One storable field is enough, so the search stops there.
            if (f->fFieldDef && f->fFieldDef->IsStorable()) {
                zone->fHasStorableFields = true;
                break;
            }
        }
    }
}

void TImpDefinitionLoader::CreateZoneTables()
{
    for (TImpZone *zone : m_importer.Zones) {
        // A table zone without fields gets no table, so code that uses `fImpTable` has to allow
        // for it being unset.
        if (zone->fZoneType != ztTable || zone->fFields.isEmpty())
            continue;
        auto table = std::make_unique<TImpTable>(zone->fname);
        // Columns follow the order of the zone's fields, so column n belongs to field n. A field
        // without a definition has no declared type and becomes a string column.
        for (TImpZoneField *f : zone->fFields)
            table->vt.AddColumn(f->Name(), f->fFieldDef ? f->fFieldDef->ftype : iftString, 200);
        // A plain pointer: the importer's list owns the table, and the zone must not use it after
        // that list is gone.
        zone->fImpTable = table.get();
        m_importer.Tables.Add(std::move(table));
    }
}

} // namespace zelmo::importengine
