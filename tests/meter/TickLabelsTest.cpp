#include "meter/TickLabels.h"

#include <gtest/gtest.h>

namespace {

using platform::FormatSettings;

const FormatSettings kDot{u'.', u'/', u':'};
const FormatSettings kComma{u',', u'.', u':'};

TEST(TickLabels, NormalLabelsOfTheGridDial) {
    // Nine labels from -3000 to 9000 with no decimals.
    QStringList labels;
    for (int i = 0; i < 9; ++i)
        labels << meter::NormalTickString(-3000.0f + 1500.0f * i, 7, 0, kDot);
    EXPECT_EQ(labels.join(u' '), QStringLiteral("-3000 -1500 0 1500 3000 4500 6000 7500 9000"));
    EXPECT_EQ(meter::NormalTickString(12.5f, 7, 1, kComma), QStringLiteral("12,5"));
}

struct AbbrCase {
    float value;
    int digits;
    const char* expected;
};

class AbbreviatedLabels : public ::testing::TestWithParam<AbbrCase> {};

TEST_P(AbbreviatedLabels, LetterInPlaceOfTheSeparator) {
    const AbbrCase& c = GetParam();
    // The dial's own settings carry a comma; only the letter shows in abbreviated labels.
    EXPECT_EQ(meter::AbbreviateTickString(c.value, 7, c.digits, kDot, kComma),
              QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, AbbreviatedLabels,
    ::testing::Values(AbbrCase{999.9f, 1, "999.9"}, AbbrCase{-5000.0f, 1, "-5000.0"},
                      AbbrCase{1000.0f, 1, "1k0"}, AbbrCase{2500.0f, 1, "2k5"},
                      AbbrCase{1500000.0f, 1, "1M5"}, AbbrCase{1000000.0f, 1, "1M0"},
                      AbbrCase{2500000.0f, 1, "2M5"}, AbbrCase{2000.0f, 0, "2"},
                      AbbrCase{999999.0f, 1, "1000k0"}));

struct AnchorCase {
    float angle;
    QPoint offset; // from the tick's end
};

class LabelAnchor : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(LabelAnchor, TwoPixelsFurtherInAlongTheTicksLongerAxis) {
    EXPECT_EQ(meter::LabelAnchor(GetParam().angle, {100, 100}),
              QPoint(100, 100) + GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, LabelAnchor,
    ::testing::Values(
        // Straight down, left, up and right: two pixels towards the centre.
        AnchorCase{0, {0, -2}}, AnchorCase{90, {2, 0}}, AnchorCase{180, {0, 2}},
        AnchorCase{270, {-2, 0}}, AnchorCase{360, {0, -2}},
        // The diagonals: two pixels in both directions.
        AnchorCase{45, {2, -2}}, AnchorCase{135, {2, 2}}, AnchorCase{225, {-2, 2}},
        AnchorCase{315, {-2, -2}},
        // In between, the shorter axis in proportion, rounded (a nine-tick dashboard dial).
        AnchorCase{78.75f, {2, 0}}, AnchorCase{112.5f, {2, 1}}, AnchorCase{146.25f, {1, 2}},
        AnchorCase{281.25f, {-2, 0}}));

struct PlacementCase {
    float angle;
    QPoint topLeft; // for a 20 x 10 label anchored at (100, 100)
};

class LabelPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(LabelPlacement, OnTheInnerSideOfTheAnchor) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(meter::LabelTopLeft(c.angle, {100, 100}, 20, 10), c.topLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, LabelPlacement,
    ::testing::Values(
        // Min at 45: left end at the point, bottom on its row. Max at 315: right end.
        PlacementCase{45, {100, 90}}, PlacementCase{315, {80, 90}},
        // Straight down (0 or 360): centred above the point.
        PlacementCase{0, {90, 90}}, PlacementCase{360, {90, 90}},
        // 10 degrees: the point lies 35/90 of the width from the left end.
        PlacementCase{10, {93, 90}},
        // Left and right: centred vertically, to the right and to the left of the point.
        PlacementCase{90, {100, 95}}, PlacementCase{270, {80, 95}},
        // Just past 45 the point is at the label's bottom; at 135 its top.
        PlacementCase{46, {100, 91}}, PlacementCase{135, {100, 100}},
        // The top: centred below the point; at 225 the label's right end.
        PlacementCase{180, {90, 100}}, PlacementCase{225, {80, 100}},
        PlacementCase{226, {80, 100}}));

} // namespace
