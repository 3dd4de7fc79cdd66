/*
 * Keeps the two identification callbacks and the search rule that places their first focus. The
 * callbacks stay empty until registered, so callers must test them before use; registering again
 * replaces the earlier one.
 */
#include "salesimports/ui/MatchIdentification.h"

namespace zelmo::salesimports
{

namespace
{

IdentifySupportDialog &supportDialog()
{
    static IdentifySupportDialog dialog;
    return dialog;
}

IdentifyTitreDialog &titreDialog()
{
    static IdentifyTitreDialog dialog;
    return dialog;
}

} // namespace

void registerIdentifySupportDialog(IdentifySupportDialog dialog)
{
    supportDialog() = std::move(dialog);
}

void registerIdentifyTitreDialog(IdentifyTitreDialog dialog)
{
    titreDialog() = std::move(dialog);
}

const IdentifySupportDialog &identifySupportDialog()
{
    return supportDialog();
}

const IdentifyTitreDialog &identifyTitreDialog()
{
    return titreDialog();
}

// With names "Ba", "Blue" and text "Blur", "B" rests on 0, "Bl" and "Blu" on 1, and "Blur" matches
// nothing, so the result is 1. Empty text gives -1.
int focusRowForPrefix(const QStringList &names, const QString &text, int maxChars)
{
    int focused = -1;
    const int length = std::min<int>(int(text.size()), maxChars);
    for (int n = 1; n <= length; ++n) {
        const QString prefix = text.left(n);
        int found = -1;
        for (int i = 0; i < names.size() && found < 0; ++i)
            if (names[i].startsWith(prefix, Qt::CaseInsensitive))
                found = i;
        // No longer prefix can match once this one fails.
        if (found < 0)
            break;
        focused = found;
    }
    return focused;
}

bool showSoundcloudButton(const QString &codeType)
{
    return codeType == QLatin1String("SCLOUDID");
}

} // namespace zelmo::salesimports
