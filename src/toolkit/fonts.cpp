/*
 * Turns a face name and a point size into a plain QFont whose fallback families have the same
 * pitch as the face asked for.
 */
#include "fonts.h"

#include <QStringList>

namespace toolkit {

namespace {

const QString kFixedGothic = QStringLiteral("ＭＳ ゴシック");

}  // namespace

QFont JapaneseFont(const QString& face, double points) {
    // The match is exact, so another spelling of the name counts as proportional and gets the
    // other fallbacks and style hint.
    const bool fixedPitch = face == kFixedGothic;
    QFont font;
    if (fixedPitch) {
        font.setFamilies({face, QStringLiteral("IPAGothic"),
                          QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("monospace")});
        font.setStyleHint(QFont::TypeWriter);
    } else {
        font.setFamilies({face, QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                          QStringLiteral("sans-serif")});
        font.setStyleHint(QFont::SansSerif);
    }
    font.setFixedPitch(fixedPitch);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

}  // namespace toolkit
