// The fonts of the windows: the desktop's own user-interface font, at the size the user chose,
// for forms, and a fixed-pitch font with the block and box glyphs of code page 437 for the text
// editors.
#pragma once

#include <QFont>

QFont FormFont();
QFont Cp437Font();
