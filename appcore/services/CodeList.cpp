#include "appcore/services/CodeList.h"

#include "appcore/core/FieldExtraction.h"

namespace zelmo
{

QList<CodeEntry> parseCodeList(const QString &codes)
{
    const QString list = codes.isEmpty() ? QStringLiteral("T+A") : codes;
    QList<CodeEntry> entries;
    for (int i = 1; i <= kMaxCodeListEntries; ++i) {
        // The comma's escape is consumed here; a backslash before a colon
        // stays in the entry for the split below.
        const QString entry = ExtractEscapedField(list, i, QLatin1Char(','));
        if (entry.isEmpty())
            break;
        entries.append({ExtractEscapedField(entry, 1, QLatin1Char(':')),
                        ExtractEscapedField(entry, 2, QLatin1Char(':'))});
    }
    return entries;
}

} // namespace zelmo
