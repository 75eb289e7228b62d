#include "effects/outline_shadow_planes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/test_support.h"

namespace {

class LumaPlaneTest : public KernelBuildTest {};
class PaintTest : public KernelBuildTest {};
class SmoothPlaneTest : public KernelBuildTest {};
class DetectOutlineTest : public KernelBuildTest {};

// A plane is a one-channel test picture.
TestPicture RandomPlane(int width, int height, uint32_t seed) {
    TestPicture plane(width, height, 1);
    plane.FillRandom(seed);
    return plane;
}

// The clipped 3 x 3 window around (x, y), as the slow references see it.
std::vector<int> Window(TestPicture& plane, int x, int y) {
    std::vector<int> values;
    for (int yy = y - 1; yy <= y + 1; ++yy)
        for (int xx = x - 1; xx <= x + 1; ++xx)
            if (xx >= 0 && yy >= 0 && xx < plane.width && yy < plane.height)
                values.push_back(*plane.At(xx, yy));
    return values;
}

// Median of the clipped window; the lower middle value for an even count.
uint8_t SlowMedian(TestPicture& plane, int x, int y) {
    std::vector<int> values = Window(plane, x, y);
    std::sort(values.begin(), values.end());
    return (uint8_t)values[(values.size() - 1) / 2];
}

uint8_t SlowOutline(TestPicture& plane, int x, int y, int level) {
    std::vector<int> values = Window(plane, x, y);
    int sum = 0;
    for (int v : values) sum += v;
    int mean = sum / (int)values.size();
    return *plane.At(x, y) < mean - level ? 0 : 255;
}

struct Size {
    int width, height;
};
const Size kSizes[] = {{1, 1},   {2, 50},  {50, 2},  {3, 3},    {1, 7},    {7, 1},  {2, 2},
                       {17, 13}, {64, 33}, {101, 3}, {2100, 5}, {1025, 4}, {300, 1}};

TEST(LuminanceTest, SingleWeightsTruncated) {
    struct Case {
        uint8_t r, g, b, luma;
    } cases[] = {{255, 0, 0, 76}, {0, 255, 0, 149},     {0, 0, 255, 29},     {255, 255, 255, 255},
                 {0, 0, 0, 0},    {128, 128, 128, 128}, {100, 150, 200, 140}};
    for (const Case& c : cases)
        EXPECT_EQ(PlaneLuminance(c.r, c.g, c.b), c.luma)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

// The luminance as a formula: single-precision weights, summed in double
// precision and truncated.
int SlowLuminance(int red, int green, int blue) {
    return (int)(red * (double)0.299f + green * (double)0.587f + blue * (double)0.114f);
}

// Every color once: a 256 x 256 picture of all greens and blues for each
// red; gray bytes are copied.
TEST_P(LumaPlaneTest, EveryColorTakesItsLuminanceAndGrayBytesAreCopied) {
    TestPicture color(256, 256, 3), plane(256, 256, 1);
    for (int red = 0; red < 256; ++red) {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                uint8_t* p = color.At(x, y);
                p[0] = (uint8_t)red, p[1] = (uint8_t)x, p[2] = (uint8_t)y;
            }
        LumaPlane(color.Rows(), 256, 256, false, plane.Rows());
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(*plane.At(x, y), SlowLuminance(red, x, y)) << red << "," << x << "," << y;
    }
    TestPicture gray = RandomPlane(9, 4, 4), copy(9, 4, 1);
    LumaPlane(gray.Rows(), 9, 4, true, copy.Rows());
    EXPECT_EQ(copy.pixels, gray.pixels);
}

// Rows of every width up to a few vector steps: the vector part and the
// scalar rest meet at every possible place.
TEST_P(LumaPlaneTest, EveryWidthMatchesTheFormula) {
    for (int w = 1; w <= 100; ++w) {
        TestPicture color(w, 2, 3), plane(w, 2, 1);
        color.FillRandom((uint32_t)w);
        LumaPlane(color.Rows(), w, 2, false, plane.Rows());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = color.At(x, y);
                ASSERT_EQ(*plane.At(x, y), SlowLuminance(p[0], p[1], p[2]))
                    << "width " << w << ", pixel " << x << "," << y;
            }
    }
}

TEST(GroupPlaneTest, KeepsTheTwoHighBits) {
    const uint8_t in[] = {0, 63, 64, 127, 128, 191, 192, 255};
    const uint8_t out[] = {0, 0, 64, 64, 128, 128, 192, 192};
    TestPicture plane(8, 1, 1);
    std::copy(in, in + 8, plane.pixels.begin());
    GroupPlane(plane.Rows(), 8, 1);
    EXPECT_EQ(plane.pixels, std::vector<uint8_t>(out, out + 8));
}

