#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

namespace zelmo
{

class QueryHelpers;

// Skins are the Qt styles of this machine; each has named colour palettes,
// the first being the style's own.
QStringList availableSkins();
QStringList palettesOfSkin(const QString &skin);
QPalette namedPalette(const QString &skin, const QString &palette);

// The look in force for the application.
class SkinState
{
public:
    QString skin() const { return m_skin; }
    QString palette() const { return m_palette; }

    // Applies a skin (an unknown name changes nothing and gives false);
    // its first palette is taken unless `palette` names one of its own.
    bool apply(const QString &skin, const QString &palette = QString());
    bool applyPalette(const QString &palette);

private:
    QString m_skin;
    QString m_palette;
};

// At start: the workstation's tokens `<key>.skinname` / `<key>.skinpalettename`
// when present, else the user's values "SkinName" / "SkinPaletteName", else
// nothing changes. Server errors are thrown.
void restoreSkin(SkinState &state, QueryHelpers *helpers, const QString &workstationKey);
// After a choice: both the user's value and the workstation's token (when a
// database is there).
void storeSkin(const SkinState &state, QueryHelpers *helpers, const QString &workstationKey);
void storePalette(const SkinState &state, QueryHelpers *helpers, const QString &workstationKey);

} // namespace zelmo
