/*
 * Transforms field values through their configured helpers and tests cells against patterns.
 * ApplyHelpers() runs the helpers chosen for one moment in list order, each receiving the result
 * of the one before, then brings the value back to the type it came in. MatchCellRegex() reads a
 * cell, may pass its text through the same helpers, and tests the outcome. Both sides share a
 * cache of compiled patterns per thread, and the messages of failed lookups and scripts go to the
 * importer's log.
 */
#include "importengine/run/FieldHelpers.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/FieldExtraction.h"
#include "appcore/core/MoneyRounding.h"
#include "appcore/core/TextRoutines.h"
#include "importengine/expr/TssExpressionEvaluator.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/model/ValueParsing.h"
#include "importengine/readers/TImporterSource.h"
#include "importengine/readers/VariantToLogText.h"
#include "importengine/run/TImporterRunState.h"
#include "importengine/script/ImportScriptApi.h"
#include "importengine/script/ImportScriptCompiler.h"

#include <unordered_map>

namespace zelmo::importengine
{

namespace
{

// Placeholder in replacement texts and split numbers, replaced by the zone's active group
// identifier when the helper runs.
const QString zgTag = QStringLiteral("%zg%");

// Node-based, so that references to compiled patterns stay valid while the
// cache grows (a cell test holds one while its helpers compile others).
std::unordered_map<QString, ImportRegex> &regexCache()
{
    // Patterns do not depend on the run: one cache serves every importer of the thread.
    thread_local std::unordered_map<QString, ImportRegex> cache;
    return cache;
}

// The check comes before the insertion, so the cache holds only valid patterns and an invalid one
// throws again at each use.
const ImportRegex &remember(const QString &key, ImportRegex re)
{
    if (!re.isValid())
        throw EImporterException(QStringLiteral("Expression régulière incorrecte \"%1\" : %2")
                                     .arg(re.pattern(), re.errorString()));
    return regexCache().insert_or_assign(key, std::move(re)).first->second;
}

// A helper's find text: no prefixes, single-line mode.
const ImportRegex &plainRegex(const QString &pattern)
{
    // The leading letter keeps the kinds of pattern apart in the shared cache: "!a" is plain text
    // to search for here, but a negated "a" for a cell test.
    const QString key = QStringLiteral("P") + pattern;
    auto it = regexCache().find(key);
    if (it != regexCache().end())
        return it->second;
    return remember(key, ImportRegex::plain(pattern));
}

QString withGroup(const QString &text, const TImpZone *zone)
{
    if (!zone || !text.contains(zgTag))
        return text;
    QString out = text;
    return out.replace(zgTag, zone->fActiveZoneGroupIdentifier);
}

bool isText(const Variant &v)
{
    return v.type() == Variant::Type::Text;
}

// False for an empty or null variant, which is why callers test isEmptyOrNull() as well.
bool isEmptyText(const Variant &v)
{
    const QString *text = v.textIf();
    return text && text->isEmpty();
}

// Removes control characters and spaces at both ends, but not a no-break space (code 160). A text
// with nothing to trim is returned as the same shared string, which htTrim relies on.
QString trimmedBelow33(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() < 33)
        ++b;
    while (e > b && text[e - 1].unicode() < 33)
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

// Only the letters a to z and A to Z change: "été" in upper case becomes "éTé".
QString asciiCase(QString text, bool upper)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (upper && u >= u'a' && u <= u'z')
            c = QChar(u - 32);
        else if (!upper && u >= u'A' && u <= u'Z')
            c = QChar(u + 32);
    }
    return text;
}

// Numbers and Booleans become text before a regex or an expression sees them.
Variant numberAsText(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Float:
    case Variant::Type::Currency:
    case Variant::Type::Integer:
    case Variant::Type::Int64:
    case Variant::Type::Boolean:
        return Variant(VariantToLogText(v));
    default:
        return v;
    }
}

Variant evaluated(const Variant &v)
{
    // An absent or empty value is returned as it is, without going through the evaluator.
    if (v.isEmptyOrNull() || isEmptyText(v))
        return v;
    TssExpressionEvaluator evaluator;
    evaluator.SetExpression(VariantToLogText(v));
    return Variant(evaluator.Value());
}

