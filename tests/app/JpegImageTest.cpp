/*
 * Checks decodeJpeg against the splash picture bundled as a Qt resource. A good file must decode
 * to the expected size with its colours in the right channels. A table of damaged or foreign
 * inputs must each yield a null image rather than a crash.
 */
#include "app/JpegImage.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray splashJpeg() {
    QFile file(QStringLiteral(":/forms/formSplash.jpg"));
    // Returns an empty array if the resource cannot be opened, so each test's first assertion
    // reports the missing file instead of testing empty data.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(JpegImage, TheSplashPictureIsABaselineColourPictureOfTheLayoutsSize) {
    const QByteArray bytes = splashJpeg();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.contains("\xFF\xC0"));  // baseline frame header
    EXPECT_FALSE(bytes.contains("\xFF\xC2")); // no progressive one
    const QImage image = decodeJpeg(bytes);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(336, 270));
    // A blue sky at the top, green ground at the bottom: the channels come out in order.
    const QColor sky = image.pixelColor(10, 5);
    // Margins are used rather than exact values, and they fail if the red and blue channels come
    // out swapped.
    EXPECT_GT(sky.blue(), sky.red() + 60);
    const QColor ground = image.pixelColor(300, 265);
    EXPECT_GT(ground.green(), ground.red() + 30);
    EXPECT_GT(ground.green(), ground.blue() + 30);
}

TEST(JpegImage, DamagedDataGivesNoPictureAndNoCrash) {
    const QByteArray good = splashJpeg();
    // Over 1000 bytes, so that halving the file and dropping its last 40 bytes give different,
    // non-empty cases.
    ASSERT_GT(good.size(), 1000);
    QByteArray badSize = good;
    // Every damaged copy is made at offsets from the first baseline frame header found, not at
    // fixed positions in the file.
    const qsizetype sof = badSize.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    badSize[sof + 7] = 0; // width 0 in the frame header
    badSize[sof + 8] = 0;
    QByteArray badMarker = good;
    badMarker[sof + 1] = char(0xC3); // a lossless frame, which libjpeg does not decode
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(200, 'x')},
        {"start marker only", QByteArray("\xFF\xD8")},
        {"headers only", good.left(sof + 20)},
        {"truncated half-way", good.left(good.size() / 2)},
        {"last bytes missing", good.left(good.size() - 40)},
        {"zero width", badSize},
        {"unsupported frame", badMarker},
        {"garbage", QByteArray(4096, '\xFF')},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(decodeJpeg(c.bytes).isNull()) << c.name;
}

} // namespace
