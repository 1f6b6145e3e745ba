/*
 * Builds a Qt font that tries the requested face first, then Japanese families of the same pitch,
 * then a generic family.
 */
#include "qt/fonts.h"

#include <QStringList>

namespace toolkit::qt {

QFont JapaneseFont(const Font& font) {
    const bool fixedPitch = font.pitch == Pitch::Fixed;
    QFont qfont;
    const QString face = QString::fromUtf8(font.face);
    if (fixedPitch) {
        qfont.setFamilies({face, QStringLiteral("IPAGothic"),
                           QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("monospace")});
        qfont.setStyleHint(QFont::TypeWriter);
    } else {
        qfont.setFamilies({face, QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                           QStringLiteral("sans-serif")});
        qfont.setStyleHint(QFont::SansSerif);
    }
    qfont.setFixedPitch(fixedPitch);
    qfont.setPointSizeF(font.points);
    // Set outright, even where they match the defaults, so that a widget given this font does not
    // inherit them from its parent.
    qfont.setWeight(QFont::Normal);
    qfont.setItalic(false);
    qfont.setUnderline(false);
    qfont.setStrikeOut(false);
    return qfont;
}

}  // namespace toolkit::qt
