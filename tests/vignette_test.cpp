/*
 * Checks the vignette mask builder and the blend against plain rewrites of both. ReferenceMask
 * recomputes the mask step by step from the shorter side, and MaskPlane turns a built mask into a
 * [y][x] plane, so the two compare with one equality across many sizes, shapes and thicknesses.
 * The blend tests run ApplyVignette on random or flat pictures, then rebuild each expected pixel
 * from the weights the call left in the mask, using PlainBlend. The last tests cover the mask
 * cache kept across calls, unknown shapes, failed allocation and calls made without a mask.
 */
#include "effects/vignette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_support.h"

namespace {

// The TEST_P cases of these two fixtures are instantiated by VR_TEST_EACH_KERNEL_BUILD at the end,
// once per kernel build.
class VignetteBlendTest : public KernelBuildTest {};
class VignetteMaskTest : public KernelBuildTest {};

using Plane = std::vector<std::vector<uint8_t>>;  // [y][x]

// Copies Height() rows of Width() bytes through Row(y), so that a whole mask compares with a
// single ==.
Plane MaskPlane(const VignetteMask& mask) {
    Plane p(mask.Height(), std::vector<uint8_t>(mask.Width()));
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) p[y][x] = mask.Row(y)[x];
    }
    return p;
}

// EXPECT rather than ASSERT, since an ASSERT cannot return a value; on failure the plane of
// whatever the mask holds is still returned.
Plane BuiltMask(int width, int height, int shape, int thickness) {
    VignetteMask mask;
    EXPECT_TRUE(BuildVignetteMask(&mask, width, height, shape, thickness));
    return MaskPlane(mask);
}

