/*
 * Keeps named numbers in a vector that owns its entries and finds them by linear search. Changes
 * to the entries are reported through OnChange, but held back while FUpdateCount is above zero, so
 * a group of changes between BeginUpdate and EndUpdate gives one notification.
 */
#include "importengine/expr/TssNamedValues.h"

#include "importengine/expr/SsExpEvalErrors.h"
#include "importengine/model/NameComparison.h"

namespace zelmo::importengine
{

namespace
{

QString noSuchName(const QString &name)
{
    return QStringLiteral("No value with name \"%1\"").arg(name);
}

} // namespace

bool TssNamedValues::IsValidName(const QString &aName)
{
    // An empty name has no character to reject and passes.
    for (QChar c : aName) {
        const ushort u = c.unicode();
        const bool ok =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

void TssNamedValues::Add(const QString &aName, double aValue)
{
    // Checked before BeginUpdate, so a refused name leaves the list and the update count as they
    // were.
    if (!IsValidName(aName))
        throw EssBadName(aName + QStringLiteral(" is not a valid value name"));
    BeginUpdate();
    const int i = IndexOf(aName);
    if (i >= 0)
        FValueList.erase(FValueList.begin() + i);
    FValueList.push_back(std::make_unique<TssNamedValue>(aName, aValue));
    EndUpdate();
}

void TssNamedValues::Delete(const QString &aName)
{
    const int i = IndexOf(aName);
    if (i < 0)
        throw EssNoSuchName(noSuchName(aName));
    FValueList.erase(FValueList.begin() + i);
    Changed();
}

void TssNamedValues::Clear()
{
    FValueList.clear();
    Changed();
}

int TssNamedValues::IndexOf(const QString &aName) const
{
    // The first match wins, which matters if "a" and "A" were both added under the case-sensitive
    // rule and it was then switched off.
    for (size_t i = 0; i < FValueList.size(); ++i) {
        const QString &n = FValueList[i]->FName;
        if (n == aName || (!FCaseSensitive && sameNameAsciiFolded(n, aName)))
            return static_cast<int>(i);
    }
    return -1;
}

double TssNamedValues::GetValueByName(const QString &aName) const
{
    const int i = IndexOf(aName);
    if (i < 0)
        throw EssNoSuchName(noSuchName(aName));
    return FValueList[static_cast<size_t>(i)]->FValue;
}

TssNamedValue *TssNamedValues::GetValues(int index) const
{
    if (index < 0 || index >= Count())
        throw EssNoSuchIndex(QStringLiteral("Invalid index %1").arg(index));
    // The list keeps ownership; the pointer is valid until the entry is removed or replaced.
    return FValueList[static_cast<size_t>(index)].get();
}

// Calls may nest, and only the one that brings the count to zero notifies, whether or not anything
// changed.
void TssNamedValues::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TssNamedValues::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TssNamedValues::Assign(const TssNamedValues &source)
{
    // Clearing the list below would otherwise empty the source too.
    if (&source == this)
        return;
    BeginUpdate();
    // Set before the Adds, whose duplicate check uses it: "a" and "A" from a case-sensitive source
    // both survive.
    FCaseSensitive = source.FCaseSensitive;
    FValueList.clear();
    for (const auto &v : source.FValueList)
        Add(v->FName, v->FValue);
    EndUpdate();
}

} // namespace zelmo::importengine
