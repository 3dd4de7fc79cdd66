#pragma once

#include <QIcon>
#include <QVector>

namespace zelmo
{

// The shared pictures windows refer to by index: `ilGeneral` (16 px) and
// `ilLarge` (24 px), the same pictures in the same order. Fixed positions:
// 0 OK, 1 Cancel, 11 password, 12 padlock (a locked record).
class TDMGlyphs
{
public:
    static constexpr int Count = 131;
    enum Index { Ok = 0, Cancel = 1, Password = 11, Locked = 12 };

    TDMGlyphs();

    // An empty icon for an index outside the lists.
    QIcon general(int index) const;
    QIcon large(int index) const;

private:
    QVector<QIcon> m_icons;
};

// Created by main right after the splash window; lives until the program ends.
extern TDMGlyphs *DMGlyphs;

// The picture at `index`, from DMGlyphs when it exists (else built alone).
QIcon glyph(int index);

} // namespace zelmo