// The mask exactly as the algorithm reads, step by step: a squares table
// scanned from entry 1 for the frame corners, and for the ellipses every
// pixel of every ring's span tested for weight 0.
Plane ReferenceMask(int width, int height, int shape, int thickness) {
    const int m = std::min(width, height);
    // Any other thickness acts as 0; the mask test passes 7 to check this.
    if (thickness != 1 && thickness != 2) thickness = 0;
    // Rows are shapes, columns thicknesses; -1 means no offset. Example, 640 x 480 frame,
    // thickness 1: m = 480, o = 480 >> 5 = 15, and l below is 480 >> 3 = 60, the O and L of
    // KnownMasks.
    static const int kOffsetShift[3][3] = {{-1, 5, 4}, {2, 3, 4}, {-1, -1, -1}};
    int o = kOffsetShift[shape][thickness] < 0 ? 0 : m >> kOffsetShift[shape][thickness];
    // The outer ellipse takes the offset negatively, so its axes a and b below reach past the ring
    // start by |o|.
    if (shape == 1) o = -o;
    int l;
    if (shape == 0)
        l = thickness == 2 ? (m >> 3) + (m >> 4) : m >> 3;
    else if (shape == 1)
        l = m >> 1;
    else
        l = thickness == 0 ? m >> 3 : (thickness == 1 ? (m >> 4) + (m >> 3) : m >> 2);
    std::vector<int> ramp(l + 1);
    // ramp[i] = 255 sin(i pi / 2l), truncated. With l = 60, ramp[1] = 6 and ramp[59] = 254, the
    // weights KnownMasks expects at x = 16 and x = 74.
    for (int i = 0; i <= l; ++i) ramp[i] = (int)(255.0 * std::sin(i * 1.5707963267948966 / l));
    // With l = 0 the quotient is 0/0, so entry 0 is set outright.
    ramp[0] = 0;

    // Pixels no step reaches keep weight 0, which is pure color.
    Plane p(height, std::vector<uint8_t>(width, 0));
    if (shape == 0) {
        // s is where the inside starts; the bands from o to s take the ramp by their distance from
        // o.
        const int s = o + l;
        for (int y = s; y < height - s; ++y)
            for (int x = s; x < width - s; ++x) p[y][x] = 255;
        for (int y = o; y < s; ++y)
            for (int x = s; x < width - s; ++x) p[y][x] = p[height - 1 - y][x] = ramp[y - o];
        for (int y = s; y < height - s; ++y)
            for (int x = o; x < s; ++x) p[y][x] = p[y][width - 1 - x] = ramp[x - o];
        // At least one entry, so index 0 exists when l is 0 or 1.
        std::vector<int> squares(l > 0 ? l : 1);
        for (int k = 1; k < l; ++k) squares[k] = k * k;
        for (int y = o; y < s; ++y) {
            for (int x = o; x < s; ++x) {
                // Squared distance from the inside corner (s-1, s-1). k becomes the largest e
                // below l with e*e <= d2, or l-1 when none is larger. Example: d2 = 25 stops at e
                // = 6 (36 > 25), giving k = 5 and weight ramp[l-6].
                const int d2 = (s - 1 - x) * (s - 1 - x) + (s - 1 - y) * (s - 1 - y);
                int k = 0;
                if (d2 != 0) {
                    k = l - 1;
                    for (int e = 1; e < l; ++e) {
                        if (squares[e] > d2) {
                            k = e - 1;
                            break;
                        }
                    }
                }
                // One computed corner is written to all four by mirroring.
                const uint8_t v = (uint8_t)ramp[l - 1 - k];
                p[y][x] = p[y][width - 1 - x] = p[height - 1 - y][x] =
                    p[height - 1 - y][width - 1 - x] = v;
            }
        }
        return p;
    }
    const int hw = width / 2, hh = height / 2;
    const int a = hw - l - o, b = hh - l - o;
    // The scan runs along lines, which are rows when landscape and columns when portrait. hl and
    // hp are the half sizes across and along the lines.
    const bool landscape = height <= width;
    // get/set by (line, position): rows for landscape, columns for portrait.
    auto at = [&](int line, int pos) -> uint8_t& {
        return landscape ? p[line][pos] : p[pos][line];
    };
    const int lines = landscape ? height : width, positions = landscape ? width : height;
    const int hl = landscape ? hh : hw, hp = landscape ? hw : hh;
    const int lineAxis = landscape ? b : a, posAxis = landscape ? a : b;
    // Solid core: on lines i away from the middle, the ellipse's half span is posAxis * sqrt(1 -
    // i²/lineAxis²), clamped to hp. The span is filled with 255 on the line and its mirror; i <=
    // hl keeps the line inside the picture.
    for (int i = 0; i < lineAxis && i <= hl; ++i) {
        int e = (int)std::sqrt((double)posAxis * posAxis *
                               (1 - (double)i * i / ((double)lineAxis * lineAxis)));
        e = std::min(hp, e);
        for (int q = hp - e; q <= positions - 1 - (hp - e); ++q)
            at(hl - i, q) = at(lines - 1 - (hl - i), q) = 255;
    }
    // Rings grow the line semi-axis to lineAxis + k and only fill pixels still 0, so inner rings
    // keep their higher weight. Example, outer thin 640 x 480: lineAxis = 120, l = 240. The top
    // row (i = 240) is first reached at j = 241, so k = 121 and weight ramp[118] = 177. w = 321
    // gives e = 29, the span 291..348.
    for (int k = 1; k <= l - 1; ++k) {
        const int j = lineAxis + k;
        const uint8_t v = (uint8_t)ramp[l - 1 - k];
        for (int i = 0; i < j && i <= hl; ++i) {
            const double w = j + hp - hl;
            int e = (int)std::sqrt(w * w * (1 - (double)i * i / ((double)j * j)));
            e = std::min(hp, e);
            const int r = hl - i;
            for (int q = hp - e; q <= positions - 1 - (hp - e); ++q) {
                if (at(r, q) == 0) at(r, q) = at(lines - 1 - r, q) = v;
            }
        }
    }
    return p;
}

