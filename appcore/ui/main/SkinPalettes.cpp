/*
 * Applies a Qt style and a colour palette to the whole application and remembers the choice.
 * SkinState is the only place that changes the look: it checks a name against the installed styles
 * and the style's palettes, then sets the application's style and palette. The restore and store
 * functions move its two names between the database's workstation tokens and the user's settings,
 * and do without the database when there is no open connection.
 */
#include "appcore/ui/main/SkinPalettes.h"

#include "appcore/db/QueryHelpers.h"
#include "appcore/ui/widgets/UserSettings.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace zelmo
{

namespace
{

// These names are both the menu captions and the stored values: after a renaming, a stored old
// name is no longer found and the skin's first palette is used.
const QString kStyleOwn = QStringLiteral("Standard");
const QString kDark = QStringLiteral("Sombre");
const QString kBlue = QStringLiteral("Bleu");
const QString kGreen = QStringLiteral("Vert");

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    p.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, QColor(35, 35, 35));
    // The calls above set a colour for all groups, disabled included, so these greys have to come
    // after them.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    return p;
}

QPalette tintedPalette(const QPalette &base, const QColor &window, const QColor &highlight)
{
    QPalette p = base;
    p.setColor(QPalette::Window, window);
    // Buttons come out 5% brighter than the window: green's (226, 239, 226) gives about (237, 251,
    // 237).
    p.setColor(QPalette::Button, window.lighter(105));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::Link, highlight);
    return p;
}

} // namespace

QStringList availableSkins()
{
    return QStyleFactory::keys();
}

QStringList palettesOfSkin(const QString &skin)
{
    // Only Fusion draws everything from the palette; other styles would show
    // a mix of their own colours and the chosen ones.
    if (skin.compare(QLatin1String("Fusion"), Qt::CaseInsensitive) == 0)
        return {kStyleOwn, kDark, kBlue, kGreen};
    return {kStyleOwn};
}

QPalette namedPalette(const QString &skin, const QString &palette)
{
    // This style is made only to ask for its standard palette and is deleted on return; the
    // palette is a value and outlives it. The name is not checked against the skin here, which the
    // SkinState methods do before calling.
    std::unique_ptr<QStyle> style(QStyleFactory::create(skin));
    const QPalette own = style ? style->standardPalette() : QApplication::palette();
    if (palette == kDark)
        return darkPalette();
    if (palette == kBlue)
        return tintedPalette(own, QColor(223, 233, 245), QColor(43, 87, 154));
    if (palette == kGreen)
        return tintedPalette(own, QColor(226, 239, 226), QColor(33, 115, 70));
    return own;
}

bool SkinState::apply(const QString &skin, const QString &palette)
{
    const QStringList skins = availableSkins();
    const auto it = std::find_if(skins.begin(), skins.end(),
                                 [&](const QString &s) { return s.compare(skin, Qt::CaseInsensitive) == 0; });
    if (it == skins.end())
        return false;
    QStyle *style = QStyleFactory::create(*it);
    if (!style)
        return false;
    QApplication::setStyle(style);
    // The style's own spelling is kept, so "fusion" becomes "Fusion"; the gallery compares names
    // exactly when it ticks the current skin.
    m_skin = *it;
    const QStringList palettes = palettesOfSkin(m_skin);
    m_palette = palettes.contains(palette) ? palette : palettes.first();
    QApplication::setPalette(namedPalette(m_skin, m_palette));
    return true;
}

bool SkinState::applyPalette(const QString &palette)
{
    // Until a skin has been applied there is nothing to choose a palette for, so even the standard
    // one is refused.
    if (m_skin.isEmpty() || !palettesOfSkin(m_skin).contains(palette))
        return false;
    m_palette = palette;
    QApplication::setPalette(namedPalette(m_skin, m_palette));
    return true;
}

void restoreSkin(SkinState &state, QueryHelpers *helpers, const QString &workstationKey)
{
    const QString skinToken = workstationKey + QStringLiteral(".skinname");
    // A workstation token wins even when it names a style this machine lacks: the look then stays
    // as it is and the user's settings are not tried.
    if (helpers && helpers->connection().isOpen() && helpers->SettingExists(skinToken)) {
        state.apply(helpers->GetSetting(skinToken),
                    helpers->GetSetting(workstationKey + QStringLiteral(".skinpalettename")));
        return;
    }
    const auto settings = ui::openUserSettings();
    if (settings->contains(QStringLiteral("SkinName")))
        state.apply(settings->value(QStringLiteral("SkinName")).toString(),
                    settings->value(QStringLiteral("SkinPaletteName")).toString());
}

void storeSkin(const SkinState &state, QueryHelpers *helpers, const QString &workstationKey)
{
    // The user's value is written before the token, so it is kept if the server write throws.
    ui::openUserSettings()->setValue(QStringLiteral("SkinName"), state.skin());
    if (helpers && helpers->connection().isOpen())
        helpers->SetSetting(workstationKey + QStringLiteral(".skinname"), state.skin());
    storePalette(state, helpers, workstationKey);
}

void storePalette(const SkinState &state, QueryHelpers *helpers, const QString &workstationKey)
{
    ui::openUserSettings()->setValue(QStringLiteral("SkinPaletteName"), state.palette());
    if (helpers && helpers->connection().isOpen())
        helpers->SetSetting(workstationKey + QStringLiteral(".skinpalettename"), state.palette());
}

} // namespace zelmo
