#include "widgets/Fonts.h"

#include <QApplication>
#include <QFontDatabase>

QFont FormFont() { return QApplication::font(); }

QFont Cp437Font() {
    // DejaVu Sans Mono draws the block elements from descent to ascent, so that rows of block
    // art join up when lines follow at the font's own height. At 12 pixels a cell is 7 by 14, so
    // 80 columns fit the main window at its first size; full hinting makes the advance whole
    // pixels, so that blocks side by side touch.
    QFont font = QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono"))
                     ? QFont(QStringLiteral("DejaVu Sans Mono"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}