// The fast median against the sorted clipped window, on wide-range noise and
// on noise with many equal values.
TEST_P(SmoothPlaneTest, MatchesSortedWindowEverywhere) {
    for (const Size& size : kSizes)
        for (int levels : {256, 3}) {
            TestPicture source = RandomPlane(size.width, size.height, size.width * 31 + levels);
            // Three levels give many ties.
            if (levels == 3)
                for (auto& v : source.pixels) v = (uint8_t)(v % 3 * 127);
            TestPicture smoothed(size.width, size.height, 1);
            SmoothPlane(source.Rows(), smoothed.Rows(), size.width, size.height);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    ASSERT_EQ(*smoothed.At(x, y), SlowMedian(source, x, y))
                        << size.width << "x" << size.height << " at " << x << "," << y;
        }
}

// Three rows of luminance at a time give the same smoothed plane as the
// whole luminance plane smoothed, grouped or not, for every size (one and
// two rows included).
TEST(SmoothedLumaPlaneTest, MatchesTheStepsOnWholePlanes) {
    for (const Size& size : kSizes)
        for (int channels : {1, 3})
            for (bool grouping : {false, true}) {
                const int w = size.width, h = size.height;
                TestPicture picture(w, h, channels);
                picture.FillRandom(w * 7 + h);
                TestPicture source(w, h, 1), expected(w, h, 1), window(w, 3, 1), result(w, h, 1);
                LumaPlane(picture.Rows(), w, h, channels == 1, source.Rows());
                if (grouping) GroupPlane(source.Rows(), w, h);
                SmoothPlane(source.Rows(), expected.Rows(), w, h);
                if (grouping) GroupPlane(expected.Rows(), w, h);
                SmoothedLumaPlane(picture.Rows(), w, h, channels == 1, grouping, window.Rows(),
                                  result.Rows());
                ASSERT_TRUE(result == expected)
                    << w << "x" << h << " channels " << channels << " grouping " << grouping;
            }
}

TEST_P(DetectOutlineTest, MatchesClippedWindowMean) {
    for (const Size& size : kSizes) {
        TestPicture source = RandomPlane(size.width, size.height, size.height * 17 + 5);
        TestPicture mask(size.width, size.height, 1);
        for (int level : {-300, -3, 0, 4, 40, 255, 1000}) {
            DetectOutline(source.Rows(), mask.Rows(), size.width, size.height, level);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    ASSERT_EQ(*mask.At(x, y), SlowOutline(source, x, y, level))
                        << size.width << "x" << size.height << " level " << level << " at " << x
                        << "," << y;
        }
    }
}

TEST_P(DetectOutlineTest, FlatPlaneHasNoOutlineAndNoMedianChange) {
    TestPicture flat(6, 5, 1), out(6, 5, 1);
    std::fill(flat.pixels.begin(), flat.pixels.end(), 90);
    for (int level : {0, 4, 255}) {
        DetectOutline(flat.Rows(), out.Rows(), 6, 5, level);
        EXPECT_EQ(std::count(out.pixels.begin(), out.pixels.end(), 255), 30) << level;
    }
    SmoothPlane(flat.Rows(), out.Rows(), 6, 5);
    EXPECT_EQ(out.pixels, flat.pixels);
}

// One black pixel on white: its window mean is 226, so at level 4 it is the
// only outline pixel, and the median removes it.
TEST_P(DetectOutlineTest, LoneBlackPixelIsOutlineUntilSmoothed) {
    TestPicture plane(5, 5, 1), mask(5, 5, 1), smoothed(5, 5, 1);
    std::fill(plane.pixels.begin(), plane.pixels.end(), 255);
    *plane.At(2, 2) = 0;
    DetectOutline(plane.Rows(), mask.Rows(), 5, 5, 4);
    EXPECT_EQ(*mask.At(2, 2), 0);
    EXPECT_EQ(std::count(mask.pixels.begin(), mask.pixels.end(), 0), 1);
    SmoothPlane(plane.Rows(), smoothed.Rows(), 5, 5);
    EXPECT_EQ(std::count(smoothed.pixels.begin(), smoothed.pixels.end(), 255), 25);
}

