#include "pipeline/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "pipeline/jpeg_decode.h"
#include "tests/test_support.h"

namespace {

// The Catmull-Rom cubic.
double CatmullRom(double x) {
    x = std::fabs(x);
    if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

// The weights of every source pixel for output pixel `at` along one side:
// the kernel centred on the output pixel's centre mapped into the source,
// widened by the reduction when scaling down, edge pixels repeated past the
// edge, normalised to a sum of one.
std::vector<double> Weights(int at, int inSide, int outSide) {
    const double scale = (double)inSide / outSide;
    const double stretch = scale > 1 ? scale : 1;
    const double centre = (at + 0.5) * scale - 0.5;
    std::vector<double> weights(inSide, 0.0);
    double sum = 0;
    for (int i = (int)std::floor(centre - 2 * stretch) - 1;
         i <= (int)std::ceil(centre + 2 * stretch) + 1; ++i) {
        double w = CatmullRom((i - centre) / stretch);
        weights[i < 0 ? 0 : i >= inSide ? inSide - 1 : i] += w;
        sum += w;
    }
    for (double& w : weights) w /= sum;
    return weights;
}

// The slow reference: every output value as the full two-dimensional sum
// over the source, rounded to the nearest level and limited to 0..255.
TestPicture Reference(TestPicture& in, int outW, int outH) {
    TestPicture out(outW, outH, in.channels);
    for (int y = 0; y < outH; ++y) {
        std::vector<double> wy = Weights(y, in.height, outH);
        for (int x = 0; x < outW; ++x) {
            std::vector<double> wx = Weights(x, in.width, outW);
            for (int c = 0; c < in.channels; ++c) {
                double sum = 0;
                for (int j = 0; j < in.height; ++j) {
                    if (wy[j] == 0) continue;
                    for (int i = 0; i < in.width; ++i)
                        if (wx[i] != 0) sum += wy[j] * wx[i] * in.At(i, j)[c];
                }
                long v = std::lround(sum);
                out.At(x, y)[c] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    return out;
}

ImageRows RowsOf(TestPicture& p) {
    ImageRows rows;
    rows.rows = p.Rows();
    rows.width = (uint32_t)p.width;
    rows.height = (uint32_t)p.height;
    rows.bytesPerPixel = p.channels;
    return rows;
}

TestPicture Resampled(TestPicture& in, int outW, int outH, bool plainLoops = false) {
    TestPicture out(outW, outH, in.channels);
    ImageRows target = RowsOf(out);
    EXPECT_TRUE(ResampleRows(RowsOf(in), &target, plainLoops));
    return out;
}

int LargestDifference(const TestPicture& a, const TestPicture& b) {
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, std::abs((int)a.pixels[i] - (int)b.pixels[i]));
    return largest;
}

double MeanDifference(const ImageRows& a, const ImageRows& b) {
    double sum = 0;
    const size_t rowBytes = (size_t)a.width * a.bytesPerPixel;
    for (uint32_t y = 0; y < a.height; ++y)
        for (size_t i = 0; i < rowBytes; ++i)
            sum += std::abs((int)a.rows[y][i] - (int)b.rows[y][i]);
    return sum / ((double)rowBytes * a.height);
}

}  // namespace

// Random pixels are the hardest case: every overshoot of the kernel is met
// and clamped somewhere. The vectorised loops give the plain loops' bytes.
TEST(Resample, MatchesTheTwoDimensionalFilterWithinOneLevel) {
    struct Case {
        int inW, inH, channels, outW, outH;
    } cases[] = {
        {96, 64, 3, 61, 41},  // a little smaller, as after a DCT-scaled decode
        {97, 65, 3, 24, 16},  // a quarter and a bit
        {64, 48, 1, 40, 30},  // gray
        {40, 30, 3, 97, 71},  // enlarged
        {120, 10, 3, 23, 2},  // a panorama
        {1, 1, 3, 5, 3},      // one pixel spread out
        {37, 23, 3, 1, 1},    // everything into one pixel
        {1, 50, 1, 1, 17},    // one column
        {30, 20, 3, 30, 9},   // one side kept
        {2, 3, 3, 7, 2},      // two columns: one tap pair
        {700, 9, 3, 233, 4},  // 3 x down: many taps across
        {700, 9, 1, 101, 4},  // the same in gray
        {2, 5, 1, 9, 3},      // gray, two columns
    };
    for (const Case& c : cases) {
        TestPicture in(c.inW, c.inH, c.channels);
        in.FillRandom((uint32_t)(c.inW * 131 + c.outW));
        TestPicture fast = Resampled(in, c.outW, c.outH);
        EXPECT_LE(LargestDifference(fast, Reference(in, c.outW, c.outH)), 1)
            << c.inW << "x" << c.inH << "x" << c.channels << " -> " << c.outW << "x" << c.outH;
        EXPECT_TRUE(fast == Resampled(in, c.outW, c.outH, true))
            << c.inW << "x" << c.inH << "x" << c.channels << " -> " << c.outW << "x" << c.outH;
    }
}

TEST(Resample, FlatPictureStaysFlat) {
    TestPicture in(50, 40, 3);
    for (size_t i = 0; i < in.pixels.size(); ++i) in.pixels[i] = (uint8_t)(i % 3 == 0 ? 200 : 17);
    TestPicture out = Resampled(in, 17, 33);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        ASSERT_EQ(out.pixels[i], i % 3 == 0 ? 200 : 17) << i;
}

// The fast path, a DCT-scaled decode then the filter, against the whole
// picture decoded and filtered down to the same size: the DCT scaling drops
// the finest detail a little differently, nothing more. On this detailed
// photo the mean difference is about 1.5 levels at 1/2 and 2.4 at 1/4; the
// bound is 3 levels of 255.
TEST(Resample, DctScaledDecodeIsCloseToTheFullDecodeFiltered) {
    struct Case {
        unsigned num, denom;
        uint32_t outW, outH;
    } cases[] = {
        {1, 2, 400, 267},  // 1001 x 667 at 1/2 is 501 x 334
        {1, 4, 200, 133},  // at 1/4, 251 x 167
    };
    for (const Case& c : cases) {
        // The source is opened without sharing: one reader at a time.
        DecodedJpeg full, scaled;
        {
            plat::File file = plat::OpenForReading(TestDataPath(L"cat_1001x667.jpg"));
            ASSERT_EQ(DecodeJpeg(&file, 0, false, &full), DecodeStatus::kOk);
        }
        {
            plat::File file = plat::OpenForReading(TestDataPath(L"cat_1001x667.jpg"));
            ASSERT_EQ(DecodeJpeg(
                          &file,
                          [&](const DecodedJpeg&) {
                              return DctScale{c.num, c.denom};
                          },
                          false, &scaled),
                      DecodeStatus::kOk);
        }
        ImageRowsHolder holdFull(&full.image), holdScaled(&scaled.image);
        ImageRows fromFull, fromScaled;
        ASSERT_EQ(AllocateImageRows(&fromFull, c.outW, c.outH, 3), RowsAllocation::kOk);
        ASSERT_EQ(AllocateImageRows(&fromScaled, c.outW, c.outH, 3), RowsAllocation::kOk);
        ImageRowsHolder holdA(&fromFull), holdB(&fromScaled);
        ASSERT_TRUE(ResampleRows(full.image, &fromFull));
        ASSERT_TRUE(ResampleRows(scaled.image, &fromScaled));
        double mean = MeanDifference(fromFull, fromScaled);
        RecordProperty("mean_difference", std::to_string(mean));
        EXPECT_LT(mean, 3.0) << c.num << "/" << c.denom;
    }
}
