#include "widgetkit/windowfonts.h"

namespace WindowFonts {

QFont proportional(int pixelSize) {
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(pixelSize);
    return font;
}

QFont fixedPitch(int pixelSize) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace WindowFonts