void logMissingKey(TImporter &imp, const TImpZone *zone, const QString &table, const QString &key)
{
    imp.Log(QStringLiteral("%1: Zone %2 : correspondance non trouvée dans \"%3\" pour la valeur \"%4\"")
                .arg(imp.Status().currligne())
                .arg(zone ? zone->fname : QString(), table, key));
}

Variant regexHelper(const TImpHelper &h, const TImpZone *zone, Variant value)
{
    // An absent value is treated as an empty text, so that a pattern such as "^$" can match it and
    // supply a replacement.
    if (value.isEmptyOrNull())
        value = Variant(QString());
    if (!isText(value))
        return value;
    const QString text = value.toString();
    const ImportRegex &re = plainRegex(h.fFind);
    const bool matched = re.found(text);
    if (h.fType == htRegexElse) {
        if (matched)
            return Variant(re.replaceAll(text, withGroup(h.fReplace, zone)));
        const QString other = withGroup(h.fReplaceElse, zone);
        // No match means there are no groups to insert, so an alternative text containing "$" is
        // not used and the value stays. The test comes after the group identifier has been put in,
        // so a "$" from there counts too.
        return other.contains(QLatin1Char('$')) ? value : Variant(other);
    }
    if (!matched)
        return value;
    // This replacement is a keyword: the whole text, not just the matched part, is read as a
    // number of days and added to datetime::epoch(). The result is a text such as "2024-03-15".
    if (h.fReplace == QLatin1String("windows_date")) {
        const QDate date = datetime::epoch().addDays(StrToIntOrZero(text));
        value = Variant(date.toString(QStringLiteral("yyyy-MM-dd")));
    } else {
        value = Variant(re.replaceAll(text, withGroup(h.fReplace, zone)));
    }
    // Only a value that matched gets here, so htRegexEval never evaluates a text its pattern did
    // not find.
    return h.fType == htRegexEval ? evaluated(value) : value;
}

Variant lookupHelper(TImporter &imp, const TImpHelper &h, const TImpZone *zone, const Variant &value)
{
    if (!h.fLookup)
        return value;
    // An absent value is looked up as the empty text, so a lookup may hold an entry for it.
    const QString key = value.isEmptyOrNull() ? QString() : VariantToLogText(value);
    if (h.fLookup->IndexOf(key) >= 0)
        return h.fLookup->GetValue(key);
    logMissingKey(imp, zone, h.fLookup->FName, key);
    return h.fKeepIfLookupFail ? value : Variant::null();
}

Variant tableLookupHelper(TImporter &imp, const TImpHelper &h, const TImpZone *zone, const Variant &value)
{
    const TImpTable *table = imp.Tables.FindTableByName(h.fTable);
    if (!table)
        return value;
    // Columns are looked up by the table name in ASCII lower case, a dot and the field name as
    // written: table "Clients" and field "Code" give "clients.Code".
    const QString prefix = asciiCase(table->fname, false) + QLatin1Char('.');
    const int keyCol = table->vt.ColumnIndex(prefix + h.fKeyField);
    const int valueCol = table->vt.ColumnIndex(prefix + h.fValueField);
    const QString key = VariantToLogText(value);
    if (keyCol >= 0 && valueCol >= 0) {
        // Rows are scanned from the top and the first match wins, so a duplicate key further down
        // is never reached. Empty key cells are skipped; an empty key must not match them.
        for (int row = 0; row < table->vt.RowCount(); ++row) {
            const Variant &cell = table->vt.Cell(row, keyCol);
            if (!cell.isEmptyOrNull() && VariantToLogText(cell) == key)
                return table->vt.Cell(row, valueCol);
        }
    }
    // An unknown column ends here too, with the same message as an unknown key. The value is kept,
    // whereas lookupHelper() returns null unless told to keep it.
    logMissingKey(imp, zone, table->fname, key);
    return value;
}

Variant concatHelper(const TImpHelper &h, const Variant &value)
{
    if (!h.fSecondZoneField)
        return value;
    // When the value is empty the other field's value replaces it, type included and without
    // separator. Otherwise "A" and "B" with "-" between them give "A-B".
    const Variant &other = h.fSecondZoneField->Value;
    if (value.isEmptyOrNull() || isEmptyText(value))
        return other;
    // A joined field without a value adds nothing (rather than wiping the value).
    if (other.isEmptyOrNull() || isEmptyText(other))
        return value;
    return Variant(VariantToLogText(value) + h.fReplace + VariantToLogText(other));
}

