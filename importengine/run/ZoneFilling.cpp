/*
 * Fills a zone's fields from the current line and opens its record. fillZoneWithData first reads,
 * completes and checks the fields in order, collecting the accepted values in m_kept, and then
 * passes them to storeValue, which converts, cuts and stores them and opens the record at the
 * first value that is not empty. A failed check goes through applyFailAction, which can drop the
 * value, the record, the zone, the tab or the file. Read errors of zones that post records wait in
 * m_readErrors until reportReadErrors logs them.
 */
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImpFieldDef.h"
#include "importengine/model/TImporter.h"
#include "importengine/model/ValueParsing.h"
#include "importengine/readers/TImporterSource.h"
#include "importengine/readers/VariantToLogText.h"
#include "importengine/run/FieldHelpers.h"
#include "importengine/run/ImportRun.h"
#include "importengine/run/TImporterRunState.h"

namespace zelmo::importengine
{

namespace
{

bool isEmptyValue(const Variant &v)
{
    if (v.isEmptyOrNull())
        return true;
    const QString *text = v.textIf();
    return text && text->isEmpty();
}

// A field without a definition counts as text, so its value is not converted.
impFieldType typeOf(const TImpZoneField *f)
{
    return f->fFieldDef ? f->fFieldDef->ftype : iftString;
}

// The text of a value read as text, in the type of its field definition.
Variant converted(impFieldType type, const Variant &v, QString *unreadable)
{
    if (type == iftString || type == iftNull)
        return v;
    return ReadLineValue(type, LogText(v).text(), unreadable);
}

// Puts the value in place of the first "%s"; a format without one is returned unchanged. "Prix %s
// refusé" with 12 becomes "Prix 12 refusé".
QString failureMessage(const QString &format, const QString &value)
{
    QString out = format;
    const qsizetype at = out.indexOf(QLatin1String("%s"));
    if (at >= 0)
        out.replace(at, 2, value);
    return out;
}

} // namespace

// A sub-zone binding decides alone: the activity regex of such a field is not looked at.
bool ImportRun::fieldIsActive(TImpZoneField *f)
{
    // A field bound to a sub-zone reads only the lines of that sub-zone.
    if (f->fSubZone) {
        const bool inside = f->fSubZone == m_imp.RunState().CurrentSubZone;
        if (m_debug && inside)
            m_imp.Log(QStringLiteral("Field %1.%2 : SubZone ok").arg(f->fZone->fname, f->Name()), true);
        return inside;
    }
    if (f->fIsActiveRegex.isEmpty())
        return true;
    const bool ok = MatchCellRegex(m_src, f->fZone, f->fIsActiveRegex, f->fIsActiveStart, f->fIsActiveLength,
                                   f->fIsActiveRowDelta, hwBeforeCheckActive, &f->fHelpers);
    if (m_debug)
        m_imp.Log(QStringLiteral("Field %1.%2 : %3, regex=%4, content=%5")
                      .arg(f->fZone->fname, f->Name(),
                           ok ? QStringLiteral("ActiveTestOk") : QStringLiteral("ActiveTestFailed"),
                           f->fIsActiveRegex,
                           CellTestText(m_src, f->fIsActiveStart, f->fIsActiveLength, f->fIsActiveRowDelta)),
                  true);
    return ok;
}

bool ImportRun::checkPasses(const TImpZoneField *f, const Variant &value) const
{
    switch (f->fCheckType) {
    case ctRegex: {
        // The test is built at a field's first check and kept by field pointer, so a later change
        // of fCheckRegex has no effect while the entry stays.
        auto it = m_checkRegex.find(f);
        if (it == m_checkRegex.end())
            it = m_checkRegex.insert(
                f, RememberedRegexTest(CachedImportRegex(f->fCheckRegex, ImportRegex::Prefixes::Combined)));
        return it->test(LogText(value).text());
    }
    case ctChange:
        // Passes only when the value differs from OldValue, so a repeated value fails.
        return !(value == f->OldValue);
    default:
        return true;
    }
}

// Returns true when the caller must drop the value, false when faNull or faEmpty has replaced it
// and the replacement is to be stored.
bool ImportRun::applyFailAction(TImpZone *zone, TImpZoneField *f, Variant &value, bool headerMode)
{
    // Taken first, because faNull and faEmpty overwrite the value that the messages below must
    // show.
    const QString valueText = VariantToLogText(value);
    bool dropped = true;
    const auto ignoreRecord = [&] {
        if (zone->isopen) {
            zone->isopen = false;
            if (m_debug)
                m_imp.Log(QStringLiteral("Ligne %1: CheckFail/IgnoreRec sur le champ %2 : Valeur=")
                                  .arg(m_imp.Status().currligne() + 1)
                                  .arg(f->Name()) +
                              QStringLiteral("\"%1\" Regex=%2").arg(valueText, f->fCheckRegex),
                          true);
            // Gives back the number storeValue took on opening the record: with 7 posted last and
            // 8 taken, Serial returns to 7 and the next record gets 8. IgnoreCurrentRec must be
            // tested before it is set below, since a record opened while ignored took no number.
            if (!zone->IgnoreCurrentRec && zone->fHasStorableFields && zone->fLevel)
                zone->fLevel->Serial = zone->fLevel->LastSerialPosted;
        }
        if (m_debug)
            m_imp.Log(QStringLiteral("CurrZ.IgnoreCurrentRec:=true; (faIgnoreRec sur %1.%2)")
                          .arg(zone->fname, f->Name()),
                      true);
        zone->IgnoreCurrentRec = true;
    };
    switch (f->fOnFail) {
    case faNull:
        value = Variant::null();
        dropped = false;
        break;
    case faEmpty:
        value = typeOf(f) == iftString ? Variant(QString()) : Variant::null();
        dropped = false;
        break;
    case faIgnoreZone:
        // The record is closed and the zone's held read errors are dropped without being logged. A
        // further failing field finds the zone invalid and does not repeat this.
        if (zone->isvalid) {
            m_imp.Log(QStringLiteral("Ligne %1: faIgnoreZone pour %2.%3 - Valeur = %4")
                          .arg(m_imp.Status().currligne() + 1)
                          .arg(zone->fname, f->Name(), valueText));
            zone->CloseRecord(true);
            m_readErrors.remove(zone);
            zone->isvalid = false;
            zone->ZoneIsExcluded = true;
            zone->ZoneIsActive = false;
        }
        break;
    case faIgnoreRec:
        if (!headerMode)
            ignoreRecord();
        break;
    case faIgnoreTab:
        if (!headerMode) {
            // ignoreRecord sets the flag, so its former state is saved: a record that was already
            // being ignored does not abort the tab.
            const bool wasIgnored = zone->IgnoreCurrentRec;
            ignoreRecord();
            if (!wasIgnored && zone->isvalid) {
                zone->isvalid = false;
                m_imp.RunState().AbortTab = true;
                m_imp.Log(QStringLiteral("Ligne %1: faIgnoreTab pour %2.%3 - Valeur = %4")
                              .arg(m_imp.Status().currligne() + 1)
                              .arg(zone->fname, f->Name(), valueText));
            }
        }
        break;
    case faFatalError:
        if (!zone->IgnoreCurrentRec) {
            m_imp.Status().Fail();
            m_imp.RunState().AbortFile = true;
        }
        break;
    case faAbortFile:
        if (!zone->IgnoreCurrentRec)
            m_imp.RunState().AbortFile = true;
        break;
    }
    if (m_imp.OnLog && !f->fOnFailMessage.isEmpty()) {
        const QString message = failureMessage(f->fOnFailMessage, valueText);
        m_imp.Log(QStringLiteral("Ligne %1: Échec sur le champ %2 : %3")
                      .arg(m_imp.Status().currligne() + 1)
                      .arg(f->Name(), message));
        m_imp.Status().SetLastError(message);
    }
    return dropped;
}

void ImportRun::fillZoneWithData(TImpZone *zone, bool headerMode)
{
    // Values are collected first and stored afterwards, so that a third field failing with
    // faIgnoreRec also affects the first two: they are not stored yet, and storeValue then sees
    // IgnoreCurrentRec for the whole line.
    m_kept.clear();
    bool readsFile = false;
    bool fileValue = false;
    for (TImpZoneField *f : zone->fFields) {
        if (m_imp.RunState().AbortTab || m_imp.RunState().AbortFile)
            break;
        // A field without a start position takes nothing from the file: its forced value goes
        // before its default, it meets no check, and it does not set readsFile.
        if (f->fStart < 1) {
            if (!f->forcedvalue.isEmptyOrNull())
                m_kept.emplace_back(f, f->forcedvalue);
            else if (!f->defaultvalue.isEmptyOrNull())
                m_kept.emplace_back(f, f->defaultvalue);
            continue;
        }
        if (headerMode && !f->FillBeforeHeadersFound)
            continue;
        // Most fields read every line: the test is only run for those that ask.
        if ((f->fSubZone || !f->fIsActiveRegex.isEmpty()) && !fieldIsActive(f))
            continue;
        Variant value = m_src.ValueForZoneField(*f);
        if (!m_src.LastReadError().isEmpty())
            holdReadError(zone, f, m_src.LastReadError());
        // Most fields have no helper: the value is not moved through them.
        if (!f->fHelpers.isEmpty()) {
            QString unreadable;
            value = ApplyHelpers(m_imp, zone, hwAfterRead, &f->fHelpers, std::move(value), &unreadable);
            if (!unreadable.isEmpty())
                holdReadError(zone, f, unreadable);
        }
        readsFile = true;
        // Emptiness is measured after the helpers but before the default, so a default does not
        // count as a value from the file. The check below does see the default.
        const bool empty = LogText(value).text().isEmpty();
        fileValue = fileValue || !empty;
        if (!f->defaultvalue.isEmptyOrNull() && empty)
            value = f->defaultvalue;
        if (!checkPasses(f, value) && applyFailAction(zone, f, value, headerMode))
            continue;
        m_kept.emplace_back(f, std::move(value));
    }
    if (m_imp.RunState().AbortTab || m_imp.RunState().AbortFile || !(zone->isvalid || headerMode))
        return;
    // A line that gives the zone nothing from the file (a blank row) does not
    // begin a record of forced and default values alone.
    if (readsFile && !fileValue && !zone->isopen && !headerMode)
        return;
    for (std::size_t i = 0; i < m_kept.size(); ++i)
        storeValue(zone, m_kept[i].first, std::move(m_kept[i].second), headerMode);
}

void ImportRun::holdReadError(const TImpZone *zone, const TImpZoneField *field, const QString &message)
{
    const QString error = QStringLiteral("Ligne %1, champ %2 : %3")
                              .arg(m_imp.Status().currligne() + 1)
                              .arg(field->Name(), message);
    // A zone that posts no record (a header read for the scripts, a sheet
    // switch) has no record to wait for.
    if (!zone->fHasStorableFields && zone->fZoneType != ztTable)
        m_imp.Log(error);
    else
        m_readErrors[zone].append(error);
}

void ImportRun::reportReadErrors(const TImpZone *zone)
{
    const auto it = m_readErrors.find(zone);
    if (it == m_readErrors.end())
        return;
    // Moved out and erased before logging, so a second call finds nothing left to repeat.
    const QStringList errors = std::move(*it);
    m_readErrors.erase(it);
    for (const QString &e : errors)
        m_imp.Log(e);
}

void ImportRun::storeValue(TImpZone *zone, TImpZoneField *f, Variant value, bool headerMode)
{
    // While a record is ignored, a field that is not sticky stores nothing; a sticky one still
    // stores its value, without the hwBeforePost helpers.
    if (zone->IgnoreCurrentRec) {
        if (!f->fIsSticky)
            value = Variant::null();
    } else {
        if (f->fIsSticky && value.isEmptyOrNull())
            value = f->OldValue;
        if (!f->fHelpers.isEmpty()) {
            QString unreadable;
            value = ApplyHelpers(m_imp, zone, hwBeforePost, &f->fHelpers, std::move(value), &unreadable);
            if (!unreadable.isEmpty())
                holdReadError(zone, f, unreadable);
        }
    }
    if (f->ReadAsString && !value.isEmptyOrNull()) {
        // A text that is no value of the field's type is the line's error,
        // as in a typed read; never an empty value or the end of the run.
        QString unreadable;
        value = converted(typeOf(f), value, &unreadable);
        if (!unreadable.isEmpty())
            holdReadError(zone, f, unreadable);
    }
    // An empty value neither overwrites the stored one nor opens a record.
    if (isEmptyValue(value))
        return;
    if (m_debug)
        m_imp.Log(QStringLiteral("%1.%2 : %3").arg(zone->fname, f->Name(), VariantToLogText(value)), true);
    // 0 means no limit; at 50, a text of 60 UTF-16 units keeps its first 50.
    const int maxLength = f->fFieldDef ? f->fFieldDef->fMaxLength : 0;
    if (maxLength > 0) {
        if (const QString *text = value.textIf(); text && text->size() > maxLength)
            value = Variant(text->left(maxLength));
    }
    f->Value = std::move(value);
    if (headerMode || zone->isopen)
        return;
    // A record opened while ignored takes no number, so it leaves no gap in the serials.
    if (!zone->IgnoreCurrentRec && zone->fHasStorableFields && zone->fLevel) {
        ++zone->fLevel->Serial;
        if (m_debug)
            m_imp.Log(QStringLiteral("Serial++ %1.%2").arg(zone->fLevel->fname).arg(zone->fLevel->Serial),
                      true);
    }
    // The flag and the line are set before the script runs, so it finds the record open. It runs
    // after the first value that is not empty, when later fields of the zone are not yet stored
    // for this line.
    zone->isopen = true;
    zone->RecordLine = m_imp.Status().currligne();
    if (zone->OnOpenProg)
        runZoneScript(zone, zone->OnOpenProg);
}

} // namespace zelmo::importengine
