#pragma once

#include <QByteArray>
#include <QImage>

// Decodes a JPEG held in memory with libjpeg. Anything libjpeg finds wrong with the
// data, a warning about corrupt or truncated data included, gives a null image: a
// picture that decodes only in part is not shown.
QImage decodeJpeg(const QByteArray& bytes);
