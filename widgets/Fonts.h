// The fonts of the windows: the platform's user-interface font at 8 points for forms, and a
// fixed-pitch font with the block and box glyphs of code page 437 for the text editors.
#pragma once

#include <QFont>

QFont FormFont();
QFont Cp437Font();
