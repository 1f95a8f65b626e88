#include "app/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

QFont FormFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

QFont Cp437Font()
{
    // DejaVu Sans Mono draws the block elements from descent to ascent, so that rows of block
    // art join up when lines follow at the font's own height.
    QFont font = QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono"))
                     ? QFont(QStringLiteral("DejaVu Sans Mono"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}
