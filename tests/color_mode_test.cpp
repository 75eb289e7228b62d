#include "effects/color_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "test_support.h"

namespace {

class ColorModeTest : public KernelBuildTest {};

using Rgb = std::array<int, 3>;

Rgb Recolored(int mode, PackedColor tint, Rgb in) {
    uint8_t pixel[3] = {(uint8_t)in[0], (uint8_t)in[1], (uint8_t)in[2]};
    uint8_t* rows[1] = {pixel};
    ApplyColorMode(rows, 1, 1, mode, tint);
    return {pixel[0], pixel[1], pixel[2]};
}

TEST_P(ColorModeTest, KnownValues) {
    struct Case {
        int mode;
        PackedColor tint;
        Rgb in, out;
    };
    const Case cases[] = {
        {kColorVivid1, 0, {200, 100, 100}, {200, 89, 89}},
        {kColorVivid2, 0, {100, 150, 200}, {80, 139, 200}},
        {kColorVivid4, 0, {255, 0, 0}, {255, 0, 0}},
        {kColorFade1, 0, {255, 255, 255}, {254, 254, 254}},
        {kColorFade4, 0, {255, 255, 255}, {254, 254, 254}},
        {kColorFade2, 0, {200, 0, 0}, {129, 29, 29}},
        {kColorNaturalSepia, 0, {255, 255, 255}, {255, 255, 238}},
        {kColorNaturalSepia, 0, {128, 128, 128}, {172, 153, 119}},
        {kColorSepia1, 0, {128, 128, 128}, {148, 125, 86}},
        {kColorBlueSepia, 0, {128, 128, 128}, {116, 135, 122}},
        {kColorBlueSepia, 0, {0, 0, 0}, {0, 7, 0}},
        {kColorSepia3, 0, {255, 255, 255}, {255, 247, 131}},
        {kColorMonoColor, 0xFF0000, {0, 0, 0}, {0, 0, 254}},
        {kColorMonoColor, 0xFF0000, {255, 255, 255}, {254, 254, 254}},
        {kColorNegative, 0, {10, 200, 255}, {245, 55, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Recolored(c.mode, c.tint, c.in), c.out)
            << "mode " << c.mode << " on " << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

TEST(ColorModeLuminanceTest, LuminanceForms) {
    EXPECT_EQ(Luma21(255, 255, 255), 534773505);
    EXPECT_EQ(Luma21(255, 255, 255) >> 21, 254);
    EXPECT_EQ(MonoLuminance(255, 255, 255), 255);
    EXPECT_EQ(MonoLuminance(0, 0, 0), 0);
    EXPECT_EQ(MonoLuminance(0, 0, 9), 1);  // 1.026
    EXPECT_EQ(MonoLuminance(0, 0, 8), 0);  // 0.912
}

TEST_P(ColorModeTest, NoWorkLeavesEveryByte) {
    TestPicture in(7, 5, 3);
    in.FillRandom(1);
    for (int mode : {(int)kColorOriginal, (int)kColorGrayscale, -1, 17, 100}) {
        TestPicture out(in);
        ApplyColorMode(out.Rows(), out.width, out.height, mode, 0x123456);
        EXPECT_TRUE(out == in) << "mode " << mode;
    }
    for (int mode = kColorVivid1; mode <= kColorNegative; ++mode) {
        TestPicture out(in);
        ApplyColorMode(out.Rows(), 0, out.height, mode, 0);
        ApplyColorMode(out.Rows(), out.width, 0, mode, 0);
        EXPECT_TRUE(out == in) << "mode " << mode;
    }
}

TEST_P(ColorModeTest, GrayIsUnchangedByVividAndNegativeTwiceRestores) {
    for (int mode = kColorVivid1; mode <= kColorVivid4; ++mode) {
        for (int v = 0; v < 256; ++v) EXPECT_EQ(Recolored(mode, 0, {v, v, v}), (Rgb{v, v, v}));
    }
    TestPicture in(33, 9, 3);
    in.FillRandom(2);
    TestPicture out(in);
    ApplyColorMode(out.Rows(), out.width, out.height, kColorNegative, 0);
    EXPECT_FALSE(out == in);
    ApplyColorMode(out.Rows(), out.width, out.height, kColorNegative, 0);
    EXPECT_TRUE(out == in);
}

// The HSV round trip in plain double arithmetic, one operation at a time.
Rgb ReferenceVivid(Rgb in, double boost) {
    if (in[0] == in[1] && in[1] == in[2]) return in;
    const double r = in[0] / 255.0, g = in[1] / 255.0, b = in[2] / 255.0;
    const double v = std::fmax(r, std::fmax(g, b));
    const double m = std::fmin(r, std::fmin(g, b));
    const double d = v - m;
    const double s = d / v;
    double h = v == r ? (g - b) / d : (v == g ? (b - r) / d + 2.0 : (r - g) / d + 4.0);
    if (h < 0) h += 6.0;
    const double s2 = std::fmin(s + s * boost, 1.0);
    const int i = (int)std::floor(h);
    const double f = h - i;
    const int V = (int)(v * 255.0);
    const int P = (int)(((1 - s2) * v) * 255.0);
    const int Q = (int)(((1 - f * s2) * v) * 255.0);
    const int T = (int)(((1 - (1 - f) * s2) * v) * 255.0);
    switch (i) {
    case 0:
        return {V, T, P};
    case 1:
        return {Q, V, P};
    case 2:
        return {P, V, T};
    case 3:
        return {P, Q, V};
    case 4:
        return {T, P, V};
    default:
        return {V, P, Q};
    }
}

// The duotone with its luminance in doubles.
Rgb ReferenceMono(Rgb in, PackedColor tint) {
    const int l = MonoLuminance(in[0], in[1], in[2]);
    const int m[3] = {PackedRed(tint), PackedGreen(tint), PackedBlue(tint)};
    Rgb out;
    for (int c = 0; c < 3; ++c) out[c] = (l * 255 + (255 - l) * m[c]) >> 8;
    return out;
}

// The sepia matrix applied with 64-bit sums, one channel at a time.
Rgb ReferenceNaturalSepia(Rgb in) {
    static constexpr int64_t kMatrix[3][3] = {
        {1648361, 3225419, 792723},
        {1463812, 2877292, 704643},
        {1140850, 2239758, 549453},
    };
    Rgb out;
    for (int c = 0; c < 3; ++c) {
        const int64_t sum = kMatrix[c][0] * in[0] + kMatrix[c][1] * in[1] + kMatrix[c][2] * in[2];
        out[c] = (int)std::min<int64_t>(sum >> 22, 255);
    }
    return out;
}

// Blue Sepia and Sepia x1..x3: Luma21 plus a fixed offset per channel, in
// 64-bit sums, shifted and clamped.
Rgb ReferenceTintedSepia(Rgb in, int k) {
    static constexpr int64_t kOffsets[4][3] = {
        {-24746394, 14784922, -11072963},
        {41964012, -5158994, -86570432},
        {83928024, -10317988, -173140864},
        {125892036, -15476982, -259711296},
    };
    const int64_t l = 627048LL * in[0] + 1231028LL * in[1] + 239075LL * in[2];
    Rgb out;
    for (int c = 0; c < 3; ++c)
        out[c] = (int)std::clamp<int64_t>((l + kOffsets[k][c]) >> 21, 0, 255);
    return out;
}

// A picture holding every color of a grid (or all 2^24 colors with step 1).
TestPicture ColorGrid(int step) {
    const int levels = 255 / step + 1;
    TestPicture p(levels * levels, levels, 3);
    for (int b = 0; b < levels; ++b) {
        for (int g = 0; g < levels; ++g) {
            for (int r = 0; r < levels; ++r) {
                uint8_t* q = p.At(g * levels + r, b);
                q[0] = (uint8_t)(r * step);
                q[1] = (uint8_t)(g * step);
                q[2] = (uint8_t)(b * step);
            }
        }
    }
    return p;
}

template <class Reference>
void ExpectMatches(const TestPicture& in, int mode, PackedColor tint, Reference reference) {
    TestPicture out(in);
    ApplyColorMode(out.Rows(), out.width, out.height, mode, tint);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            TestPicture& src = const_cast<TestPicture&>(in);
            const uint8_t* s = src.At(x, y);
            const uint8_t* o = out.At(x, y);
            const Rgb expected = reference(Rgb{s[0], s[1], s[2]});
            ASSERT_EQ((Rgb{o[0], o[1], o[2]}), expected)
                << "mode " << mode << " on " << (int)s[0] << "," << (int)s[1] << "," << (int)s[2];
        }
    }
}

// Vivid reads the saturation and the new smallest byte from tables and
// places the bytes without branches: every color, all four boosts.
TEST_P(ColorModeTest, VividMatchesThePlainFormulaForEveryColor) {
    const TestPicture grid = ColorGrid(1);
    TestPicture noise(300, 200, 3);
    noise.FillRandom(9);
    const double boosts[4] = {0.1, 0.2, 0.3, 0.4};
    for (int k = 0; k < 4; ++k) {
        auto reference = [&](Rgb c) { return ReferenceVivid(c, boosts[k]); };
        ExpectMatches(grid, kColorVivid1 + k, 0, reference);
        ExpectMatches(noise, kColorVivid1 + k, 0, reference);
    }
}

// The exact middle bytes that the estimate cannot settle are worked out
// once per color and then reused: here every color of a grid comes twice,
// in runs of 64 pixels repeated at once, so the second of each is reused.
TEST_P(ColorModeTest, VividRepeatedColorsMatchThePlainFormula) {
    TestPicture grid = ColorGrid(2);
    constexpr int kRun = 64;
    TestPicture twice(2 * grid.width, grid.height, 3);
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; x += kRun) {
            std::copy_n(grid.At(x, y), 3 * kRun, twice.At(2 * x, y));
            std::copy_n(grid.At(x, y), 3 * kRun, twice.At(2 * x + kRun, y));
        }
    }
    const double boosts[4] = {0.1, 0.2, 0.3, 0.4};
    for (int k = 0; k < 4; ++k) {
        ExpectMatches(twice, kColorVivid1 + k, 0,
                      [&](Rgb c) { return ReferenceVivid(c, boosts[k]); });
    }
}

