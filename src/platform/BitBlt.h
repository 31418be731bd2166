#pragma once

#include <QImage>

namespace platform {

// Raster operations of a block transfer, bitwise on each pixel's colour value.
enum class TRasterOp {
    SRCCOPY,    // destination := source
    NOTSRCCOPY, // destination := NOT source
    SRCAND,     // destination := destination AND source
    SRCPAINT,   // destination := destination OR source
};

// Transfers the w x h block at (srcX, srcY) of `source` to (x, y) of `dest`. What falls
// outside either picture is cut off. Both pictures hold 32-bit RGB pixels (a source in
// another format is converted first).
void BitBlt(QImage& dest, int x, int y, int w, int h, const QImage& source, int srcX, int srcY,
            TRasterOp op);

} // namespace platform
