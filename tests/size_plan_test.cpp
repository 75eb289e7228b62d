/*
 * Checks how a size target turns a picture's size into an output size and a decode plan. The
 * target applies to the picture as shown, while PlanSize answers in the file's own orientation
 * with a DCT scale in eighths. The decode at that scale must be at least the final size unless
 * enlarging, and it must follow the rounding of DctScaledSide. The tests also cover the rounding
 * of each kind, the limit of 65500 on either side, and the text FormatSizeTarget gives for each
 * kind.
 */
#include "pipeline/size_plan.h"

#include <gtest/gtest.h>

namespace {

// Long edge and width keep their number in the width field and height in the height field; the
// unused side stays 0.
SizeTarget Fit(uint32_t w, uint32_t h, bool enlarge = false) { return {kSizeFit, w, h, enlarge}; }
SizeTarget LongEdge(uint32_t n, bool enlarge = false) { return {kSizeLongEdge, n, 0, enlarge}; }
SizeTarget Width(uint32_t n, bool enlarge = false) { return {kSizeWidth, n, 0, enlarge}; }
SizeTarget Height(uint32_t n, bool enlarge = false) { return {kSizeHeight, 0, n, enlarge}; }

}  // namespace

// Fit scales by the smaller of the two ratios: for 6000 x 4000 into 1920 x 1080, 1080 / 4000 is
// below 1920 / 6000, giving 6000 × 1080 / 4000 = 1620 wide.
TEST(SizePlan, OutputSizeOfAShownPicture) {
    struct Case {
        uint32_t w, h;
        SizeTarget target;
        uint32_t outW, outH;
    } cases[] = {
        {6000, 4000, LongEdge(1920), 1920, 1280},
        {4000, 6000, LongEdge(1920), 1280, 1920},
        {6000, 4000, Fit(800, 800), 800, 533},      // 533.3
        {6000, 4000, Fit(1920, 1080), 1620, 1080},  // the height decides
        {6000, 4000, Width(800), 800, 533},
        {6000, 4000, Height(600), 900, 600},
        {1000, 3, Width(500), 500, 2},  // 1.5 rounds up
        {1001, 667, Width(500), 500, 333},
        {12000, 1000, Fit(1920, 1920), 1920, 160},  // a panorama
        {12000, 1000, Width(5), 5, 1},              // at least one pixel
        {1000, 12000, LongEdge(6), 1, 6},
        {1920, 1280, LongEdge(1920), 1920, 1280},  // already the size
        {1, 1, Fit(1, 1), 1, 1},
        {1, 1, Width(800), 1, 1},  // smaller: kept as it is
        {1, 1, Width(800, true), 800, 800},
        {640, 480, LongEdge(1920), 640, 480},
        {640, 480, LongEdge(1920, true), 1920, 1440},
        {640, 480, Fit(2000, 600), 640, 480},  // fits inside
        {640, 480, Fit(2000, 600, true), 800, 600},
        {640, 480, Height(240, true), 320, 240},          // enlarge never stops a reduction
        {12000, 1000, Height(65500, true), 65500, 5458},  // no side above 65500
        {6000, 4000, SizeTarget{}, 6000, 4000},           // no target
    };
    // In the capped case, 12000 × 65500 / 1000 would far exceed 65500, so the width is held at
    // 65500 and the height becomes 1000 × 65500 / 12000 = 5458.3, rounded to 5458.
    for (const Case& c : cases) {
        uint32_t w = 0, h = 0;
        TargetOutputSize(c.w, c.h, c.target, &w, &h);
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " " << FormatSizeTarget(c.target).size();
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " kind " << c.target.kind << " "
                             << c.target.width << "x" << c.target.height;
    }
}