Variant codeHelper(TImporter &imp, const TImpHelper &h, TImpZone *zone, const Variant &value)
{
    if (!h.OnHlpProg)
        return value;
    ImportScriptContext context(imp, zone);
    // The script works on this copy in the context. Whatever it holds afterwards is the result,
    // even when the script failed.
    context.helperValue = value;
    const script::ScriptRunResult result = RunImportScript(context, h.OnHlpProg);
    if (!result.ok) {
        imp.Log(result.text());
        if (!result.interrupted && imp.RunState().scriptFailure.isEmpty())
            imp.RunState().scriptFailure = result.text();
    }
    return context.helperValue;
}

void logHelper(TImporter &imp, const TImpHelper &h, const TImpZone *zone, const Variant &value)
{
    if (!imp.OnLog)
        return;
    QString text;
    switch (value.type()) {
    case Variant::Type::Text:
        text = value.toString();
        break;
    case Variant::Type::Integer:
    case Variant::Type::Int64:
        text = QString::number(value.toInt64());
        break;
    case Variant::Type::Boolean:
        text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case Variant::Type::Float:
    case Variant::Type::Currency:
        text = VariantToLogText(value);
        break;
    default:
        text = QStringLiteral(" UNKNOWN vartype ") + QString::number(static_cast<int>(value.type()));
        break;
    }
    const QString field = h.fParentZoneField ? h.fParentZoneField->Name() : QString();
    imp.Log(QStringLiteral("LogHelper: %1%2.%3: ").arg(zone ? zone->fname : QString(), h.fLogPrefix, field) +
            text);
}

Variant applyOne(TImporter &imp, const TImpHelper &h, TImpZone *zone, Variant value)
{
    switch (h.fType) {
    case htLower:
    case htUpper:
        // The text is moved out of the value, which is not used again: an
        // unshared text changes case in place.
        if (QString *text = value.textIf())
            return Variant(asciiCase(std::move(*text), h.fType == htUpper));
        return value;
    case htTrim:
        if (const QString *text = value.textIf()) {
            QString trimmed = trimmedBelow33(*text);
            // A trimmed text that still shares its data was not changed, so the value itself is
            // returned.
            if (!trimmed.isSharedWith(*text))
                return Variant(std::move(trimmed));
        }
        return value;
    case htRound2:
        if (value.type() == Variant::Type::Float) {
            // Money::fromDouble may give no amount, in which case the value stays unrounded.
            const auto m = Money::fromDouble(value.toDouble());
            return m ? Variant(RoundCurrency2Logged(*m)) : value;
        }
        return value;
    case htRound8:
        return value.type() == Variant::Type::Float ? Variant(RoundTo8Decimals(value.toDouble())) : value;
    case htEval:
        return evaluated(value);
    case htRegex:
    case htRegexEval:
    case htRegexElse:
        return regexHelper(h, zone, value);
    case htUserDefined:
        return value;
    case htLookup:
        return lookupHelper(imp, h, zone, value);
    case htSplit: {
        if (!isText(value) || value.toString().isEmpty())
            return value;
        const QString text = value.toString();
        // The part number may contain the group placeholder, so the active zone group can choose
        // which part is taken. With fSplitDefaultTo1, a part that is empty after trimming falls
        // back to part 1.
        const int part = StrToIntOrZero(withGroup(h.fSplitCount, zone));
        QString result = ExtractEscapedFieldMulti(text, part, h.fSplitChars).trimmed();
        if (h.fSplitDefaultTo1 && result.isEmpty())
            result = ExtractEscapedFieldMulti(text, 1, h.fSplitChars).trimmed();
        return Variant(result);
    }
    case htLeftPad:
        if (const QString *text = value.textIf())
            return Variant(PadLeftTo(*text, h.fPadChar, h.fPadLength));
        return value;
    case htRightPad:
        if (const QString *text = value.textIf())
            return Variant(PadRightTo(*text, h.fPadChar, h.fPadLength));
        return value;
    case htConcat:
        return concatHelper(h, value);
    case htCode:
        return codeHelper(imp, h, zone, value);
    case htLog:
        logHelper(imp, h, zone, value);
        return value;
    case htTableLookup:
        return tableLookupHelper(imp, h, zone, value);
    }
    return value;
}

