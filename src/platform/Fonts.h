#pragma once

#include <QFont>
#include <QString>

namespace platform {

// The windows are laid out in pixels for Tahoma 8 pt at 96 dpi (11 px). Wine's free
// Tahoma has the same metrics; DejaVu Sans stands in when it is not installed.
// Registers the faces and makes the 11-px UI font the application's font.
void loadApplicationFonts();

// The UI face at a pixel height (11 px is Tahoma 8 pt at 96 dpi).
QFont uiFont(int pixelSize = 11, bool bold = false);
QString uiFontFamily();

} // namespace platform