TEST(ThresholdShadowTest, BelowTheLevelBecomesShadow) {
    struct Case {
        int level;
        std::vector<uint8_t> mask;  // for the plane 0, 49, 50, 254, 255
    } cases[] = {{0, {255, 255, 255, 255, 255}},
                 {-5, {255, 255, 255, 255, 255}},
                 {50, {0, 0, 255, 255, 255}},
                 {255, {0, 0, 0, 0, 255}},
                 {300, {0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        TestPicture plane(5, 1, 1);
        plane.pixels = {0, 49, 50, 254, 255};
        ThresholdShadow(plane.Rows(), 5, 1, c.level);
        EXPECT_EQ(plane.pixels, c.mask) << c.level;
    }
}

TEST_P(PaintTest, FillAndMaskPaintColorOrItsLuminance) {
    const PackedColor red = 0x0000FF;
    TestPicture color(4, 3, 3), gray(4, 3, 1);
    FillPicture(color.Rows(), 4, 3, false, red);
    FillPicture(gray.Rows(), 4, 3, true, red);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(std::vector<uint8_t>(color.At(x, y), color.At(x, y) + 3),
                      (std::vector<uint8_t>{255, 0, 0}));
            EXPECT_EQ(*gray.At(x, y), 76);
        }

    // Wide enough for groups of eight, sixteen and 32 mask bytes that are all
    // 0, all 255 and mixed, and for every kind of rest; only 0 paints.
    for (const int w : {37, 101}) {
        TestPicture mask = RandomPlane(w, 3, 6);
        for (auto& v : mask.pixels) v = v % 3 == 0 ? 0 : v % 3 == 1 ? 255 : 128;
        std::fill(mask.At(0, 0), mask.At(8, 0), 0);
        std::fill(mask.At(8, 0), mask.At(16, 0), 255);
        std::fill(mask.At(0, 1), mask.At(36, 1), 0);
        std::fill(mask.At(0, 2), mask.At(16, 2), 255);
        TestPicture before(w, 3, 3);
        before.FillRandom(8);
        TestPicture painted(before), grayBefore = RandomPlane(w, 3, 2), grayPainted(grayBefore);
        const PackedColor blue = 0xFF0000;
        PaintThroughMask(painted.Rows(), w, 3, false, mask.Rows(), blue);
        PaintThroughMask(grayPainted.Rows(), w, 3, true, mask.Rows(), blue);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) {
                bool marked = *mask.At(x, y) == 0;
                std::vector<uint8_t> pixel(painted.At(x, y), painted.At(x, y) + 3);
                std::vector<uint8_t> original(before.At(x, y), before.At(x, y) + 3);
                EXPECT_EQ(pixel, (marked ? std::vector<uint8_t>{0, 0, 255} : original))
                    << x << "," << y;
                EXPECT_EQ(*grayPainted.At(x, y), marked ? 29 : *grayBefore.At(x, y))
                    << x << "," << y;
            }
    }
}

// Both layers in one pass against the plain steps: each layer's mask made
// by ThresholdShadow (0 below the limit), or for an outline layer on top by
// DetectOutline at that level, then PaintThroughMask for the under layer and
// for the over one. Planes of a few values so that the layers overlap, touch
// and leave whole groups of eight pixels alone.
void CheckTwoLayers(const Size& size, int channels, int underLimit, int overLimit, int absent,
                    bool outline) {
    const PackedColor underColor = 0x123456, overColor = 0xFF00FF;
    const int w = size.width, h = size.height;
    const bool gray = channels == 1;
    TestPicture under = RandomPlane(w, h, 11), over = RandomPlane(w, h, 12);
    for (auto* plane : {&under, &over})
        for (auto& v : plane->pixels) v = (uint8_t)(v % 4 == 0 ? 0 : v % 4 * 60);
    TestPicture before(w, h, channels);
    before.FillRandom(13);
    TestPicture expected(before), result(before);
    if (absent != 1) {
        TestPicture mask(under);
        ThresholdShadow(mask.Rows(), w, h, underLimit);
        PaintThroughMask(expected.Rows(), w, h, gray, mask.Rows(), underColor);
    }
    if (absent != 2) {
        TestPicture mask(over);
        if (outline)
            DetectOutline(over.Rows(), mask.Rows(), w, h, overLimit);
        else
            ThresholdShadow(mask.Rows(), w, h, overLimit);
        PaintThroughMask(expected.Rows(), w, h, gray, mask.Rows(), overColor);
    }
    PaintLayers(result.Rows(), w, h, gray,
                {absent == 1 ? nullptr : under.Rows(), underLimit, underColor},
                {absent == 2 ? nullptr : over.Rows(), overLimit, overColor, outline, overLimit});
    ASSERT_TRUE(result == expected)
        << w << "x" << h << " channels " << channels << " limits " << underLimit << "," << overLimit
        << " absent " << absent << " outline " << outline;
}

TEST_P(PaintTest, TwoLayersInOnePassMatchTwoMaskPaints) {
    for (const Size& size : kSizes)
        for (int channels : {1, 3})
            for (int underLimit : {-3, 0, 1, 50, 255, 256, 300})
                for (int overLimit : {-300, 0, 1, 50, 256})
                    for (int absent = 0; absent < 3; ++absent)  // 1: under, 2: over
                        for (bool outline : {false, true})
                            CheckTwoLayers(size, channels, underLimit, overLimit, absent, outline);
}

TEST(MakePlaneTest, EmptySizesGiveNoPlaneAndAbsentPlanesAreIgnored) {
    EXPECT_EQ(MakePlane(0, 5), nullptr);
    EXPECT_EQ(MakePlane(5, -1), nullptr);
    uint8_t** plane = MakePlane(3, 2);
    ASSERT_NE(plane, nullptr);
    SmoothPlane(nullptr, plane, 3, 2);
    DetectOutline(plane, nullptr, 3, 2, 4);
    FreePlane(plane, 2);
    FreePlane(nullptr, 7);
}

VR_TEST_EACH_KERNEL_BUILD(LumaPlaneTest);
VR_TEST_EACH_KERNEL_BUILD(PaintTest);
VR_TEST_EACH_KERNEL_BUILD(SmoothPlaneTest);
VR_TEST_EACH_KERNEL_BUILD(DetectOutlineTest);

}  // namespace