// The target applies to the picture as shown; the plan is in the file's own
// orientation, decoding at the cheapest scale that is still large enough.
TEST(SizePlan, DecodeScaleAndFinalSize) {
    // eighths is the DCT scale numerator over 8, and resamples tells whether a filter pass is
    // still needed after the scaled decode.
    struct Case {
        uint32_t w, h;
        bool turned;
        SizeTarget target;
        int eighths;
        uint32_t finalW, finalH;
        bool resamples;
    } cases[] = {
        {6000, 4000, false, LongEdge(1920), 3, 1920, 1280, true},
        {6000, 4000, false, LongEdge(3600), 5, 3600, 2400, true},  // cheaper than 1/1
        {6000, 4000, false, LongEdge(5000), 8, 5000, 3333, true},
        {6000, 4000, false, Fit(800, 800), 2, 800, 533, true},
        {6000, 4000, false, LongEdge(1500), 2, 1500, 1000, false},  // exactly 1/4
        {6000, 4000, true, Width(800), 2, 1200, 800, true},         // shown 4000 x 6000
        {6000, 4000, true, Height(600), 1, 600, 400, true},         // shown 900 high
        {6000, 4000, false, Height(300), 1, 450, 300, true},
        {640, 480, false, LongEdge(1920), 8, 640, 480, false},
        {640, 480, false, LongEdge(1920, true), 8, 1920, 1440, true},
        {640, 480, true, Width(1920, true), 8, 2560, 1920, true},
        {12000, 1000, false, Fit(1920, 1920), 2, 1920, 160, true},
        {1, 1, false, Fit(1, 1), 1, 1, 1, false},
    };
    // For 6000 x 4000 at long edge 1920, 2/8 decodes only 1500 wide, too small, while 3/8 gives
    // 2250 x 1500, so 3 is chosen and then filtered down.
    for (const Case& c : cases) {
        SizePlan plan = PlanSize(c.w, c.h, c.turned, c.target);
        EXPECT_EQ(plan.scaleEighths, c.eighths) << c.w << "x" << c.h << " -> " << c.finalW;
        EXPECT_EQ(plan.width, c.finalW) << c.w << "x" << c.h << " -> " << c.finalW;
        EXPECT_EQ(plan.height, c.finalH) << c.w << "x" << c.h << " -> " << c.finalW;
        // No resample is expected when the decode already has the final size, as with 1500 x 1000
        // at exactly 2/8.
        EXPECT_EQ(plan.Resamples(), c.resamples) << c.w << "x" << c.h << " -> " << c.finalW;
    }
}

// Whatever the scale chosen, the decode is never smaller than the final
// picture (unless it is enlarged) and the libraries' rounding is respected.
TEST(SizePlan, DecodeIsNeverSmallerThanTheResult) {
    // Odd and prime sides are included because the scaled sides round and do not divide evenly by
    // eight.
    const uint32_t sides[] = {1, 2, 7, 9, 15, 17, 100, 333, 1001, 4000, 6001};
    for (uint32_t w : sides)
        for (uint32_t h : sides)
            for (uint32_t n : {1u, 5u, 16u, 250u, 1920u})
                for (int kind = kSizeFit; kind <= kSizeHeight; ++kind) {
                    // Both fields carry n, so each kind finds its side whichever field it reads;
                    // enlarge is off, which is what lets the decode bound below hold.
                    SizeTarget t{kind, n, n, false};
                    // The turned flag alternates with the parity of w + n, so both orientations
                    // are covered across the loop.
                    SizePlan plan = PlanSize(w, h, (w + n) % 2 == 1, t);
                    // The plan must report the exact decoded sides that the scale gives, or the
                    // buffers sized from it would not match the decoder's output.
                    ASSERT_EQ(plan.decodedWidth, DctScaledSide(w, plan.scaleEighths));
                    ASSERT_EQ(plan.decodedHeight, DctScaledSide(h, plan.scaleEighths));
                    ASSERT_GE(plan.decodedWidth, plan.width) << w << "x" << h << " " << n;
                    ASSERT_GE(plan.decodedHeight, plan.height) << w << "x" << h << " " << n;
                    // Even a target of 1 on a 6001-wide picture leaves at least one pixel on each
                    // side.
                    ASSERT_GE(plan.width, 1u);
                    ASSERT_GE(plan.height, 1u);
                }
}

TEST(SizePlan, TargetNames) {
    EXPECT_EQ(FormatSizeTarget(Fit(1920, 1920)), L"fit 1920x1920");
    EXPECT_EQ(FormatSizeTarget(LongEdge(1920)), L"long edge 1920");
    EXPECT_EQ(FormatSizeTarget(Width(800)), L"width 800");
    EXPECT_EQ(FormatSizeTarget(Height(600)), L"height 600");
}
