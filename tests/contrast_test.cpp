#include "effects/contrast.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "options/output_options.h"
#include "test_support.h"

namespace {

class ContrastTest : public KernelBuildTest {};

TestPicture Row(const std::vector<uint8_t>& bytes, int channels) {
    TestPicture p((int)bytes.size() / channels, 1, channels);
    p.pixels = bytes;
    return p;
}

std::vector<uint8_t> Contrasted(TestPicture p, int level) {
    ApplyContrast(p.Rows(), p.width, p.height, p.channels == 1, level);
    return p.pixels;
}

TEST(ContrastRangeTest, Ends) {
    struct Case {
        double lowest, highest, mean;
        int level;
        double lower, upper;
    };
    const Case cases[] = {
        {0, 255, 128, kContrastAuto, 0, 255},
        {0, 255, 128, kContrastLevel6, 96, 159.75},
        {0, 255, 128, kContrastLevel4, 64, 191.5},
        {10, 200, 100, kContrastLevel1, 21.25, 187.5},
        {0, 255, 128, 99, 96, 159.75},  // unknown levels use the last factor
    };
    for (const Case& c : cases) {
        const ContrastRange r = ComputeContrastRange(c.lowest, c.highest, c.mean, c.level);
        EXPECT_EQ(r.lower, c.lower) << "level " << c.level;
        EXPECT_EQ(r.upper, c.upper) << "level " << c.level;
        EXPECT_EQ(r.range, c.upper - c.lower) << "level " << c.level;
    }
}

TEST_P(ContrastTest, KnownPictures) {
    struct Case {
        const char* what;
        int channels, level;
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {
        // Lowest 0, highest 255, mean 128: ends 96 and 159.75, step 0.25.
        {"level 6", 1, kContrastLevel6, {0, 255, 100, 96, 160, 157}, {0, 255, 16, 0, 255, 244}},
        {"flat gray", 1, kContrastAuto, {128, 128, 128}, {0, 0, 0}},
        {"full range", 1, kContrastAuto, {0, 255, 17, 200}, {0, 255, 17, 200}},
        {"top byte", 1, kContrastAuto, {50, 150, 149}, {0, 255, 252}},
        // Luminances 1.473 and 149.685: the lower end stays at 1.0.
        {"lower end 1", 3, kContrastAuto, {1, 2, 0, 0, 255, 0}, {0, 1, 0, 0, 255, 0}},
        {"black", 3, kContrastLevel3, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"black auto", 3, kContrastAuto, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Contrasted(Row(c.in, c.channels), c.level), c.out) << c.what;
    }
}

TEST_P(ContrastTest, OriginalAndEmptyPicturesAreLeftAlone) {
    for (int channels : {1, 3}) {
        TestPicture p(19, 7, channels);
        p.FillRandom(4);
        EXPECT_EQ(Contrasted(p, kContrastOriginal), p.pixels);
        TestPicture q(p);
        ApplyContrast(q.Rows(), 0, q.height, channels == 1, kContrastAuto);
        ApplyContrast(q.Rows(), q.width, 0, channels == 1, kContrastAuto);
        EXPECT_TRUE(q == p);
    }
}

// The ends as plainly measured: one luminance per pixel, the mean summed row
// by row from the bottom.
ContrastRange ReferenceEnds(TestPicture& p, int level) {
    const bool gray = p.channels == 1;
    double lowest = gray ? 255.0 : 1.0, highest = 0.0, total = 0.0;
    for (int y = p.height - 1; y >= 0; --y) {
        double sum = 0.0;
        for (int x = p.width - 1; x >= 0; --x) {
            const uint8_t* q = p.At(x, y);
            const double l = gray ? (double)q[0] : (q[1] * 0.587 + q[0] * 0.299) + q[2] * 0.114;
            sum += l;
            if (l < lowest) lowest = l;
            if (l > highest) highest = l;
        }
        total += sum / p.width;
    }
    return ComputeContrastRange(lowest, highest, total / p.height, level);
}

// The contrast as plainly written: the plain ends, each byte mapped on its own.
std::vector<uint8_t> ReferenceContrast(TestPicture p, int level) {
    const ContrastRange r = ReferenceEnds(p, level);
    const double step = r.range / 255.0;
    for (uint8_t& b : p.pixels) {
        const double v = b;
        b = v <= r.lower ? 0 : (v >= r.upper ? 255 : (uint8_t)(int)((v - r.lower) / step));
    }
    return p.pixels;
}

// Rows of every count up to 17 (color is measured eight rows at a time),
// rows too short for one vector load, rows ending in each kind of leftover
// and rows spanning several buffered spans; tones narrowed so that the ends
// fall between bytes.
TEST_P(ContrastTest, MatchesThePlainFormula) {
    for (int channels : {1, 3}) {
        for (int width : {1, 5, 21, 23, 256, 600}) {
            for (int height = 1; height <= 17; ++height) {
                for (int level = kContrastAuto; level <= kContrastLevel6; ++level) {
                    TestPicture p(width, height, channels);
                    p.FillRandom((uint32_t)(width + height * 10 + level + channels));
                    for (uint8_t& b : p.pixels) b = (uint8_t)(40 + b / 2);
                    // The ends to the last bit: a mean summed in another order
                    // would rarely move a byte, but it moves the ends.
                    const ContrastRange ends =
                        MeasureContrastRange(p.Rows(), width, height, channels == 1, level);
                    const ContrastRange plain = ReferenceEnds(p, level);
                    EXPECT_TRUE(ends.lower == plain.lower && ends.upper == plain.upper)
                        << "channels " << channels << " width " << width << " height " << height
                        << " level " << level;
                    EXPECT_EQ(Contrasted(p, level), ReferenceContrast(p, level))
                        << "channels " << channels << " width " << width << " height " << height
                        << " level " << level;
                }
            }
        }
    }
}

// Auto finds the brightest pixels among those of the highest integer
// luminance 299 R + 587 G + 114 B. The colors 244,254,255 and 255,255,221
// share that integer but not their double luminance (251.12399999999997
// and 251.12400000000002): the upper end must be the larger, wherever the
// two stand (in one row or in two, in the vector part or the tail).
TEST_P(ContrastTest, AutoTakesTheBrighterOfTwoColorsOfOneIntegerLuminance) {
    const uint8_t a[3] = {244, 254, 255}, b[3] = {255, 255, 221};
    const std::pair<int, int> places[] = {{0, 2}, {2, 0}, {1, 1}};  // rows of a and b
    for (auto [rowA, rowB] : places) {
        for (int xA : {0, 12}) {
            for (int xB : {3, 11}) {
                TestPicture p(13, 3, 3);
                p.FillRandom((uint32_t)(rowA * 7 + xA + xB));
                for (uint8_t& v : p.pixels) v = (uint8_t)(40 + v / 2);
                memcpy(p.At(xA, rowA), a, 3);
                memcpy(p.At(xB, rowB), b, 3);
                const ContrastRange ends =
                    MeasureContrastRange(p.Rows(), 13, 3, false, kContrastAuto);
                EXPECT_EQ(ends.upper, ReferenceEnds(p, kContrastAuto).upper)
                    << "rows " << rowA << "," << rowB << " columns " << xA << "," << xB;
                EXPECT_EQ(ends.upper, 251.12400000000002);
            }
        }
    }
}

// The bytes are mapped by a fixed-point line wherever one reproduces the
// table exactly: gray rows spanning every pair of ends under Auto, and rows
// of every byte weighted toward each level under Levels 1 to 6, put the
// ends at many fractions. Rows of bytes 100 to 102 under Levels 5 and 6,
// stretched more than 256 times, need the finer line of 32-bit products.
TEST_P(ContrastTest, MatchesThePlainFormulaForEveryPairOfEnds) {
    for (int weight = 0; weight <= 40; ++weight) {
        std::vector<uint8_t> bytes(1 + weight, 100);
        bytes.insert(bytes.end(), 5, 101);
        bytes.insert(bytes.end(), 41 - weight, 102);
        const TestPicture p = Row(bytes, 1);
        for (int level : {kContrastLevel5, kContrastLevel6}) {
            ASSERT_EQ(Contrasted(p, level), ReferenceContrast(p, level))
                << "weight " << weight << " level " << level;
        }
    }
    for (int lo = 0; lo < 256; ++lo) {
        for (int hi = lo; hi < 256; ++hi) {
            std::vector<uint8_t> bytes;
            for (int v = lo; v <= hi; ++v) bytes.push_back((uint8_t)v);
            const TestPicture p = Row(bytes, 1);
            ASSERT_EQ(Contrasted(p, kContrastAuto), ReferenceContrast(p, kContrastAuto))
                << "ends " << lo << " " << hi;
        }
    }
    for (int weight = 0; weight < 256; ++weight) {
        std::vector<uint8_t> bytes;
        for (int v = 0; v < 256; ++v) bytes.push_back((uint8_t)v);
        bytes.insert(bytes.end(), 1 + weight % 7 * 50, (uint8_t)weight);
        const TestPicture p = Row(bytes, 1);
        for (int level = kContrastLevel1; level <= kContrastLevel6; ++level) {
            ASSERT_EQ(Contrasted(p, level), ReferenceContrast(p, level))
                << "weight " << weight << " level " << level;
        }
    }
}

// Under a Level a color picture may be mapped from an estimated mean where
// that settles every byte. In the row below the exact mean and the integer
// one (299 R + 587 G + 114 B over 1000 per pixel) put byte 107 on
// different sides of a step under Level 5. A row of 200003 near-white
// pixels sums its integer luminances past 32 bits in every vector lane.
TEST_P(ContrastTest, ColorLevelsMatchThePlainFormulaWhereTheMeanDecides) {
    const TestPicture p =
        Row({241, 194, 107, 241, 194, 107, 241, 194, 107, 226, 34, 116, 0, 0, 0}, 3);
    for (int level = kContrastLevel1; level <= kContrastLevel6; ++level) {
        EXPECT_EQ(Contrasted(p, level), ReferenceContrast(p, level)) << "level " << level;
    }
    TestPicture wide(200003, 2, 3);
    wide.FillRandom(5);
    for (uint8_t& b : wide.pixels) b = (uint8_t)(200 + b / 5);
    for (int level = kContrastLevel1; level <= kContrastLevel6; ++level) {
        EXPECT_EQ(Contrasted(wide, level), ReferenceContrast(wide, level)) << "level " << level;
    }
}

VR_TEST_EACH_KERNEL_BUILD(ContrastTest);

}  // namespace