TEST_P(VignetteMaskTest, MatchesTheStepByStepAlgorithm) {
    std::vector<std::pair<int, int>> sizes;
    for (int h = 1; h <= 40; ++h) {
        for (int w = 1; w <= 40; ++w) sizes.push_back({w, h});
    }
    sizes.insert(sizes.end(), {{160, 90}, {90, 160}, {101, 77}, {77, 101}, {120, 120}, {333, 250}});
    for (int shape = 0; shape < 3; ++shape) {
        for (int thickness : {0, 1, 2, 7}) {
            for (auto [w, h] : sizes) {
                // ASSERT stops at the first mismatching case, with its settings in the message.
                ASSERT_EQ(BuiltMask(w, h, shape, thickness), ReferenceMask(w, h, shape, thickness))
                    << "shape " << shape << " thickness " << thickness << " " << w << " x " << h;
            }
        }
    }
}

TEST(VignetteTest, KnownMasks) {
    struct Case {
        const char* what;
        int width, height, shape, thickness;
        int x, y, weight;
    };
    const Case cases[] = {
        // Frame Medium 640 x 480: O = 15, L = 60, along the middle row.
        {"frame solid", 640, 480, 0, 1, 0, 240, 0},
        {"frame solid end", 640, 480, 0, 1, 14, 240, 0},
        {"frame ramp start", 640, 480, 0, 1, 15, 240, 0},
        {"frame ramp 1", 640, 480, 0, 1, 16, 240, 6},
        {"frame ramp end", 640, 480, 0, 1, 74, 240, 254},
        {"frame inside", 640, 480, 0, 1, 75, 240, 255},
        {"frame right ramp end", 640, 480, 0, 1, 565, 240, 254},
        {"frame right solid", 640, 480, 0, 1, 639, 240, 0},
        {"frame top ramp end", 640, 480, 0, 1, 320, 74, 254},
        {"frame bottom solid", 640, 480, 0, 1, 320, 479, 0},
        // Outer Ellipse Thin 640 x 480: the top row is reached by ring 121.
        {"outer top first", 640, 480, 1, 0, 291, 0, 177},
        {"outer top last", 640, 480, 1, 0, 348, 0, 177},
        {"outer bottom", 640, 480, 1, 0, 320, 479, 177},
        {"outer centre", 640, 480, 1, 0, 320, 240, 255},
        // Inner ellipse on a square: the middle of each edge is pure color.
        {"inner top", 200, 200, 2, 1, 100, 0, 0},
        {"inner left", 200, 200, 2, 1, 0, 100, 0},
        {"inner centre", 200, 200, 2, 1, 100, 100, 255},
    };
    for (const Case& c : cases) {
        VignetteMask mask;
        ASSERT_TRUE(BuildVignetteMask(&mask, c.width, c.height, c.shape, c.thickness));
        // Row(y)[x] reads the weight at column x of row y.
        EXPECT_EQ(mask.Row(c.y)[c.x], c.weight) << c.what;
    }
    // Outside 291..348 the top row falls away.
    const Plane outer = BuiltMask(640, 480, 1, 0);
    // Just outside the span 291..348, the weights come from rings further out and are lower.
    EXPECT_LT(outer[0][290], 177);
    EXPECT_LT(outer[0][349], 177);
}

// A 333 x 250 mask must mirror top to bottom and left to right, and must equal the transpose of
// the 250 x 333 one. The transpose covers the landscape and portrait branches.
TEST(VignetteTest, MasksAreSymmetric) {
    for (int shape = 0; shape < 3; ++shape) {
        const Plane p = BuiltMask(333, 250, shape, 2);
        const Plane t = BuiltMask(250, 333, shape, 2);
        bool mirrored = true, transposed = true;
        for (int y = 0; y < 250; ++y) {
            for (int x = 0; x < 333; ++x) {
                mirrored = mirrored && p[y][x] == p[249 - y][x] && p[y][x] == p[y][332 - x];
                transposed = transposed && p[y][x] == t[x][y];
            }
        }
        EXPECT_TRUE(mirrored) << "shape " << shape;
        EXPECT_TRUE(transposed) << "shape " << shape;
    }
}

