/*
 * Resizes or replaces the picture in place, so the canvas, which points at image_, keeps drawing
 * on it.
 */
#include "Bitmap.h"

#include <QPainter>

namespace platform {

void TBitmap::SetSize(int w, int h, TColor fill) {
    // An unchanged size keeps the contents and ignores fill.
    if (w == image_.width() && h == image_.height())
        return;
    if (w <= 0 || h <= 0) {
        image_ = QImage();
        return;
    }
    QImage resized(w, h, QImage::Format_RGB32);
    if (resized.isNull()) {
        // Out of memory: an empty picture draws nothing rather than failing later.
        image_ = QImage();
        return;
    }
    resized.fill(ColorToRGB(fill));
    if (!image_.isNull()) {
        QPainter painter(&resized);
        // Source mode copies old pixels unblended.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image_);
    }
    image_ = std::move(resized);
}

void TBitmap::Assign(const QImage& image) {
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace platform
