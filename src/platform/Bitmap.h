#pragma once

#include "Canvas.h"

#include <QImage>

namespace platform {

// An off-screen picture (32-bit RGB) with its canvas. The canvas keeps its pen, brush and
// font when the picture is resized. Until it is given a size the picture is empty and
// drawing on it does nothing.
class TBitmap {
public:
    TBitmap() = default;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }

    // Cuts or extends the picture to w x h, keeping its top-left part; an added area is
    // filled with `fill`. A size of 0 (or less) in either direction empties it.
    void SetSize(int w, int h, TColor fill = clWhite);
    // Becomes a copy of the image, at the image's size.
    void Assign(const QImage& image);

    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

private:
    QImage image_;
    TCanvas canvas_{&image_};
};

} // namespace platform