// A value whose kind the helpers changed is brought back to the kind it came in.
Variant backToEntryType(Variant::Type entry, const Variant &value, QString *unreadable)
{
    // A text that gives no value of the entry type is unreadable, not empty.
    QString ignored;
    const auto read = [&](impFieldType type) {
        return ReadLineValue(type, VariantToLogText(value), unreadable ? unreadable : &ignored);
    };
    // An empty result depends on the entry type: 0 for numbers, an empty text for a Boolean, null
    // for a date. Types not listed, such as Text, keep what the helpers produced: a text that
    // became a number stays a number.
    switch (entry) {
    case Variant::Type::Float:
    case Variant::Type::Currency:
        if (value.isEmptyOrNull())
            return Variant(0.0);
        if (value.isNumeric())
            return Variant(value.toDouble());
        return read(iftFloat);
    case Variant::Type::Integer:
        if (value.isEmptyOrNull())
            return Variant(0);
        return read(iftInteger);
    case Variant::Type::Boolean:
        if (value.isEmptyOrNull())
            return Variant(QString());
        return ParseBooleanValue(VariantToLogText(value));
    case Variant::Type::Date:
    case Variant::Type::DateTime:
        if (value.isEmptyOrNull() || isEmptyText(value))
            return Variant::null();
        return isText(value) ? read(iftDate) : value;
    default:
        return value;
    }
}

} // namespace

const ImportRegex &CachedImportRegex(const QString &text, ImportRegex::Prefixes prefixes)
{
    // The prefix mode is part of the key because the same text compiles differently in each:
    // "!/i/a" ignores case only under Combined.
    const QString key =
        (prefixes == ImportRegex::Prefixes::Exclusive ? QStringLiteral("X") : QStringLiteral("C")) + text;
    auto it = regexCache().find(key);
    if (it != regexCache().end())
        return it->second;
    return remember(key, ImportRegex::fromDefinition(text, prefixes));
}

Variant ApplyHelpers(TImporter &imp, TImpZone *zone, impHelpersWhen when, const TImpHelperList *helpers,
                     Variant value, QString *unreadable)
{
    if (when == hwNone || !helpers || helpers->isEmpty())
        return value;
    // The type is noted once, before the first helper. Between helpers the value may change type
    // freely, and only the final one is converted back.
    const Variant::Type entry = value.type();
    bool applied = false;
    for (const TImpHelper *h : *helpers) {
        if (h->fWhen != when)
            continue;
        applied = true;
        // Only these four helpers turn a number into text first, so the order of the list matters:
        // an htRound2 placed after an htRegex receives a text and leaves it alone.
        if (h->fType == htRegex || h->fType == htEval || h->fType == htRegexEval || h->fType == htRegexElse)
            value = numberAsText(value);
        value = applyOne(imp, *h, zone, std::move(value));
    }
    if (applied && value.type() != entry)
        value = backToEntryType(entry, value, unreadable);
    return value;
}

QString CellTestText(TImporterSource &source, int start, int length, int rowDelta)
{
    const Variant cell = source.GetStringAtPos(start, length, rowDelta, false);
    return cell.isEmptyOrNull() ? QString() : trimmedBelow33(cell.toString());
}

bool MatchCellRegex(TImporterSource &source, TImpZone *zone, const QString &regex, int start, int length,
                    int rowDelta, impHelpersWhen when, const TImpHelperList *helpers)
{
    // The empty pattern accepts any cell, so the source is not read for it.
    const ImportRegex &re = CachedImportRegex(regex);
    if (regex.isEmpty())
        return true;
    QString text = CellTestText(source, start, length, rowDelta);
    if (when != hwNone && helpers && !helpers->isEmpty())
        text = VariantToLogText(
            ApplyHelpers(zone ? *zone->fImporter : source.importer(), zone, when, helpers, Variant(text)));
    // test() applies the "!" prefix, so a negated pattern accepts the cell when it is not found in
    // the text the helpers left.
    return re.test(text);
}

} // namespace zelmo::importengine