// Mono Color computes its luminance in integers; over all 2^24 colors it
// must agree with the double form. With a black tint the red output is
// 255 * L >> 8, which tells every luminance apart except 0 from 1.
TEST_P(ColorModeTest, MonoColorMatchesTheDoubleLuminanceForEveryColor) {
    const TestPicture all = ColorGrid(1);
    for (PackedColor tint : {0x000000u, 0x2080F0u}) {
        ExpectMatches(all, kColorMonoColor, tint, [&](Rgb c) { return ReferenceMono(c, tint); });
    }
}

// Natural Sepia works on blocks of a row split into color planes: every
// color, and widths around the block size so that the last, partial block
// and pixels on both sides of a block boundary are covered.
TEST_P(ColorModeTest, NaturalSepiaMatchesTheMatrixForEveryColor) {
    ExpectMatches(ColorGrid(1), kColorNaturalSepia, 0, ReferenceNaturalSepia);
    for (int width : {1, 2, 255, 256, 257, 511, 513, 1000}) {
        TestPicture noise(width, 3, 3);
        noise.FillRandom(width);
        ExpectMatches(noise, kColorNaturalSepia, 0, ReferenceNaturalSepia);
    }
}

// The tinted sepias split their luminance and offsets into 16-bit halves
// with carries: every color, each of the four offsets.
TEST_P(ColorModeTest, TintedSepiasMatchTheOffsetLuminanceForEveryColor) {
    const TestPicture all = ColorGrid(1);
    for (int k = 0; k < 4; ++k) {
        ExpectMatches(all, kColorBlueSepia + k, 0,
                      [&](Rgb c) { return ReferenceTintedSepia(c, k); });
    }
}

// Fade x1..x4 keep 3/4, 1/2, 1/4 or none of each byte beside the gray
// level Luma21 >> 21 (64-bit sums here): every color, every step.
TEST_P(ColorModeTest, FadesMatchTheLuminanceBlendForEveryColor) {
    const TestPicture all = ColorGrid(1);
    for (int k = 1; k <= 4; ++k) {
        ExpectMatches(all, kColorFade1 + k - 1, 0, [&](Rgb c) {
            const int y = (int)((627048LL * c[0] + 1231028LL * c[1] + 239075LL * c[2]) >> 21);
            Rgb out;
            for (int i = 0; i < 3; ++i) out[i] = ((4 - k) * c[i] + k * y) >> 2;
            return out;
        });
    }
}

VR_TEST_EACH_KERNEL_BUILD(ColorModeTest);

}  // namespace
