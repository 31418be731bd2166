/*
 * Copies a block of pixels between two 32-bit RGB pictures, combining each pixel bitwise. The
 * source is first brought to RGB32. The block is then clipped against the source and the
 * destination before the rows are combined one scanline at a time.
 */
#include "BitBlt.h"

#include <algorithm>

namespace platform {

void BitBlt(QImage& dest, int x, int y, int w, int h, const QImage& source, int srcX, int srcY,
            TRasterOp op) {
    if (dest.isNull() || source.isNull() || w <= 0 || h <= 0)
        return;
    const QImage converted = source.format() == QImage::Format_RGB32
                                 ? source
                                 : source.convertToFormat(QImage::Format_RGB32);
    // Clip the block against the source, then against the destination, in 64 bits so
    // that far-off positions cannot overflow.
    long long sx = srcX, sy = srcY, dx = x, dy = y, bw = w, bh = h;
    // a is the position being clipped and b the matching position in the other picture, so a
    // negative start moves both and shrinks the extent; srcX = -3, x = 10, w = 8 gives sx 0, dx
    // 13, bw 5.
    auto clip = [&](long long& a, long long& b, long long& extent, long long limit) {
        if (a < 0) {
            extent += a;
            b -= a;
            a = 0;
        }
        extent = std::min(extent, limit - a);
    };
    clip(sx, dx, bw, converted.width());
    clip(sy, dy, bh, converted.height());
    // A cut at the destination's left edge also moves the source start, which keeps both pictures
    // aligned.
    clip(dx, sx, bw, dest.width());
    clip(dy, sy, bh, dest.height());
    // A zero or negative extent here means the block misses one of the pictures.
    if (bw <= 0 || bh <= 0)
        return;
    for (long long row = 0; row < bh; ++row) {
        const QRgb* from =
            reinterpret_cast<const QRgb*>(converted.constScanLine(int(sy + row))) + sx;
        QRgb* to = reinterpret_cast<QRgb*>(dest.scanLine(int(dy + row))) + dx;
        switch (op) {
        case TRasterOp::SRCCOPY:
            std::copy(from, from + bw, to);
            break;
        case TRasterOp::NOTSRCCOPY:
            // The top byte of an RGB32 pixel must stay 0xFF.
            for (long long i = 0; i < bw; ++i)
                to[i] = ~from[i] | 0xFF000000u;
            break;
        case TRasterOp::SRCAND:
            for (long long i = 0; i < bw; ++i)
                to[i] &= from[i];
            break;
        case TRasterOp::SRCPAINT:
            for (long long i = 0; i < bw; ++i)
                to[i] |= from[i];
            break;
        }
    }
}

} // namespace platform
