#include "pipeline/rotate.h"

#include <gtest/gtest.h>

#include "options/output_options.h"
#include "tests/test_support.h"

namespace {

// Turns a test picture into a new one of the rotated size.
TestPicture Turn(TestPicture& src, int rotation) {
    uint32_t w, h;
    RotatedSize(rotation, src.width, src.height, &w, &h);
    TestPicture dst((int)w, (int)h, src.channels);
    RotateRows(rotation, src.channels == 1, dst.Rows(), src.Rows(), src.width, src.height);
    return dst;
}

// A picture whose pixel (x, y) holds x in byte 0 and y in byte 1 (color) or
// 10 * y + x (gray), so every landing place can be checked.
TestPicture Labelled(int w, int h, int channels) {
    TestPicture p(w, h, channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            if (channels == 1) {
                px[0] = (uint8_t)(10 * y + x);
            } else {
                px[0] = (uint8_t)x;
                px[1] = (uint8_t)y;
                px[2] = 200;
            }
        }
    return p;
}

}  // namespace

TEST(RotateRows, EverySourcePixelLandsWhereTheTableSays) {
    struct Case {
        int rotation;
        bool swaps;  // the destination is H x W
        // where source (x, y) of a W x H picture lands
        int (*landX)(int x, int y, int W, int H);
        int (*landY)(int x, int y, int W, int H);
    } cases[] = {
        {kRotateCW, true, [](int, int y, int, int H) { return H - 1 - y; },
         [](int x, int, int, int) { return x; }},
        {kRotateCCW, true, [](int, int y, int, int) { return y; },
         [](int x, int, int W, int) { return W - 1 - x; }},
        {kRotate180, false, [](int x, int, int W, int) { return W - 1 - x; },
         [](int, int y, int, int H) { return H - 1 - y; }},
        {kRotateHFlip, false, [](int x, int, int W, int) { return W - 1 - x; },
         [](int, int y, int, int) { return y; }},
        {kRotateVFlip, false, [](int x, int, int, int) { return x; },
         [](int, int y, int, int H) { return H - 1 - y; }},
        {kTurnTranspose, true, [](int, int y, int, int) { return y; },
         [](int x, int, int, int) { return x; }},
        {kTurnTransverse, true, [](int, int y, int, int H) { return H - 1 - y; },
         [](int x, int, int W, int) { return W - 1 - x; }},
    };
    // The small picture of the examples, and one that the turns cut into
    // tiles with ragged ends on both sides.
    struct Size {
        int w, h;
    } sizes[] = {{3, 2}, {133, 71}};
    for (Size size : sizes)
        for (int channels : {1, 3}) {
            TestPicture src = Labelled(size.w, size.h, channels);
            if (size.w > 3) src.FillRandom(11);
            TestPicture before = src;
            for (const auto& c : cases) {
                SCOPED_TRACE(::testing::Message()
                             << "turn " << c.rotation << ", " << size.w << " x " << size.h << ", "
                             << channels << " channels");
                TestPicture dst = Turn(src, c.rotation);
                ASSERT_EQ(dst.width, c.swaps ? size.h : size.w);
                ASSERT_EQ(dst.height, c.swaps ? size.w : size.h);
                EXPECT_EQ(dst.channels, channels);  // gray stays gray
                for (int y = 0; y < size.h; ++y)
                    for (int x = 0; x < size.w; ++x) {
                        const uint8_t* from = src.At(x, y);
                        const uint8_t* to =
                            dst.At(c.landX(x, y, size.w, size.h), c.landY(x, y, size.w, size.h));
                        for (int k = 0; k < channels; ++k) ASSERT_EQ(to[k], from[k]);
                    }
                EXPECT_EQ(src, before);  // the source is left unchanged
            }
        }
}

TEST(RotateRows, ThreeByTwoTurnedClockwise) {
    // The top row of the turned picture is source column 0 read from the
    // bottom row up.
    TestPicture src = Labelled(3, 2, 1);
    TestPicture dst = Turn(src, kRotateCW);
    EXPECT_EQ(dst.At(0, 0)[0], 10);  // source (0, 1)
    EXPECT_EQ(dst.At(1, 0)[0], 0);   // source (0, 0): top-left goes top-right
}

TEST(RotateRows, OneRowPictures) {
    TestPicture row(7, 1, 3);
    row.FillRandom(5);
    EXPECT_EQ(Turn(row, kRotate180), Turn(row, kRotateHFlip));
    EXPECT_EQ(Turn(row, kRotateVFlip), row);
}

TEST(ComposeTurns, OneTurnDoesWhatTwoInARowDo) {
    // Every pair of the eight turns, on pictures of both shapes, gray and
    // color, against turning twice.
    for (int channels : {1, 3}) {
        TestPicture src = Labelled(5, 3, channels);
        for (int first = 0; first < kTurnCount; ++first)
            for (int then = 0; then < kTurnCount; ++then) {
                SCOPED_TRACE(::testing::Message() << first << " then " << then);
                TestPicture once = Turn(src, first);
                TestPicture twice = Turn(once, then);
                TestPicture composed = Turn(src, ComposeTurns(first, then));
                EXPECT_EQ(composed.width, twice.width);
                EXPECT_EQ(composed, twice);
            }
    }
}

TEST(OutputTurn, OrientationFirstThenTheUserRotation) {
    // EXIF 6 (stored a quarter turn counter-clockwise) is shown turned
    // clockwise; CCW on top of it gives the stored pixels back.
    EXPECT_EQ(OutputTurn(6, kRotateNone), kTurnCW);
    EXPECT_EQ(OutputTurn(6, kRotateCCW), kTurnNone);
    EXPECT_EQ(OutputTurn(8, kRotateNone), kTurnCCW);
    EXPECT_EQ(OutputTurn(1, kRotate180), kTurn180);
    // Mirrored portraits need the transposes.
    EXPECT_EQ(OutputTurn(5, kRotateNone), kTurnTranspose);
    EXPECT_EQ(OutputTurn(7, kRotateNone), kTurnTransverse);
    EXPECT_EQ(OutputTurn(6, kRotateHFlip), kTurnTranspose);
    EXPECT_EQ(OutputTurn(6, kRotateVFlip), kTurnTransverse);
    // Values outside 1-8 count as 1.
    for (int bad : {0, 9, -1, 65535}) EXPECT_EQ(OutputTurn(bad, kRotateCW), kTurnCW);
    uint32_t w, h;
    RotatedSize(OutputTurn(6, kRotateNone), 600, 400, &w, &h);
    EXPECT_EQ(w, 400u);
    EXPECT_EQ(h, 600u);
}