// By the reference, m = 6 gives o = 0 and l = 0 at every thickness. So s = 0, every weight is 255,
// and each pixel is kept.
TEST(VignetteTest, SmallFrameLeavesThePicture) {
    for (int thickness = 0; thickness < 3; ++thickness) {
        TestPicture in(6, 6, 3);
        in.FillRandom(8);
        TestPicture out(in);
        VignetteMask mask;
        ApplyVignette(&mask, out.Rows(), 6, 6, false, 0x00FF00, kVignetteFrame, thickness);
        EXPECT_TRUE(out == in);
    }
}

// Every pixel against the blend written out: 255 keeps, 0 takes the color,
// otherwise ((255 - w) * color + w * old) >> 8. The sizes give rows that
// are all color, rows without a 255, color runs at the row ends, and runs
// to blend longer than the piece the color path spreads at a time.
uint8_t PlainBlend(int weight, int color, int old) {
    // Example: weight 254, color 255, old 255 gives (255 + 254 * 255) >> 8 = 254.
    if (weight == 255) return (uint8_t)old;
    if (weight == 0) return (uint8_t)color;
    return (uint8_t)(((255 - weight) * color + weight * old) >> 8);
}

TEST_P(VignetteBlendTest, MatchesThePlainFormula) {
    const int rgb[3] = {200, 30, 90};
    const PackedColor color = MakePackedColor(200, 30, 90);
    const uint8_t gray = VignetteGray(color);
    const std::pair<int, int> sizes[] = {{97, 64}, {40, 71},    {1, 1},
                                         {3, 9},   {1000, 120}, {120, 1000}};
    for (int shape = 0; shape < 3; ++shape) {
        for (int thickness : {0, 1, 2}) {
            for (int channels : {1, 3}) {
                for (auto [w, h] : sizes) {
                    TestPicture in(w, h, channels);
                    // A distinct seed for each shape, thickness and channel count.
                    in.FillRandom((uint32_t)(shape * 10 + channels + 100 * thickness));
                    TestPicture out(in);
                    VignetteMask mask;
                    // The gray flag is set exactly for one-channel pictures, which blend with
                    // VignetteGray of the color; three channels blend channel c with rgb[c].
                    ApplyVignette(&mask, out.Rows(), w, h, channels == 1, color, shape, thickness);
                    TestPicture expected(in);
                    for (int y = 0; y < h; ++y) {
                        for (int x = 0; x < w; ++x) {
                            // The weights are read after the call, from the mask it built.
                            const int k = mask.Row(y)[x];  // the weight
                            for (int c = 0; c < channels; ++c) {
                                const int col = channels == 1 ? gray : rgb[c];
                                const int old = in.At(x, y)[c];
                                expected.At(x, y)[c] = PlainBlend(k, col, old);
                            }
                        }
                    }
                    ASSERT_TRUE(out == expected)
                        << "shape " << shape << " thickness " << thickness << " channels "
                        << channels << " " << w << " x " << h;
                }
            }
        }
    }
}

TEST_P(VignetteBlendTest, Values) {
    struct Case {
        const char* what;
        PackedColor color;
        int gray, old, expectedAtRampEnd, expectedAtSolid;
    };
    // Frame Medium 640 x 480, middle row: x = 0 is solid color, x = 74 has
    // weight 254.
    const Case cases[] = {
        {"white on white", 0xFFFFFF, 0, 255, 254, 255},
        {"black on white", 0x000000, 0, 255, 253, 0},
        {"red on gray", 0x0000FF, 1, 200, 198, 76},
        {"white on gray", 0xFFFFFF, 1, 0, 0, 255},
    };
    for (const Case& c : cases) {
        // A nonzero gray field makes a one-channel picture, and then gray is the blend color.
        const int channels = c.gray ? 1 : 3;
        TestPicture p(640, 480, channels);
        // Every byte starts at the case's old value. Example: red on gray at x = 74 is (1 * 76 +
        // 254 * 200) >> 8 = 198.
        std::fill(p.pixels.begin(), p.pixels.end(), (uint8_t)c.old);
        VignetteMask mask;
        ApplyVignette(&mask, p.Rows(), 640, 480, c.gray != 0, c.color, kVignetteFrame,
                      kVignetteMedium);
        EXPECT_EQ(p.At(74, 240)[0], c.expectedAtRampEnd) << c.what;
        EXPECT_EQ(p.At(0, 240)[0], c.expectedAtSolid) << c.what;
    }
    EXPECT_EQ(VignetteGray(0x0000FF), 76);
    EXPECT_EQ(VignetteGray(0xFFFFFF), 255);
}

TEST(VignetteTest, MaskIsKeptUntilTheSettingsChange) {
    VignetteMask mask;
    TestPicture p(50, 40, 3);
    ApplyVignette(&mask, p.Rows(), 50, 40, false, 0xFFFFFF, kVignetteOuterEllipse, kVignetteThin);
    // The address of the first row stands for the mask buffer; it stays put when only the color or
    // the gray flag changes.
    const uint8_t* first = mask.Row(0);
    ApplyVignette(&mask, p.Rows(), 50, 40, false, 0x00FF00, kVignetteOuterEllipse, kVignetteThin);
    EXPECT_EQ(mask.Row(0), first);  // another color: the same mask
    ApplyVignette(&mask, p.Rows(), 50, 40, true, 0x00FF00, kVignetteOuterEllipse, kVignetteThin);
    EXPECT_EQ(mask.Row(0), first);  // gray picture of the same size too

    // A new shape, thickness or height rebuilds the mask; Matches reports the settings it now
    // holds.
    ApplyVignette(&mask, p.Rows(), 50, 40, false, 0, kVignetteInnerEllipse, kVignetteThin);
    EXPECT_TRUE(mask.Matches(50, 40, kVignetteInnerEllipse, kVignetteThin));
    ApplyVignette(&mask, p.Rows(), 50, 40, false, 0, kVignetteInnerEllipse, kVignetteThick);
    EXPECT_TRUE(mask.Matches(50, 40, kVignetteInnerEllipse, kVignetteThick));
    ApplyVignette(&mask, p.Rows(), 50, 39, false, 0, kVignetteInnerEllipse, kVignetteThick);
    EXPECT_TRUE(mask.Matches(50, 39, kVignetteInnerEllipse, kVignetteThick));
}

// No mask, no vignette: the picture stays as it was and the old mask is gone.
TEST(VignetteTest, WithoutAMaskThePictureIsLeftAlone) {
    VignetteMask mask;
    ASSERT_TRUE(BuildVignetteMask(&mask, 30, 30, kVignetteFrame, kVignetteThick));
    TestPicture in(30, 30, 3);
    in.FillRandom(6);
    TestPicture out(in);
    // An unknown shape leaves the pixels unchanged and clears the cached mask.
    ApplyVignette(&mask, out.Rows(), 30, 30, false, 0, 3, kVignetteThin);  // no such shape
    EXPECT_TRUE(out == in);
    EXPECT_TRUE(mask.Empty());
    EXPECT_EQ(mask.Width(), 0);
    EXPECT_EQ(mask.Height(), 0);
#if !defined(__SANITIZE_ADDRESS__)
    // A plane too large to allocate.
    EXPECT_FALSE(BuildVignetteMask(&mask, 0x7FFFFFFF, 0x7FFFFFFF, kVignetteFrame, kVignetteThin));
    EXPECT_TRUE(mask.Empty());
#endif
    // A caller without a cache gets a mask for that one call.
    ApplyVignette(nullptr, out.Rows(), 30, 30, false, 0, kVignetteFrame, kVignetteThick);
    // Thick frame on 30 x 30: o = 30 >> 4 = 1, so (0, 0) lies before the ramp, has weight 0 and
    // takes color 0.
    EXPECT_EQ(out.At(0, 0)[0], 0);
}

VR_TEST_EACH_KERNEL_BUILD(VignetteBlendTest);
VR_TEST_EACH_KERNEL_BUILD(VignetteMaskTest);

}  // namespace
